// The value of an assignment or an increment, used where it is made: of a
// variable the frame's index register cannot reach (a local below a large
// buffer, a parameter behind a large structure parameter), where the store
// needs HL for the address; and of a member of a structure assigned inside
// an expression while a computed long, float or int waits for it. Each
// case's value was worked out by hand from what the C means.
#include "tests/compcore/driver/generated_program_run.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The results sit at the very start of the simulated RAM, and the generated C stores them there by
// absolute address.
constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
// Bounds the run, so a miscompiled loop fails the test instead of hanging it.
constexpr uint64_t kStepLimit = 5000000;

enum class Width { Int, Long, Float };

// One case: statements of its function (which declares `r` of the result's
// width), and what r must hold after them.
struct ValueCase {
    const char* name;
    const char* declarations;
    const char* statements;
    Width width;
    // One type for all widths: a double holds each of these integers exactly.
    double expected;
};

// Variables below `char buf[130]` and parameters behind a 132-byte
// structure: out of (ix+d)'s reach on the Z180.
const ValueCase kFarCases[] = {
    {"index_post_increment", "char buf[130];\n    int n;\n", "n = 3;\n    buf[n++] = 7;\n    r = n * 100 + buf[3];",
     Width::Int, 407},
    {"pointer_copy_loop", "char buf[130];\n    char *p, *q;\n",
     "p = gsrc;\n    q = gdst;\n    while (*p) *q++ = *p++;\n    r = (q - gdst) * 1000 + gdst[2];", Width::Int, 3099},
    {"chain_of_zero", "char buf[130];\n    int a, b;\n", "a = 5;\n    b = 5;\n    a = b = 0;\n    r = a + b * 10 + 1;",
     Width::Int, 1},
    {"chain_of_variable", "char buf[130];\n    int a, b;\n",
     "a = 5;\n    b = 5;\n    a = b = gk;\n    r = a + b * 10;", Width::Int, 66},
    {"compound_times_two", "char buf[130];\n    int i;\n", "i = 4;\n    r = (i += 3) * 2;\n    r += i;", Width::Int,
     21},
    {"pre_increment", "char buf[130];\n    int i;\n", "i = 40;\n    r = ++i * 10;\n    r += i;", Width::Int, 451},
    {"post_decrement", "char buf[130];\n    unsigned u;\n", "u = 40;\n    r = u-- * 10;\n    r += u;", Width::Int, 439},
    {"pre_decrement_argument", "char buf[130];\n    int i;\n", "i = 40;\n    r = twice(--i);\n    r += i;",
     Width::Int, 117},
    {"store_in_condition", "char buf[130];\n    int i;\n", "r = 0;\n    if ((i = gk) == 6)\n        r = i + 1;",
     Width::Int, 7},
    {"pointer_step_value", "char buf[130];\n    char *p;\n", "p = gsrc;\n    r = *(p += 2) * 10;\n    r += p - gsrc;",
     Width::Int, 992},
    {"long_compound", "char buf[130];\n    long l;\n", "l = 70000L;\n    r = (l += 5) * 2;", Width::Long, 140010},
    {"char_post_increment", "char buf[130];\n    char c;\n", "c = 'a';\n    r = c++ * 2;\n    r += c;", Width::Int,
     292},
    {"parameter_post_increment", "", "r = far_parameter(gbig, 10, gsrc);", Width::Int, 10 * 1000 + 'b' * 10 + 11},
};

// A structure assigned inside an expression beside a waiting value.
const ValueCase kStructCases[] = {
    {"shifted_long", "", "r = (lw << 3) + (g1 = g2).n;", Width::Long, 70000.0 * 8 + 1234},
    {"element_destination", "", "r = (lw << 1) + (ga[1] = g2).d;", Width::Long, 140000 + 99999},
    {"float_product", "", "fw = 1.5;\n    fw = (fw * 2) + (g1 = g2).n;\n    r = fw;", Width::Float, 1237},
    {"long_call", "", "r = lf() + (g1 = g2).n;", Width::Long, 101234},
    {"long_cast", "", "r = (long)gk + (g1 = g2).n;", Width::Long, 1240},
    {"int_product", "", "r = gk * 3 + (g1 = g2).n;", Width::Int, 1252},
    {"local_destination", "struct G l1;\n", "r = (lw << 3) + (l1 = g2).n;\n    r += l1.c;", Width::Long,
     560000 + 1234 + 9},
    {"local_source", "struct G l2;\n", "l2 = g2;\n    l2.n = 5;\n    r = (lw << 3) + (g1 = l2).n;\n    r += g1.n;",
     Width::Long, 560010},
    {"far_local_destination", "char buf[130];\n    struct G l1;\n", "r = (lw << 3) + (l1 = g2).n;", Width::Long,
     561234},
    {"through_pointer", "", "gp = &ga[0];\n    r = (lw << 3) + (*gp = g2).n;", Width::Long, 561234},
    {"argument_copy", "", "r = (lw << 3) + takes(g2);", Width::Long, 561234},
    {"waiting_char", "", "r = gc * 2 + (g1 = g2).c;", Width::Int, 23},
    {"chain", "", "r = (lw << 3) + (g1 = ga[2] = g2).n;\n    r += ga[2].n;", Width::Long, 560000 + 2468},
};

// Declarations shared by both tables. far_parameter shows how a value is reached: x = 10 gives
// 10000 and leaves 11, *++p reads 'b' (98) and adds 980, so it returns 10991.
const char kHead[] =
    "struct Big {\n    char b[132];\n};\n"
    "struct G {\n    int n;\n    long d;\n    char c;\n};\n"
    "struct Big gbig;\nstruct G g1, g2, ga[3], *gp;\n"
    "char gsrc[4], gdst[4], gc;\nint gk;\nlong lw;\nfloat fw;\n\n"
    "int twice(int v)\n{\n    return v * 2;\n}\n\n"
    "long lf(void)\n{\n    return 100000L;\n}\n\n"
    "int takes(struct G s)\n{\n    return s.n;\n}\n\n"
    "int far_parameter(struct Big big, int x, char *p)\n{\n    int a;\n\n"
    "    a = x++ * 1000;\n    a += *++p * 10;\n    return a + x;\n}\n\n";

// Runs once in main, ahead of all cases, which therefore share these globals. No case writes gk,
// lw, gc, gsrc or g2, so a value such as 70000 * 8 + 1234 = 561234 holds wherever its row stands.
// A new case must leave them alone too.
const char kInit[] =
    "    gc = 7;\n    gsrc[0] = 'a';\n    gsrc[1] = 'b';\n    gsrc[2] = 'c';\n    gsrc[3] = 0;\n"
    "    gk = 6;\n    lw = 70000L;\n"
    "    g2.n = 1234;\n    g2.d = 99999L;\n    g2.c = 9;\n";

const char* widthType(Width w) { return w == Width::Int ? "int" : w == Width::Long ? "long" : "float"; }
// Sizes on the target, not on the host: an int takes two bytes there.
int widthSize(Width w) { return w == Width::Int ? 2 : 4; }

// Gives the bytes the target should have in memory, low byte first: 407 is 0x0197, so an Int
// yields 97 01. A float contributes its bit pattern, not its converted value.
std::vector<uint8_t> bytesOf(Width w, double value)
{
    uint32_t bits = 0;
    if (w == Width::Float) {
        const float f = static_cast<float>(value);
        std::memcpy(&bits, &f, sizeof bits);
    } else {
        // Goes through a signed 64-bit integer, because converting a negative double straight to
        // an unsigned type is undefined.
        bits = static_cast<uint32_t>(static_cast<int64_t>(value));
    }
    std::vector<uint8_t> bytes;
    // Stops at the target's width, so an Int drops the upper half of the 32 bits.
    for (int i = 0; i < widthSize(w); ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return bytes;
}

// One program running every case of a table in a function of its own.
struct CaseProgram {
    std::string text;
    std::vector<ExpectedBytes> expected;
};

// Turns a table into one C program and the list of bytes it should leave behind. Each row becomes
// a function, a call in main and an expected entry, and all three follow the table's order.
template <size_t N>
CaseProgram caseProgram(const ValueCase (&cases)[N])
{
    CaseProgram program;
    std::string functions, calls;
    uint16_t offset = 0;
    for (const ValueCase& c : cases) {
        // The row's name becomes part of a C function name, so it may hold only letters, digits
        // and underscores and must be unique within its table.
        const std::string name = std::string("case_") + c.name;
        // The last statement stores r through a cast address. kResultArea is 45056 in decimal, so
        // the first row writes to 45056 and, if that is an Int, the second to 45058.
        functions += std::string("void ") + name + "(void)\n{\n    " + widthType(c.width) + " r;\n    " +
                     c.declarations + "\n    " + c.statements + "\n    *(" + widthType(c.width) + " *)" +
                     std::to_string(kResultArea + offset) + " = r;\n}\n\n";
        calls += "    " + name + "();\n";
        // Uses the offset just written into the program; advancing it earlier would shift every
        // comparison by one result.
        program.expected.push_back({c.statements, offset, bytesOf(c.width, c.expected)});
        offset = static_cast<uint16_t>(offset + widthSize(c.width));
    }
    // The globals and helpers have to come before the functions using them, and main after the
    // cases it calls.
    program.text = std::string(kHead) + functions + "int main()\n{\n" + kInit + calls + "    return 0;\n}\n";
    return program;
}

// Names the two rows for the test listing. Row 0 must stay the far variables, as the test body
// picks its table by the same number.
struct Tables {
    static std::string rowName(int row) { return row == 0 ? "far_variables" : "struct_beside_waiting_value"; }
    static std::string rowDescription(int row)
    {
        return row == 0 ? "values of stores to variables out of the index register's reach"
                        : "members of structures assigned beside a waiting value";
    }
};
using Case = TableCase<Tables>;

class AssignmentValueTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(AssignmentValueTest, EveryValueIsWhatCGives)
{
    const CaseProgram program = GetParam().row == 0 ? caseProgram(kFarCases) : caseProgram(kStructCases);
    folder_.addFile("values.c", program.text);
    std::vector<std::string> lines;
    // A program that didn't compile has nothing to run, so the test ends here instead of reading
    // results.
    ASSERT_TRUE(compilesClean("values.c", GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("values.c", simulator, kRamStart, kRamEnd, kStepLimit));
    // Counts the results that differ, so one run covers the whole table.
    EXPECT_EQ(countWrongResults(simulator, kResultArea, program.expected, "value"), 0);
}

// The 2 is the number of rows in Tables; it has to grow along with the row choice in the test
// body.
INSTANTIATE_TEST_SUITE_P(AssignmentValues, AssignmentValueTest, testing::ValuesIn(allCases<Case>(2)),
                         tableCaseName<Tables>);

}  // namespace
