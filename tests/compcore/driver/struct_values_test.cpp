// Structures as values: every way a structure value is made (a global, a
// local, a parameter, *p, p->s, a[k] with a constant and a run-time index in
// RAM and in the constants, a member of another structure, a call's result
// from a root and an xmem function, a member of a call's result) crossed
// with every way one is used (assigned to a variable, to *p, to a[k], to a
// member; passed first to a root function and among others to an xmem one;
// returned; each member read; compared member by member after a copy; a
// member of the assignment's value, a chain of assignments; assigned inside
// an expression while a computed long, float or char waits; assigned in a
// function without a frame), for
// structures of 1, 2, 3, 4, 5, 11 and 40 bytes whose members have every type
// at even and odd offsets. One program per size and use, each case in a
// function of its own (root and xmem in turn). The host works out the bytes
// C gives from the members' values: little-endian integers, IEEE singles.
#include "tests/compcore/driver/generated_program_run.h"

#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint16_t kResultAreaEnd = 0xC000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

enum class Kind { Char, Int, Long, Float };

struct MemberType {
    Kind kind;
    const char* name;
    int size;
};
const MemberType kChar{Kind::Char, "char", 1};
const MemberType kInt{Kind::Int, "int", 2};
const MemberType kLong{Kind::Long, "long", 4};
const MemberType kFloat{Kind::Float, "float", 4};

// The structures: their members in order, no padding between them.
struct Layout {
    int size;
    std::vector<MemberType> members;
};
const Layout kLayouts[] = {
    {1, {kChar}},
    {2, {kChar, kChar}},
    {3, {kInt, kChar}},
    {4, {kChar, kInt, kChar}},
    {5, {kChar, kLong}},
    {11, {kInt, kFloat, kChar, kLong}},
    {40, {kLong, kChar, kInt, kFloat, kLong, kInt, kChar, kLong, kLong, kInt, kChar, kLong, kInt, kChar, kLong}},
};

// A member's value in the object of the given seed, as the C text and the
// bytes it has in memory.
struct MemberValue {
    std::string text;
    std::vector<uint8_t> bytes;
};

MemberValue memberValue(const MemberType& type, int seed, int index)
{
    MemberValue v;
    char text[40];
    uint32_t bits = 0;
    switch (type.kind) {
    case Kind::Char:
        bits = static_cast<uint32_t>(seed * 37 + index * 11 + 5) & 0xFF;
        std::snprintf(text, sizeof text, "%u", bits);
        break;
    case Kind::Int:
        bits = static_cast<uint32_t>(seed * 1031 + index * 97 + 300) & 0xFFFF;
        std::snprintf(text, sizeof text, "0x%04X", bits);
        break;
    case Kind::Long:
        bits = static_cast<uint32_t>(seed * 100003L + index * 7919L + 70000L);
        std::snprintf(text, sizeof text, "0x%08XL", bits);
        break;
    case Kind::Float: {
        const float f = static_cast<float>(seed * 3 + index) + 0.25f;
        std::memcpy(&bits, &f, sizeof bits);
        std::snprintf(text, sizeof text, "%d.25", seed * 3 + index);
        break;
    }
    }
    v.text = text;
    for (int i = 0; i < type.size; ++i)
        v.bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return v;
}

std::string memberName(int index) { return "m" + std::to_string(index); }

int memberOffset(const Layout& layout, int index)
{
    int offset = 0;
    for (int i = 0; i < index; ++i)
        offset += layout.members[i].size;
    return offset;
}

std::vector<uint8_t> objectBytes(const Layout& layout, int seed)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < layout.members.size(); ++i) {
        const MemberValue v = memberValue(layout.members[i], seed, static_cast<int>(i));
        bytes.insert(bytes.end(), v.bytes.begin(), v.bytes.end());
    }
    return bytes;
}

// Statements giving each member of the object its value for the seed.
std::string fillStatements(const Layout& layout, const std::string& object, int seed)
{
    std::string text;
    for (size_t i = 0; i < layout.members.size(); ++i)
        text += "    " + object + "." + memberName(static_cast<int>(i)) + " = " +
                memberValue(layout.members[i], seed, static_cast<int>(i)).text + ";\n";
    return text;
}

std::string initializer(const Layout& layout, int seed)
{
    std::string text = "{";
    for (size_t i = 0; i < layout.members.size(); ++i)
        text += (i ? ", " : "") + memberValue(layout.members[i], seed, static_cast<int>(i)).text;
    return text + "}";
}

// A way a structure value is made: the expression, the object whose seed
// it has, and an object of the same value to compare members with.
struct Producer {
    const char* name;
    const char* expression;
    int seed;
    const char* same;
};
// k is 2 in every case function.
const Producer kProducers[] = {
    {"global", "g", 1, "g"},
    {"local", "l", 2, "l"},
    {"parameter", "p", 3, "p"},
    {"through_pointer", "*q", 4, "gq"},
    {"arrow_member", "w->in", 5, "gw.in"},
    {"element", "ga[1]", 7, "ga[1]"},
    {"element_run_time", "ga[k]", 8, "ga[2]"},
    {"constant_element", "ca[1]", 10, "ca[1]"},
    {"constant_element_run_time", "ca[k]", 11, "ca[2]"},
    {"member", "gv.in", 12, "gv.in"},
    {"root_call", "mk()", 13, "gm"},
    {"xmem_call", "mkx(k)", 14, "gmx"},
    {"call_member", "mkw().in", 15, "gwm.in"},
};

// Seeds of objects that no producer names.
constexpr int kParameterSeed = 3;

// A way a structure value is used.
enum class Use {
    Variable,
    Pointer,
    Element,
    Member,
    FirstArgument,
    MiddleArgument,
    Returned,
    Members,
    Compared,
    MemberOfAssignment,
    Chain,
    BesideLong,
    BesideFloat,
    BesideChar,
    WithoutFrame
};
struct UseRow {
    const char* name;
    Use use;
};
const UseRow kUses[] = {
    {"assigned_to_variable", Use::Variable},   {"assigned_through_pointer", Use::Pointer},
    {"assigned_to_element", Use::Element},     {"assigned_to_member", Use::Member},
    {"first_argument_root", Use::FirstArgument}, {"middle_argument_xmem", Use::MiddleArgument},
    {"returned", Use::Returned},                {"members_read", Use::Members},
    {"compared_after_copy", Use::Compared},
    {"member_of_assignment", Use::MemberOfAssignment},
    {"chain", Use::Chain},
    {"assigned_beside_waiting_long", Use::BesideLong},
    {"assigned_beside_waiting_float", Use::BesideFloat},
    {"assigned_beside_waiting_char", Use::BesideChar},
    {"assigned_without_frame", Use::WithoutFrame},
};

// The value of a member as C reads it: a char unsigned, an int and a long
// signed (a float member is never read here).
int64_t memberNumber(const MemberType& type, int seed, int index)
{
    const std::vector<uint8_t> bytes = memberValue(type, seed, index).bytes;
    uint32_t bits = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    switch (type.kind) {
    case Kind::Int: return static_cast<int16_t>(bits);
    case Kind::Long: return static_cast<int32_t>(bits);
    default: return bits;
    }
}

// The first member of one of the kinds (-1 when there is none).
int firstMemberOf(const Layout& layout, std::initializer_list<Kind> kinds)
{
    for (size_t i = 0; i < layout.members.size(); ++i)
        for (Kind kind : kinds)
            if (layout.members[i].kind == kind)
                return static_cast<int>(i);
    return -1;
}

void appendLE(std::vector<uint8_t>& out, uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class ProgramBuilder {
public:
    ProgramBuilder(const Layout& layout, Use use) : layout_(layout), use_(use) {}

    void addCase(int index)
    {
        const Producer& producer = kProducers[index];
        const std::string name = "c" + std::to_string(index);
        const std::string placement = index % 2 ? "xmem " : "root ";
        const uint16_t at = static_cast<uint16_t>(kResultArea + offset_);
        const std::vector<uint8_t> value = objectBytes(layout_, producer.seed);
        const std::string e = producer.expression;
        char line[300];
        ExpectedBytes expected{std::string(producer.name) + " " + e, offset_, {}};
        std::string body;
        auto storeWhole = [&](const std::string& object, uint16_t place) {
            std::snprintf(line, sizeof line, "    *(struct S *)0x%04X = %s;\n", place, object.c_str());
            body += line;
        };
        // The value assigned by the statement start, then the object it lands
        // in stored whole.
        auto assignAndStore = [&](const std::string& assignment, const std::string& object) {
            body += assignment + e + ";\n";
            storeWhole(object, at);
            expected.bytes = value;
        };
        switch (use_) {
        case Use::Variable:
            assignAndStore("    rv = ", "rv");
            break;
        case Use::Pointer:
            assignAndStore("    dp = &rd;\n    *dp = ", "rd");
            break;
        case Use::Element:
            assignAndStore("    da[k] = ", "da[2]");
            break;
        case Use::Member:
            assignAndStore("    dw.in = ", "dw.in");
            break;
        case Use::FirstArgument:
            body += "    take1(" + e + ", 0x5A);\n";
            storeWhole("rv1", at);
            std::snprintf(line, sizeof line, "    *(char *)0x%04X = rc;\n", at + layout_.size);
            body += line;
            expected.bytes = value;
            expected.bytes.push_back(0x5A);
            break;
        case Use::MiddleArgument:
            body += "    take2(0x12345678L, " + e + ", 0x4321);\n";
            storeWhole("rv1", at);
            std::snprintf(line, sizeof line, "    *(long *)0x%04X = rl;\n    *(int *)0x%04X = ri;\n",
                          at + layout_.size, at + layout_.size + 4);
            body += line;
            expected.bytes = value;
            appendLE(expected.bytes, 0x12345678u, 4);
            appendLE(expected.bytes, 0x4321u, 2);
            break;
        case Use::Returned:
            main_ += "    rv = " + name + "(gp, 2);\n";
            std::snprintf(line, sizeof line, "    *(struct S *)0x%04X = rv;\n", at);
            main_ += line;
            expected.bytes = value;
            break;
        case Use::Members: {
            // "*q.m" would be "*(q.m)".
            const std::string member = e[0] == '*' ? "(" + e + ")" : e;
            for (size_t i = 0; i < layout_.members.size(); ++i) {
                const int m = static_cast<int>(i);
                std::snprintf(line, sizeof line, "    *(%s *)0x%04X = %s.%s;\n", layout_.members[i].name,
                              at + memberOffset(layout_, m), member.c_str(), memberName(m).c_str());
                body += line;
            }
            expected.bytes = value;
            break;
        }
        case Use::MemberOfAssignment: {
            const int last = static_cast<int>(layout_.members.size()) - 1;
            std::snprintf(line, sizeof line, "    *(%s *)0x%04X = (rv = %s).%s;\n", layout_.members[last].name, at,
                          e.c_str(), memberName(last).c_str());
            body += line;
            storeWhole("rv", static_cast<uint16_t>(at + layout_.members[last].size));
            const std::vector<uint8_t> member = memberValue(layout_.members[last], producer.seed, last).bytes;
            expected.bytes = member;
            expected.bytes.insert(expected.bytes.end(), value.begin(), value.end());
            break;
        }
        case Use::Chain:
            body += "    rd = rv = " + e + ";\n";
            storeWhole("rd", at);
            storeWhole("rv", static_cast<uint16_t>(at + layout_.size));
            expected.bytes = value;
            expected.bytes.insert(expected.bytes.end(), value.begin(), value.end());
            break;
        case Use::BesideLong:
        case Use::BesideFloat:
        case Use::BesideChar: {
            // A computed value waits while the structure is assigned and its
            // member read.
            const int m = use_ == Use::BesideLong    ? firstMemberOf(layout_, {Kind::Char, Kind::Int, Kind::Long})
                          : use_ == Use::BesideFloat ? firstMemberOf(layout_, {Kind::Char, Kind::Int})
                                                     : firstMemberOf(layout_, {Kind::Char});
            const int64_t n = memberNumber(layout_.members[m], producer.seed, m);
            const std::string member = "(rv = " + e + ")." + memberName(m);
            int size = 0;
            if (use_ == Use::BesideLong) {
                body += "    rl = (lw << 3) + " + member + ";\n";
                appendLE(expected.bytes, static_cast<uint32_t>(560000 + n), 4);
                size = 4;
            } else if (use_ == Use::BesideFloat) {
                body += "    rf = (fw * 2) + " + member + ";\n";
                const float f = 3.0f + static_cast<float>(n);
                uint32_t bits = 0;
                std::memcpy(&bits, &f, sizeof bits);
                appendLE(expected.bytes, bits, 4);
                size = 4;
            } else {
                body += "    ri = gc + " + member + ";\n";
                appendLE(expected.bytes, static_cast<uint32_t>(7 + n), 2);
                size = 2;
            }
            std::snprintf(line, sizeof line, "    *(%s *)0x%04X = %s;\n",
                          size == 2 ? "int" : use_ == Use::BesideLong ? "long" : "float", at,
                          size == 2 ? "ri" : use_ == Use::BesideLong ? "rl" : "rf");
            body += line;
            storeWhole("rv", static_cast<uint16_t>(at + size));
            expected.bytes.insert(expected.bytes.end(), value.begin(), value.end());
            break;
        }
        case Use::WithoutFrame:
            assignAndStore("    rv = ", "rv");
            break;
        case Use::Compared: {
            body += "    t = " + e + ";\n    rc = ";
            for (size_t i = 0; i < layout_.members.size(); ++i) {
                const std::string m = memberName(static_cast<int>(i));
                body += (i ? " && " : "") + std::string("t.") + m + " == " + producer.same + "." + m;
            }
            body += ";\n";
            std::snprintf(line, sizeof line, "    *(char *)0x%04X = rc;\n", at);
            body += line;
            expected.bytes = {1};
            break;
        }
        }
        const bool returns = use_ == Use::Returned;
        if (use_ == Use::WithoutFrame) {
            // No locals, no parameters: no frame. The objects the other
            // functions keep in their frames are statics here.
            functions_ += "nouseix " + placement + "void " + name + "(void)\n{\n" +
                          "    static struct S p, l, t, *q;\n    static struct W *w;\n    static int k;\n\n" +
                          "    p = gp;\n    k = 2;\n" + fillStatements(layout_, "l", 2) +
                          "    q = &gq;\n    w = &gw;\n" +
                          body + "}\n\n";
            main_ += "    " + name + "();\n";
        } else {
            functions_ += placement + (returns ? "struct S " : "void ") + name + "(struct S p, int k)\n{\n" +
                          "    struct S l;\n    struct S t;\n    struct S *q;\n    struct W *w;\n" +
                          fillStatements(layout_, "l", 2) + "    q = &gq;\n    w = &gw;\n" + body +
                          (returns ? "    return " + e + ";\n" : "") + "}\n\n";
            if (!returns)
                main_ += "    " + name + "(gp, 2);\n";
        }
        offset_ = static_cast<uint16_t>(offset_ + expected.bytes.size());
        expected_.push_back(expected);
    }

    std::string program() const
    {
        std::string text = "struct S {";
        for (size_t i = 0; i < layout_.members.size(); ++i)
            text += std::string(" ") + layout_.members[i].name + " " + memberName(static_cast<int>(i)) + ";";
        text += " };\nstruct W { char pre; struct S in; int post; };\n\n";
        text += "struct S g, gq, gp, gm, gmx, ga[3], rv, rd, rv1, da[3], *dp;\nstruct W gw, gv, gwm, dw;\n";
        text += "char rc, gc;\nint ri;\nlong rl, lw;\nfloat rf, fw;\n";
        text += "const struct S ca[3] = {" + initializer(layout_, 9) + ", " + initializer(layout_, 10) + ", " +
                initializer(layout_, 11) + "};\n\n";
        text += "root struct S mk(void)\n{\n    return gm;\n}\n\n";
        text += "xmem struct S mkx(int k)\n{\n    if (k == 2)\n        return gmx;\n    return g;\n}\n\n";
        text += "root struct W mkw(void)\n{\n    return gwm;\n}\n\n";
        text += "root void take1(struct S s, char c)\n{\n    rv1 = s;\n    rc = c;\n}\n\n";
        text += "xmem void take2(long a, struct S s, int b)\n{\n    rv1 = s;\n    rl = a;\n    ri = b;\n}\n\n";
        text += functions_;
        text += "int main()\n{\n";
        const struct {
            const char* object;
            int seed;
        } fills[] = {{"g", 1},      {"gp", kParameterSeed}, {"gq", 4},     {"gw.in", 5},  {"ga[0]", 6},
                     {"ga[1]", 7},  {"ga[2]", 8},           {"gv.in", 12}, {"gm", 13},    {"gmx", 14},
                     {"gwm.in", 15}};
        for (const auto& f : fills)
            text += fillStatements(layout_, f.object, f.seed);
        text += "    gw.pre = 1;\n    gw.post = 2;\n    gwm.pre = 3;\n    gwm.post = 4;\n";
        text += "    lw = 70000L;\n    fw = 1.5;\n    gc = 7;\n";
        return text + main_ + "    return 0;\n}\n";
    }

    const std::vector<ExpectedBytes>& expected() const { return expected_; }
    bool fitsResultArea() const { return offset_ <= kResultAreaEnd - kResultArea; }

private:
    const Layout& layout_;
    Use use_;
    std::string functions_;
    std::string main_;
    std::vector<ExpectedBytes> expected_;
    uint16_t offset_ = 0;
};

// A row is a layout and a use: layout * uses + use.
const Layout& layoutOf(int row) { return kLayouts[row / std::size(kUses)]; }
const UseRow& useOf(int row) { return kUses[row % std::size(kUses)]; }

struct LayoutUses {
    static std::string rowName(int row)
    {
        return "size" + std::to_string(layoutOf(row).size) + "_" + useOf(row).name;
    }
    static std::string rowDescription(int row)
    {
        return std::to_string(layoutOf(row).size) + "-byte structure " + useOf(row).name;
    }
};
using Case = TableCase<LayoutUses>;

class StructValueTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(StructValueTest, EveryProducerGivesWhatCGives)
{
    ProgramBuilder builder(layoutOf(GetParam().row), useOf(GetParam().row).use);
    for (size_t i = 0; i < std::size(kProducers); ++i)
        builder.addCase(static_cast<int>(i));
    ASSERT_TRUE(builder.fitsResultArea()) << "the results outgrow the result area";
    folder_.addFile("structs.c", builder.program());

    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("structs.c", GetParam().cpu, GetParam().ideSettings, lines));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("warning"), std::string::npos) << line;

    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("structs.c", simulator, kRamStart, kRamEnd, kStepLimit));

    const int wrong = countWrongResults(simulator, kResultArea, builder.expected(), "structure bytes");
    EXPECT_EQ(wrong, 0) << "of " << builder.expected().size() << " cases";
}

INSTANTIATE_TEST_SUITE_P(StructValues, StructValueTest,
                         testing::ValuesIn(allCases<Case>(static_cast<int>(std::size(kLayouts) * std::size(kUses)))),
                         tableCaseName<LayoutUses>);

}  // namespace

namespace {

// An array member of a call's structure result is refused once, with what
// to write instead, on both CPUs; a scalar member of the same result is not.
class StructValueArrayMemberTest : public GeneratedProgramTest, public testing::WithParamInterface<int> {};

TEST_P(StructValueArrayMemberTest, IsRefusedWithWhatToWriteInstead)
{
    folder_.addFile("member.c",
                    "struct ar { int n; char b[3]; };\n"
                    "struct ar mka(void)\n{\n    struct ar r;\n\n    r.n = 1;\n    return r;\n}\n\n"
                    "int main()\n{\n    int x;\n\n    x = mka().n;\n    x = mka().b[1];\n    return x;\n}\n");
    std::vector<std::string> lines;
    EXPECT_NE(compileWithBios("member.c", GetParam(), true, lines), kCompileClean);
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
    EXPECT_NE(lines[0].find("(15,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("error 2200: An array member of a structure returned by a call cannot be used: "
                            "assign the structure to a variable and use its member."),
              std::string::npos)
        << lines[0];
}

INSTANTIATE_TEST_SUITE_P(StructValues, StructValueArrayMemberTest, testing::Values(kMakerCpu, kZ180Cpu),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == kZ180Cpu ? "z180" : "kx5");
                         });

}  // namespace
