// Valid C that a firmware programmer writes, compiled with the kit's BIOS on
// both CPUs and run on the simulator: function parameters declared as
// functions, a function named in every way where it is called, "#if"
// arithmetic in long, hex escapes of any length, escapes at the end of a
// literal joined to the next, the type of a character constant, a
// program's own malloc and free, statements, labels and case labels on
// a line's first column, and floating constants to the float's limits.
// Each program stores its results as longs
// in the result area; what each must be is worked out from what the C means
// (16-bit int, 32-bit long, unsigned plain char).
#include "tests/compcore/driver/generated_program_run.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

// Every program stores its results through R(n, value).
const char kHead[] = "#define R(n, v) (((volatile long *)0xB000)[n] = (v))\n";

struct Program {
    const char* name;
    const char* text;                // after kHead: the whole program
    std::vector<int32_t> results;    // R(0..) in order
};

// A condition of "#if" stored as R(n, 1 or 0), of "#elif" as R(100 + n, ...).
std::string conditionLines(int n, const char* condition)
{
    const std::string at = std::to_string(n);
    return std::string("#if ") + condition + "\n    R(" + at + ", 1);\n#else\n    R(" + at +
           ", 0);\n#endif\n#if 0\n#elif " + condition + "\n    R(100 + " + at + ", 1);\n#else\n    R(100 + " + at +
           ", 0);\n#endif\n";
}

const std::vector<Program>& programs()
{
    static const std::vector<Program> table = {
        // Parameters declared as functions are pointers to functions: in a
        // definition, a prototype (named and abstract), old style and
        // through a typedef; a global function of the parameter's name is
        // never the one called.
        {"function_parameters", R"(
int f(int v) { return v + 1000; }
int g(int v) { return v + 2000; }
int twice(int v) { return v + v; }
int apply(int f(), int x) { return (*f)(x); }
int applyNamed(int g(int), int x) { return g(x); }
int applyAbstract(int (int), int);
int applyEmpty(int (), int);
int applyOld();
typedef int fn();
typedef int fnp(int);
int applyTypedef(fn g, int x) { return g(x) + 1; }
int applyTypedefProto(fnp, int);
int main()
{
    R(0, apply(twice, 21));
    R(1, applyNamed(twice, 5));
    R(2, applyAbstract(twice, 7));
    R(3, applyEmpty(twice, 8));
    R(4, applyOld(twice, 9));
    R(5, applyTypedef(twice, 10));
    R(6, applyTypedefProto(twice, 11));
    R(7, apply(f, 1));
    return 0;
}
int applyAbstract(int (*h)(), int x) { return h(x); }
int applyEmpty(int h(), int x) { return (*h)(x) + 1; }
int applyOld(h, x)
int h();
int x;
{
    return h(x) + 2;
}
int applyTypedefProto(fnp h, int x) { return (**h)(x) + 3; }
)",
         {42, 10, 14, 17, 20, 21, 25, 1001}},
        // A function named as an operand in every way where it is called.
        {"function_designators", R"(
int twice(int v) { return v + v; }
int thrice(int v) { return 3 * v; }
int (*fp)();
int (**fpp)();
int c;
int main()
{
    fp = twice;
    fpp = &fp;
    c = 0;
    R(0, (twice)(3));
    R(1, (&twice)(4));
    R(2, (*twice)(5));
    R(3, (**twice)(6));
    R(4, (c ? twice : thrice)(3));
    R(5, (!c ? twice : thrice)(3));
    R(6, (**fp)(7));
    R(7, (*fp)(8));
    R(8, fp(9));
    R(9, (**fpp)(10));
    R(10, (*fpp)(11));
    R(11, (c ? &twice : &thrice)(12));
    R(12, (c ? fp : thrice)(13));
    return 0;
}
)",
         {6, 8, 10, 12, 9, 6, 14, 16, 18, 20, 22, 36, 39}},
        // A character constant is an int: its size, its value (plain char
        // is unsigned) and through "?:".
        {"character_constants", R"(
int main()
{
    R(0, sizeof 'a');
    R(1, sizeof('a'));
    R(2, sizeof(1 ? 'a' : 'b'));
    R(3, 'a');
    R(4, '\377');
    R(5, '\xE9' + 0);
    R(6, sizeof(char));
    return 0;
}
)",
         {2, 2, 2, 97, 255, 0xE9, 1}},
        // A hex escape takes every hex digit that follows.
        {"hex_escapes", R"(
const char s[] = "\x0041ZZ";
const char t[] = "\x41\x000042\x7fG";
int main()
{
    R(0, sizeof s);
    R(1, s[0]);
    R(2, s[1]);
    R(3, '\x0041');
    R(4, sizeof t);
    R(5, t[1]);
    R(6, t[2]);
    R(7, t[3]);
    R(8, '\x00000a');
    return 0;
}
)",
         {4, 'A', 'Z', 65, 5, 'B', 0x7F, 'G', 10}},
        // The escapes of a literal are read before it is joined to the next.
        {"escapes_before_joining", R"(
#define ESC "\33"
#define SEVEN "7"
const char a[] = ESC "7";
const char b[] = "\1" "23";
const char c[] = "\x4" "1";
const char d[] = "\x4" "a";
const char e[] = "\12" "3" "4";
const char f[] = ESC SEVEN;
const char g[] = "\0" "1";
const char h[] = "\n" "1";
int main()
{
    R(0, sizeof a);
    R(1, a[0]);
    R(2, a[1]);
    R(3, sizeof b);
    R(4, b[0]);
    R(5, sizeof c);
    R(6, c[0] * 256 + c[1]);
    R(7, d[0] * 256 + d[1]);
    R(8, e[0] * 65536L + e[1] * 256 + e[2]);
    R(9, f[0] * 256 + f[1]);
    R(10, sizeof g);
    R(11, g[0] * 256 + g[1]);
    R(12, h[0] * 256 + h[1]);
    return 0;
}
)",
         {3, 0x1B, '7', 4, 1, 3, 0x0400 + '1', 0x0400 + 'a', 0x0A0000L + 0x3300 + '4', 0x1B00 + '7', 3, '1',
          0x0A00 + '1'}},
        // "#if" and "#elif" compute in long and unsigned long.
        {"condition_arithmetic", nullptr, {}},
        // A program's own malloc and free, defined below their first call.
        {"own_malloc", R"(
char pool[64];
int used;
int freed;
int main()
{
    char *p;
    char *q;
    p = malloc(10);
    q = malloc(4);
    free(p);
    R(0, p - pool);
    R(1, q - pool);
    R(2, freed);
    return 0;
}
void *malloc(unsigned n)
{
    char *at;
    at = pool + used;
    used += n;
    return at;
}
void free(void *p)
{
    ++freed;
}
)",
         {0, 10, 1}},
        // Labels and case labels on a line's first column with their
        // statement beside them, and a body written without indentation (a
        // call whose ';' stands on the next line), and a loop with an empty
        // body first in a do's body: none of them ends the block or the
        // function they stand in.
        {"first_column_statements", R"(
int n;
int steps;
int pick(int x)
{
    int r;

    r = 0;
    switch (x) {
case 1: if (x > 0) {
            r = 10;
        }
        break;
case 2: r = 20;
        break;
default: while (x > 0) {
            r = r + 1;
            x = x - 1;
        }
    }
    return r;
}
int bump(int v)
{
steps = steps + v;
return steps;
}
int flat(int a)
{
int b;

b = a * 2;
if (b > 4) {
b = b - 1;
}
bump(b)
;
return b;
}
int main()
{
    n = 3;
again: if (n > 0) {
        n = n - 1;
        steps = steps + 1;
        goto again;
    }
    R(0, n);
    R(1, steps);
    R(2, pick(1));
    R(3, pick(2));
    R(4, pick(5));
    R(5, flat(3));
    R(6, steps);
    do {
        while (n > 100);
        n = n + 1;
    } while (n < 4);
    R(7, n);
    return 0;
}
)",
         {0, 3, 10, 20, 5, 5, 8, 4}},
        // Floating constants up to FLT_MAX and down to the subnormals, as
        // expressions and as initializers: the nearest float's bits (worked
        // with a host C library's strtof), and "less than a sentinel near
        // FLT_MAX" holds.
        {"float_limits", R"(
union bits { float f; long l; } u;
float big = 3.4e38;
float least = 1.4e-45;
long bitsOf(float f) { u.f = f; return u.l; }
int main()
{
    float x;
    R(0, bitsOf(3.4e38));
    R(1, bitsOf(3.4028234e38));
    R(2, bitsOf(-3.4028234e38));
    R(3, bitsOf(1e-40));
    R(4, bitsOf(1.4e-45));
    R(5, bitsOf(big));
    R(6, bitsOf(least));
    x = 1.5;
    R(7, x < 3.4e38);
    R(8, bitsOf(1.17549435e-38));
    return 0;
}
)",
         // -8388609 is 0xFF7FFFFF, -FLT_MAX.
         {0x7F7FC99E, 0x7F7FFFFF, -8388609, 0x000116C2, 1, 0x7F7FC99E, 1, 1, 0x00800000}},
    };
    return table;
}

// The conditions of the "#if" program and whether C takes each: int and
// unsigned act as long and unsigned long.
struct Condition {
    const char* text;
    bool taken;
};
const std::vector<Condition>& conditions()
{
    static const std::vector<Condition> table = {
        {"32767 + 1 > 0", true},
        {"CLOCK * 4 > 65535", true},
        {"1 << 16", true},
        {"200 * 200 == 40000", true},
        {"VER(200, 0) > 0", true},
        {"-1 == 0xFFFF", false},
        {"(1 << 15) < 0", false},
        {"~0u == 0xFFFF", false},
        {"~0u == 0xFFFFFFFF", true},
        {"-1 > 0x8000", true},   // 0x8000 is unsigned
        {"-1 > 40000", false},   // 40000 is long
        {"'\\377' == 255", true},
        {"65535 + 1 == 65536", true},
        {"0x7FFF * 2 > 0", true},
    };
    return table;
}

std::string conditionProgram()
{
    std::string text = "#define CLOCK 18432\n#define VER(a, b) ((a) * 256 + (b))\nint main()\n{\n";
    for (size_t n = 0; n < conditions().size(); ++n)
        text += conditionLines(static_cast<int>(n), conditions()[n].text);
    return text + "    return 0;\n}\n";
}

struct Programs {
    static std::string rowName(int row) { return programs()[static_cast<size_t>(row)].name; }
    static std::string rowDescription(int row) { return programs()[static_cast<size_t>(row)].name; }
};
using Case = TableCase<Programs>;

std::vector<uint8_t> longBytes(int32_t value)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return bytes;
}

class CReadingRunTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(CReadingRunTest, TheProgramGivesWhatCGives)
{
    const Program& program = programs()[static_cast<size_t>(GetParam().row)];
    std::string text = kHead;
    std::vector<ExpectedBytes> expected;
    if (program.text) {
        text += program.text;
        for (size_t n = 0; n < program.results.size(); ++n)
            expected.push_back({"R(" + std::to_string(n) + ")", static_cast<uint16_t>(4 * n),
                                longBytes(program.results[n])});
    } else {
        text += conditionProgram();
        for (size_t n = 0; n < conditions().size(); ++n) {
            const int32_t taken = conditions()[n].taken ? 1 : 0;
            expected.push_back({std::string("#if ") + conditions()[n].text, static_cast<uint16_t>(4 * n),
                                longBytes(taken)});
            expected.push_back({std::string("#elif ") + conditions()[n].text, static_cast<uint16_t>(4 * (100 + n)),
                                longBytes(taken)});
        }
    }
    const std::string file = std::string(program.name) + ".c";
    folder_.addFile(file, text);
    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean(file, GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit(file, simulator, kRamStart, kRamEnd, kStepLimit));
    EXPECT_EQ(countWrongResults(simulator, kResultArea, expected, "result"), 0) << "of " << expected.size();
}

INSTANTIATE_TEST_SUITE_P(CReading, CReadingRunTest,
                         testing::ValuesIn(allCases<Case>(static_cast<int>(programs().size()))),
                         tableCaseName<Programs>);

}  // namespace
