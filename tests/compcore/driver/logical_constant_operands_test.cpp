// "||" and "&&" with a constant on one side (0, 1 or another non-zero
// value, left or right) and an operand of every kind on the other: a
// comparison, "~" and "-" of a comparison, "!x", a char, int, long and
// float variable, calls and a post-increment. Each is used as a value
// (stored in a char, an int and a long, in a compound assignment, in
// arithmetic) and as a condition (of an if, of "?:", and compared in an
// if). One generated program per use; the host works out what C gives: 0
// or 1, and whether the operand ran, which it must not when a constant on
// the left decides.
#include "tests/compcore/driver/generated_program_run.h"

#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint16_t kResultAreaEnd = 0xC000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

// The objects before each case: all of them zero, or all of them set.
struct Setting {
    const char* text;
    int gi;   // what "gi" holds; the other objects are zero exactly when it is
};
const Setting kSettings[] = {
    {"gc = 0; gi = 0; gl = 0L; gf = 0.0; gk = 0;", 0},
    // The long's low word is zero: its truth needs the high word.
    {"gc = 200; gi = 6; gl = 65536L; gf = 0.5; gk = 3;", 6},
};

// An operand that is not constant and the value it has in C.
struct Operand {
    const char* text;
    int (*value)(int gi);   // in C, with the objects of the setting whose gi is given
};
const Operand kOperands[] = {
    {"(gi == 6)", [](int gi) { return gi == 6 ? 1 : 0; }},
    {"~(gi == 6)", [](int gi) { return ~(gi == 6 ? 1 : 0); }},
    {"-(gi == 6)", [](int gi) { return -(gi == 6 ? 1 : 0); }},
    {"(gi != 6)", [](int gi) { return gi != 6 ? 1 : 0; }},
    {"!gi", [](int gi) { return gi == 0 ? 1 : 0; }},
    {"gc", [](int gi) { return gi ? 200 : 0; }},
    {"gi", [](int gi) { return gi; }},
    {"gl", [](int gi) { return gi ? 1 : 0; }},   // only its truth counts
    {"gf", [](int gi) { return gi ? 1 : 0; }},
    {"seen(gi)", [](int gi) { return gi; }},
    {"neg(gi == 6)", [](int gi) { return gi == 6 ? -1 : 0; }},
    {"gk++", [](int gi) { return gi ? 3 : 0; }},
};

const int kConstants[] = {0, 1, 7};

// A use of the logical expression E: the C around it, the type stored and
// what C stores for a truth value t (0 or 1).
struct Use {
    const char* name;
    const char* before;    // statements before the case, or ""
    const char* format;    // %s is E
    const char* result;    // the object stored
    const char* type;
    int size;
    long (*value)(int truth);
};
const Use kUses[] = {
    {"char", "", "    rc = %s;\n", "rc", "char", 1, [](int t) { return static_cast<long>(t); }},
    {"int", "", "    ri = %s;\n", "ri", "int", 2, [](int t) { return static_cast<long>(t); }},
    {"long", "", "    rl = %s;\n", "rl", "long", 4, [](int t) { return static_cast<long>(t); }},
    {"compound", "    ri = 93;\n", "    ri -= %s;\n", "ri", "int", 2, [](int t) { return 93L - t; }},
    {"char_compound", "    rc = 93;\n", "    rc += %s;\n", "rc", "char", 1, [](int t) { return 93L + t; }},
    {"arithmetic", "", "    ri = (%s) * 3 + 10;\n", "ri", "int", 2, [](int t) { return 3L * t + 10; }},
    {"if", "", "    if (%s)\n        ri = 5;\n    else\n        ri = 9;\n", "ri", "int", 2,
     [](int t) { return t ? 5L : 9L; }},
    {"conditional", "", "    ri = (%s) ? 5 : 9;\n", "ri", "int", 2, [](int t) { return t ? 5L : 9L; }},
    // A condition whose root is a comparison branches on the flags.
    {"compared", "", "    if ((%s) == 1)\n        ri = 5;\n    else\n        ri = 9;\n", "ri", "int", 2,
     [](int t) { return t ? 5L : 9L; }},
};

void appendValue(std::vector<uint8_t>& out, int size, long v)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<unsigned long>(v) >> (8 * i)));
}

class ProgramBuilder {
public:
    explicit ProgramBuilder(const Use& use) : use_(use) {}

    // Every case of one operand, as the body of a function of its own.
    void addOperand(int index)
    {
        const Operand& operand = kOperands[index];
        body_ += "void operand" + std::to_string(index) + "()\n{\n";
        for (const Setting& setting : kSettings) {
            const int value = operand.value(setting.gi);
            for (const char* op : {"||", "&&"}) {
                for (int constant : kConstants) {
                    for (bool constantLeft : {true, false})
                        addCase(setting, operand.text, value, op, constant, constantLeft);
                }
            }
        }
        body_ += "}\n\n";
    }

    std::string program() const
    {
        std::string head =
            "char gc, rc;\nint gi, gk, ri, calls;\nlong gl, rl;\nfloat gf;\n\n"
            "int seen(int v)\n{\n    ++calls;\n    return v;\n}\n\n"
            "int neg(int v)\n{\n    return -v;\n}\n\n";
        std::string main = "int main()\n{\n";
        for (size_t i = 0; i < std::size(kOperands); ++i)
            main += "    operand" + std::to_string(i) + "();\n";
        main += "    return 0;\n}\n";
        return head + body_ + main;
    }

    const std::vector<ExpectedBytes>& expected() const { return expected_; }
    bool fitsResultArea() const { return offset_ <= kResultAreaEnd - kResultArea; }

private:
    void addCase(const Setting& setting, const char* operand, int value, const std::string& op, int constant,
                 bool constantLeft)
    {
        const bool isOr = op == "||";
        const bool constantTruth = constant != 0;
        // A constant on the left that decides leaves the operand unrun.
        const bool runs = !(constantLeft && constantTruth == isOr);
        const bool truth = isOr ? (constantTruth || value != 0) : (constantTruth && value != 0);
        const std::string k = std::to_string(constant);
        const std::string expression = constantLeft ? k + " " + op + " " + operand : operand + (" " + op + " ") + k;

        char line[400];
        const uint16_t at = static_cast<uint16_t>(kResultArea + offset_);
        body_ += std::string("    ") + setting.text + "\n    calls = 0;\n" + use_.before;
        std::snprintf(line, sizeof line, use_.format, expression.c_str());
        body_ += line;
        std::snprintf(line, sizeof line,
                      "    *(%s *)0x%04X = %s;\n    *(char *)0x%04X = calls;\n    *(char *)0x%04X = gk;\n",
                      use_.type, at, use_.result, at + use_.size, at + use_.size + 1);
        body_ += line;

        ExpectedBytes e{expression + " with gi = " + std::to_string(setting.gi), offset_, {}};
        appendValue(e.bytes, use_.size, use_.value(truth ? 1 : 0));
        const bool isCall = std::string(operand).find("seen") == 0;
        const bool isIncrement = std::string(operand).find("++") != std::string::npos;
        const int k0 = setting.gi ? 3 : 0;
        e.bytes.push_back(static_cast<uint8_t>(isCall && runs ? 1 : 0));
        e.bytes.push_back(static_cast<uint8_t>(isIncrement && runs ? k0 + 1 : k0));
        offset_ = static_cast<uint16_t>(offset_ + e.bytes.size());
        expected_.push_back(e);
    }

    const Use& use_;
    std::string body_;
    std::vector<ExpectedBytes> expected_;
    uint16_t offset_ = 0;
};

// A row is a use of the operators' result.
struct Uses {
    static std::string rowName(int use) { return kUses[use].name; }
    static std::string rowDescription(int use) { return kUses[use].name; }
};
using Case = TableCase<Uses>;

class LogicalConstantOperandTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(LogicalConstantOperandTest, EveryCaseGivesWhatCGives)
{
    ProgramBuilder builder(kUses[GetParam().row]);
    for (size_t i = 0; i < std::size(kOperands); ++i)
        builder.addOperand(static_cast<int>(i));
    ASSERT_TRUE(builder.fitsResultArea()) << "the results outgrow the result area";
    folder_.addFile("logical.c", builder.program());

    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("logical.c", GetParam().cpu, GetParam().ideSettings, lines));

    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("logical.c", simulator, kRamStart, kRamEnd, kStepLimit));

    const int wrong = countWrongResults(simulator, kResultArea, builder.expected(), "value, calls and gk");
    EXPECT_EQ(wrong, 0) << "of " << builder.expected().size() << " cases";
}

INSTANTIATE_TEST_SUITE_P(LogicalConstants, LogicalConstantOperandTest,
                         testing::ValuesIn(allCases<Case>(static_cast<int>(std::size(kUses)))),
                         tableCaseName<Uses>);

}  // namespace
