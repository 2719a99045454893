// Forms a C programmer writes on the first day, compiled with the kit's BIOS
// and run on both CPUs: a const object (a table or variable in flash) as an
// operand of "?:", with C's result type, on the branch and on the folded
// constant path, also a const table or a const object's address beside a
// RAM pointer, array or string literal (either order; char, int, long and
// structure elements); "volatile" in a cast and a sizeof type name, also through
// a macro, which names a register the usual way. The host works out what C
// gives from the same expressions over fixed-width types. "signed" in every
// place a type stands is said once where it stands and nothing else is
// said: the lines after it read as if it were not there (alone, as int).
#include "tests/compcore/driver/generated_program_run.h"

#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

// The program's objects, as the host holds them.
const uint8_t src[3] = {1, 200, 3};
const int16_t cint = -5;
const int32_t ltab[3] = {100000, -70000, 3};
const float cf = 2.5f;
const char* const msg = "hi";
const int16_t k = 1;
const int16_t z = 0;
// The tables beside RAM, and what main stores in the RAM ones.
struct S {
    int16_t a;
    uint8_t b;
};
const char msg1[] = "abc";
const char buf[4] = {'x', 'y', 0, 0};
const char* const rp = buf;
const int16_t ctab[3] = {10, -20, 30};
const int16_t itab[3] = {12, 0, 33};
const int16_t ci = 7;
const int32_t lc = 70000;
const int32_t rlt[2] = {0, -5};
const S cs[2] = {{1, 2}, {3, 4}};
const S rs[2] = {{41, 0}, {44, 0}};
const S cso = {5, 6};

// The directives are written with blanks and tabs after the '#', with a
// null directive among them, as C reads them.
const char kHead[] =
    "# define AT(type, address) (*(volatile type *)(address))\n"
    "#\tclass auto\n"
    "#\n"
    "# ifndef AT\n"
    "#  error \"AT is defined\"\n"
    "# endif\n"
    "const char src[3] = {1, 200, 3};\n"
    "const int cint = -5;\n"
    "const long ltab[3] = {100000L, -70000L, 3L};\n"
    "const float cf = 2.5;\n"
    "const char *msg = \"hi\";\n"
    "int k, z;\n"
    "unsigned char port;\n"
    "struct S { int a; char b; };\n"
    "const char msg1[] = \"abc\";\n"
    "char buf[4];\n"
    "char *rp;\n"
    "const int ctab[3] = {10, -20, 30};\n"
    "int itab[3];\n"
    "const int ci = 7;\n"
    "const long lc = 70000L;\n"
    "long rlt[2];\n"
    "const struct S cs[2] = {{1, 2}, {3, 4}};\n"
    "struct S rs[2];\n"
    "const struct S cso = {5, 6};\n\n"
    "int main()\n{\n    k = 1;\n    z = 0;\n"
    "    buf[0] = 'x';\n    buf[1] = 'y';\n    rp = buf;\n"
    "    itab[0] = 12;\n    itab[2] = 33;\n    rlt[1] = -5L;\n"
    "    rs[0].a = 41;\n    rs[1].a = 44;\n"
    "# asm\n    nop\n#\tendasm\n";

// A case: the expression, the C type it is stored as and its value in C.
struct Form {
    const char* text;
    const char* type;
    double value;
};

std::vector<Form> forms()
{
    return {
        {"k ? src[1] : -1", "int", static_cast<double>(k ? src[1] : -1)},
        {"z ? src[1] : -1", "int", static_cast<double>(z ? src[1] : -1)},
        {"k ? -1 : src[2]", "int", static_cast<double>(k ? -1 : src[2])},
        {"k ? cint : 2", "int", static_cast<double>(k ? cint : 2)},
        {"z ? cint : 2", "int", static_cast<double>(z ? cint : 2)},
        {"k ? cint : src[0]", "int", static_cast<double>(k ? cint : src[0])},
        {"k ? ltab[1] : 2L", "long", static_cast<double>(k ? ltab[1] : int32_t{2})},
        {"z ? ltab[1] : 2", "long", static_cast<double>(z ? ltab[1] : 2)},
        {"k ? 7 : ltab[0]", "long", static_cast<double>(k ? 7 : ltab[0])},
        {"z ? 7 : ltab[0]", "long", static_cast<double>(z ? 7 : ltab[0])},
        {"k ? cint : ltab[0]", "long", static_cast<double>(k ? cint : ltab[0])},
        {"k ? cf : 1", "float", static_cast<double>(k ? cf : 1)},
        {"z ? cf : 1", "float", static_cast<double>(z ? cf : 1)},
        {"*(k ? msg : 0)", "char", static_cast<double>(static_cast<uint8_t>(*(k ? msg : nullptr)))},
        {"(z ? 0 : msg)[1]", "char", static_cast<double>(static_cast<uint8_t>((z ? nullptr : msg)[1]))},
        // A constant condition picks its operand while compiling.
        {"1 ? cint : 2", "int", static_cast<double>(1 ? cint : 2)},
        {"0 ? 3 : ltab[2]", "long", static_cast<double>(0 ? 3 : ltab[2])},
        {"1 ? src[1] : ltab[1]", "long", static_cast<double>(1 ? src[1] : ltab[1])},
        // A const table or a const object's address beside a RAM pointer,
        // a RAM array or a string literal.
        {"*(k ? msg1 : \"lit\")", "char", static_cast<double>(*(k ? msg1 : "lit"))},
        {"*(z ? msg1 : \"lit\")", "char", static_cast<double>(*(z ? msg1 : "lit"))},
        {"(k ? \"lit\" : msg1)[1]", "char", static_cast<double>((k ? "lit" : msg1)[1])},
        {"(z ? \"lit\" : msg1)[2]", "char", static_cast<double>((z ? "lit" : msg1)[2])},
        {"(k ? msg1 : buf)[1]", "char", static_cast<double>((k ? msg1 : buf)[1])},
        {"(z ? msg1 : buf)[1]", "char", static_cast<double>((z ? msg1 : buf)[1])},
        {"(z ? buf : msg1)[0]", "char", static_cast<double>((z ? buf : msg1)[0])},
        {"*(z ? rp : msg1)", "char", static_cast<double>(*(z ? rp : msg1))},
        {"*(k ? rp : msg1)", "char", static_cast<double>(*(k ? rp : msg1))},
        {"(k ? msg1 : rp)[2]", "char", static_cast<double>((k ? msg1 : rp)[2])},
        {"(k ? ctab : itab)[2]", "int", static_cast<double>((k ? ctab : itab)[2])},
        {"(z ? ctab : itab)[2]", "int", static_cast<double>((z ? ctab : itab)[2])},
        {"(z ? itab : ctab)[1]", "int", static_cast<double>((z ? itab : ctab)[1])},
        {"*(k ? &ci : itab)", "int", static_cast<double>(*(k ? &ci : itab))},
        {"*(z ? &ci : itab)", "int", static_cast<double>(*(z ? &ci : itab))},
        {"*(z ? itab : &ci)", "int", static_cast<double>(*(z ? itab : &ci))},
        {"(k ? &lc : rlt)[0]", "long", static_cast<double>((k ? &lc : rlt)[0])},
        {"(z ? &lc : rlt)[1]", "long", static_cast<double>((z ? &lc : rlt)[1])},
        {"*(z ? rlt : &lc)", "long", static_cast<double>(*(z ? rlt : &lc))},
        {"(k ? cs : rs)[1].a", "int", static_cast<double>((k ? cs : rs)[1].a)},
        {"(z ? cs : rs)[1].a", "int", static_cast<double>((z ? cs : rs)[1].a)},
        {"(z ? rs : cs)->b", "char", static_cast<double>((z ? rs : cs)->b)},
        {"(k ? &cso : rs)->a", "int", static_cast<double>((k ? &cso : rs)->a)},
        {"(z ? &cso : rs)->a", "int", static_cast<double>((z ? &cso : rs)->a)},
        {"(1 ? msg1 : buf)[0]", "char", static_cast<double>((1 ? msg1 : buf)[0])},
        {"*(0 ? &ci : itab)", "int", static_cast<double>(*(0 ? &ci : itab))},
        // volatile in a type name has no effect on the value.
        {"(volatile int)cint", "int", static_cast<double>(cint)},
        {"(unsigned char volatile)src[1]", "char", static_cast<double>(src[1])},
        {"*(volatile char *)&src[2]", "char", static_cast<double>(src[2])},
        {"sizeof(volatile long)", "int", 4.0},
        {"(port = 9, AT(unsigned char, &port))", "char", 9.0},
    };
}

int sizeOf(const std::string& type)
{
    return type == "char" ? 1 : type == "int" ? 2 : 4;
}

std::vector<uint8_t> bytesOf(const std::string& type, double value)
{
    uint32_t bits = 0;
    if (type == "float") {
        const float f = static_cast<float>(value);
        std::memcpy(&bits, &f, sizeof bits);
    } else {
        bits = static_cast<uint32_t>(static_cast<int64_t>(value));
    }
    std::vector<uint8_t> bytes;
    for (int i = 0; i < sizeOf(type); ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return bytes;
}

// One row: every form in one program.
struct Forms {
    static std::string rowName(int) { return "forms"; }
    static std::string rowDescription(int) { return ""; }
};
using Case = TableCase<Forms>;

class DialectFormRunTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(DialectFormRunTest, EveryFormGivesWhatCGives)
{
    std::string program = kHead;
    std::vector<ExpectedBytes> expected;
    uint16_t offset = 0;
    for (const Form& form : forms()) {
        // Each result is stored through a volatile cast of its address.
        char line[200];
        std::snprintf(line, sizeof line, "    *(volatile %s *)0x%04X = %s;\n", form.type, kResultArea + offset,
                      form.text);
        program += line;
        expected.push_back({form.text, offset, bytesOf(form.type, form.value)});
        offset = static_cast<uint16_t>(offset + sizeOf(form.type));
    }
    program += "    return 0;\n}\n";
    folder_.addFile("forms.c", program);

    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("forms.c", GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("forms.c", simulator, kRamStart, kRamEnd, kStepLimit));
    EXPECT_EQ(countWrongResults(simulator, kResultArea, expected, "value"), 0) << "of " << expected.size() << " cases";
}

INSTANTIATE_TEST_SUITE_P(DialectForms, DialectFormRunTest, testing::ValuesIn(allCases<Case>(1)),
                         tableCaseName<Forms>);

// "signed" alone and before a type word, at file scope, as a member, a
// parameter, a function's type, a body's first and later declarations,
// after a storage word, in a typedef, in casts and in sizeof.
const char kSignedProgram[] = R"(signed g;
signed int gi;
typedef signed s16;
static signed sg;
struct T { signed m; signed char c; signed long w; };
signed twice(signed v);
signed twice(signed v)
{
    return v + v;
}
int main()
{
    signed x;
    signed int y;
    signed char c;
    signed long l;
    struct T t;
    static signed xs;
    register signed r;
    s16 ys;
    int after;
    x = -3;
    r = sizeof(signed) + sizeof(signed char);
    ys = r;
    xs = ys;
    y = -4;
    c = 200;
    l = -70000L;
    g = twice(x) + y + c;
    gi = (signed)-5 + (signed int)1;
    t.m = -9;
    t.c = (signed char)300;
    t.w = l;
    after = g + t.m;
    return after;
}
)";

// The place of the first "signed" of each line, as "(line,column)": each
// line of the program is one declaration or statement, and a second
// "signed" in it is the same mistake again, which is not said twice.
std::vector<std::string> signedPlaces(const std::string& text)
{
    std::vector<std::string> places;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t at = line.find("signed");
        if (at != std::string::npos)
            places.push_back("(" + std::to_string(number) + "," + std::to_string(at + 1) + ")");
    }
    return places;
}

using SignedFormTest = GeneratedProgramTest;

TEST_F(SignedFormTest, SignedIsSaidOnceInEachDeclarationOrStatementAndNothingElseIsSaid)
{
    folder_.addFile("signed.c", kSignedProgram);
    for (int cpu : {kMakerCpu, kZ180Cpu}) {
        std::vector<std::string> lines;
        compileWithBios("signed.c", cpu, true, lines);
        std::vector<std::string> said;
        for (const std::string& line : lines) {
            if (line.rfind("box:", 0) == 0)
                continue;
            const size_t error = line.find("): error 2194:");
            ASSERT_NE(error, std::string::npos) << line;
            ASSERT_NE(line.find("signed.c("), std::string::npos) << line;
            said.push_back(line.substr(line.rfind('(', error), error - line.rfind('(', error) + 1));
        }
        std::vector<std::string> expected = signedPlaces(kSignedProgram);
        std::sort(said.begin(), said.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(said, expected) << "cpu " << cpu;
    }
}

}  // namespace
