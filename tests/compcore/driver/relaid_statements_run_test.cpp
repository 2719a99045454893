// Statements laid out again as a formatter or a programmer may: a line
// splice after a '/' (before the operand, before the '=' of "/=", before the
// '*' or '/' that opens a comment), blanks and comments after an increment
// statement's "++" or "--" and before its operand. Each program compiles for
// each CPU without a message to the same image as the statement written
// plainly, and leaves at 0xB000 the long that C gives.
#include "tests/compcore/driver/generated_program_run.h"

#include "compcore/codegen/startup_code.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

// A statement written plainly and laid out again, and the long C stores
// once the program ran.
struct Relaid {
    const char* name;
    std::string plain;
    std::string relaid;
    int32_t value;
};

// main with the locals a = 17, b = 5, n = 3, s = 0 and r = 0, then the
// statements, then r, s and n stored as one long: r * 10000 + s * 100 + n.
std::string programWith(const std::string& statements)
{
    return "int main()\n{\n    int a, b, n, s, r;\n\n    a = 17;\n    b = 5;\n    n = 3;\n    s = 0;\n    r = 0;\n" +
           statements + "    *(volatile long *)0xB000 = r * 10000L + s * 100 + n;\n    return 0;\n}\n";
}

constexpr int32_t result(int32_t r, int32_t s, int32_t n)
{
    return r * 10000 + s * 100 + n;
}

const std::vector<Relaid>& relaidTable()
{
    static const std::vector<Relaid> table = {
        {"division_spliced_after_slash", "    r = a / b;\n", "    r = a /\\\n b;\n", result(17 / 5, 0, 3)},
        {"division_two_splices_after_slash", "    r = a / b;\n", "    r = a /\\\n\\\n b;\n", result(17 / 5, 0, 3)},
        {"divide_assign_spliced_after_slash", "    a /= b;\n    r = a;\n", "    a /\\\n= b;\n    r = a;\n",
         result(17 / 5, 0, 3)},
        {"block_comment_opened_over_splice", "    r = a / b; /* b is 5 */\n", "    r = a / b; /\\\n* b is 5 */\n",
         result(17 / 5, 0, 3)},
        {"line_comment_opened_over_splice", "    r = a / b; // b is 5\n", "    r = a / b; /\\\n/ b is 5\n",
         result(17 / 5, 0, 3)},
        {"increment_blank_before_semicolon", "    n++;\n", "    n++ ;\n", result(0, 0, 4)},
        {"decrement_comment_before_semicolon", "    n--;\n", "    n-- /* one less */ ;\n", result(0, 0, 2)},
        {"increment_comment_before_operand", "    n++;\n", "    /* one more */ n++;\n", result(0, 0, 4)},
        {"for_increment_blank_before_parenthesis", "    for (n = 0; n < 5; n++)\n        s += n;\n",
         "    for (n = 0; n < 5; n++ )\n        s += n;\n", result(0, 0 + 1 + 2 + 3 + 4, 5)},
        {"for_increment_comment_before_parenthesis", "    for (n = 0; n < 5; n++)\n        s += n;\n",
         "    for (n = 0; n < 5; n++ /* next */ )\n        s += n;\n", result(0, 0 + 1 + 2 + 3 + 4, 5)},
        {"for_decrement_comments_around", "    for (n = 5; n > 0; n--)\n        s += n;\n",
         "    for (n = 5; n > 0; /* back */ n-- /* one */)\n        s += n;\n", result(0, 5 + 4 + 3 + 2 + 1, 0)},
    };
    return table;
}

struct RelaidTable {
    static std::string rowName(int row) { return relaidTable()[static_cast<size_t>(row)].name; }
    static std::string rowDescription(int row) { return rowName(row); }
};
using Case = TableCase<RelaidTable>;

class RelaidStatementRunTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        GeneratedProgramTest::SetUp();
        // The time stamp is the one thing two compiles may differ in.
        setStartupClock({1700000000, 0, false});
    }
    void TearDown() override
    {
        useSystemClock();
        GeneratedProgramTest::TearDown();
    }
};

TEST_P(RelaidStatementRunTest, CompilesToThePlainImageAndRunsWithCsResult)
{
    const Relaid& row = relaidTable()[static_cast<size_t>(GetParam().row)];
    const int cpu = GetParam().cpu;
    const bool ideSettings = GetParam().ideSettings;
    std::vector<std::string> lines;
    folder_.addFile("plain.c", programWith(row.plain));
    ASSERT_TRUE(compilesClean("plain.c", cpu, ideSettings, lines));
    const std::string plain = imageOf("plain.c");
    // The same file name: an image may carry the source's name.
    folder_.addFile("plain.c", programWith(row.relaid));
    lines.clear();
    ASSERT_TRUE(compilesClean("plain.c", cpu, ideSettings, lines)) << programWith(row.relaid);
    EXPECT_TRUE(imageOf("plain.c") == plain) << "the images differ:\n" << programWith(row.relaid);

    sim::Simulator simulator(simulatorCpu(cpu));
    ASSERT_TRUE(runsToExit("plain.c", simulator, kRamStart, kRamEnd, kStepLimit));
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(row.value) >> (8 * i)));
    EXPECT_EQ(countWrongResults(simulator, kResultArea, {{row.name, 0, bytes}}, "result"), 0);
}

INSTANTIATE_TEST_SUITE_P(Statements, RelaidStatementRunTest,
                         testing::ValuesIn(allCases<Case>(static_cast<int>(relaidTable().size()))),
                         tableCaseName<RelaidTable>);

}  // namespace
