// Each refused form of today's C, each thing the kit lacks and each limit,
// rewritten as its message says: the refused program draws exactly its one
// message, which quotes what to write; the program written that way
// compiles without a message and, run on the simulator of each CPU, leaves
// at 0xB000 the long that C gives (worked out from what the C means).
#include "tests/compcore/driver/generated_program_run.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The C text built by mainWith spells this address out as 0xB000, so the two must change together
// or the check would read memory the program never wrote.
constexpr uint16_t kResultArea = 0xB000;
// The RAM range handed to each run starts at the result address itself, so the stored long takes
// the first four bytes of that range.
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;
// The number of shards is also the stride through the table. With 25 rows, shard 0 takes rows 0, 4
// and so on up to 24, seven in all, and each other shard takes six. A new row needs no change
// here.
constexpr int kShards = 4;

// A form: its program as a programmer writes it today, the message it
// draws and a part of the message's text that says what to write, the
// program written so, and the long C stores at 0xB000.
struct Rewrite {
    const char* name;
    // A complete source file, built to break one rule only: a second message of any kind fails the
    // row.
    std::string refused;
    // Matched as text in the form " 2250: ", so it must be the number the compiler prints.
    unsigned number;
    // Matched as a plain substring, case and quotes included, so rewording the compiler's message
    // means changing this too.
    std::string says;
    std::string rewritten;
    // Signed, because the attribute row stores -7. The test compares its 32 bits as four bytes,
    // low byte first.
    int32_t value;
};

// The program's main: its statements, then the result stored.
std::string mainWith(const std::string& statements, const std::string& result)
{
    // The result is an expression, worked out in its own type and only then widened to long by the
    // assignment. A row whose sum passes 16 bits therefore casts first, as "(long)c.baud * 10 +
    // c.bits" does for 96008. Each statement brings its own indent and newline, and empty
    // statements leave just the store. The volatile access keeps the compiler from dropping a
    // store that nothing reads back.
    return "int main()\n{\n" + statements + "    *(volatile long *)0xB000 = " + result + ";\n    return 0;\n}\n";
}

// "(1 + 1 + ... + 1)" long enough that two of it pass 300 characters.
std::string longSum(int& ones)
{
    // The text starts at 2 characters and grows by 4 each turn, so the loop stops after 50 turns
    // at 202 characters with ones at 51. The closing parenthesis makes 203, and two copies make
    // 406. The count goes back to the caller because the expected value depends on it.
    std::string sum = "(1";
    ones = 1;
    while (sum.size() < 200) {
        sum += " + 1";
        ++ones;
    }
    return sum + ")";
}

// n calls of f nested in each other's arguments around the text.
std::string nestedCalls(int n, const std::string& inner)
{
    std::string text = inner;
    // Each turn wraps the text once more: two turns around "1" give "f(f(1))", and n of 0 gives
    // the inner text unchanged. As the f of the table adds 1, n calls raise the inner value by n.
    for (int i = 0; i < n; ++i)
        text = "f(" + text + ")";
    return text;
}

// Expected values are written as C++ expressions that mirror the C, but C++ int is wider than the
// target's, so wrapping has to be spelled out: the uint8_t row casts 300 down to 44, and the
// uint16_t_cast row gives 0xFFFF for a 16-bit unsigned int. Some rows pick an element that shows
// the rewrite kept its meaning: s[3] is 'd' only if both literals were joined. The nested_calls
// row splits 19 calls into 9 and 10, so t becomes 10 and g becomes 20, as with the single
// expression.
std::vector<Rewrite> rewrites()
{
    int ones = 0;
    // This has to run before the table is built, since the long_arguments row uses 2 * ones, that
    // is 102, as its value.
    const std::string sum = longSum(ones);
    // Declares g as well as f, so a row that starts with this text must not declare g again.
    const std::string addOne = "int f(int a)\n{\n    return a + 1;\n}\nint g;\n";
    // Finds a square root by averaging r with v / r, starting from v. For 16 the steps are 8.5,
    // about 5.19, about 4.14 and about 4.002, so twenty turns are ample. The row then multiplies
    // by 1000 and adds 0.5 before the cast, so a tiny float error still gives 4000.
    const std::string root = "float series(float v)\n{\n    float r;\n    int i;\n\n    r = v;\n"
                             "    for (i = 0; i < 20; ++i)\n        r = (r + v / r) / 2;\n    return r;\n}\n";
    const std::string pt = "struct pt {\n    int x;\n    int y;\n};\nstruct pt *p;\n";
    return {
        {"long_long", "long long total;\n" + mainWith("    total = 70000L;\n    total = total * 3;\n", "total"), 2250,
         "write 'long'", "long total;\n" + mainWith("    total = 70000L;\n    total = total * 3;\n", "total"),
         70000 * 3},
        {"ll_suffix", "long g;\n" + mainWith("    g = 100000LL + 5;\n", "g"), 2251, "write '100000L'",
         "long g;\n" + mainWith("    g = 100000L + 5;\n", "g"), 100000 + 5},
        {"designated_members",
         "struct cfg {\n    int baud;\n    int bits;\n};\nconst struct cfg c = { .bits = 8, .baud = 9600 };\n" +
             mainWith("", "(long)c.baud * 10 + c.bits"),
         2252, "member or element order",
         "struct cfg {\n    int baud;\n    int bits;\n};\nconst struct cfg c = { 9600, 8 };\n" +
             mainWith("", "(long)c.baud * 10 + c.bits"),
         9600 * 10 + 8},
        {"designated_elements", "int a[4] = { [2] = 5, [3] = 6 };\n" + mainWith("", "a[0] + a[2] * 10 + a[3] * 100"),
         2252, "member or element order", "int a[4] = { 0, 0, 5, 6 };\n" + mainWith("", "a[0] + a[2] * 10 + a[3] * 100"),
         0 + 5 * 10 + 6 * 100},
        {"compound_literal", pt + mainWith("    p = &(struct pt){3, 4};\n", "p->x * 10 + p->y"), 2253,
         "declare a variable of the type",
         pt + "struct pt v;\n" + mainWith("    v.x = 3;\n    v.y = 4;\n    p = &v;\n", "p->x * 10 + p->y"), 3 * 10 + 4},
        {"binary_constant", "int g;\n" + mainWith("    g = 0b00010000 | 0b1;\n", "g"), 2254, "'0x10' for '0b00010000'",
         "int g;\n" + mainWith("    g = 0x10 | 0x1;\n", "g"), 0x10 | 0x1},
        {"inline", "inline int twice(int x)\n{\n    return x + x;\n}\n" + mainWith("", "twice(21)"), 2255,
         "write the declaration without it", "int twice(int x)\n{\n    return x + x;\n}\n" + mainWith("", "twice(21)"),
         42},
        {"restrict",
         "char a, b;\nint copy(char *restrict to, char *from)\n{\n    *to = *from;\n    return 0;\n}\n" +
             mainWith("    b = 9;\n    copy(&a, &b);\n", "a"),
         2255, "write the declaration without it",
         "char a, b;\nint copy(char *to, char *from)\n{\n    *to = *from;\n    return 0;\n}\n" +
             mainWith("    b = 9;\n    copy(&a, &b);\n", "a"),
         9},
        {"attribute", "int y __attribute__((aligned(4)));\n" + mainWith("    y = -7;\n", "y"), 2255,
         "write the declaration without it", "int y;\n" + mainWith("    y = -7;\n", "y"), -7},
        {"uint8_t", "uint8_t b;\n" + mainWith("    b = 200;\n    b = b + 100;\n", "b"), 2256, "write 'unsigned char'",
         "unsigned char b;\n" + mainWith("    b = 200;\n    b = b + 100;\n", "b"), static_cast<uint8_t>(200 + 100)},
        {"int32_t", "int32_t t;\n" + mainWith("    t = 40000L * 3;\n", "t"), 2256, "write 'long'",
         "long t;\n" + mainWith("    t = 40000L * 3;\n", "t"), 40000 * 3},
        {"uint16_t_cast", "long w;\n" + mainWith("    w = (uint16_t)-1;\n", "w"), 2256, "write 'unsigned int'",
         "long w;\n" + mainWith("    w = (unsigned int)-1;\n", "w"), 0xFFFF},
        {"bool", "bool ready;\n" + mainWith("    ready = 1;\n", "ready + 1"), 2257, "write 'char'",
         "char ready;\n" + mainWith("    ready = 1;\n", "ready + 1"), 2},
        {"unnamed_member",
         "struct reg {\n    int kind;\n    union {\n        int i;\n        long l;\n    };\n};\nstruct reg r;\n" +
             mainWith("    r.kind = 1;\n", "r.kind * 10"),
         2258, "'} u;'",
         "struct reg {\n    int kind;\n    union {\n        int i;\n        long l;\n    } u;\n};\nstruct reg r;\n" +
             mainWith("    r.kind = 1;\n    r.u.i = 5;\n", "r.kind * 10 + r.u.i"),
         1 * 10 + 5},
        {"array_parameter_word",
         "int v[4];\nint sum(int a[static 4])\n{\n    return a[0] + a[1] + a[2] + a[3];\n}\n" +
             mainWith("    v[0] = 1;\n    v[1] = 2;\n    v[2] = 3;\n    v[3] = 4;\n", "sum(v)"),
         2260, "write the size alone",
         "int v[4];\nint sum(int a[4])\n{\n    return a[0] + a[1] + a[2] + a[3];\n}\n" +
             mainWith("    v[0] = 1;\n    v[1] = 2;\n    v[2] = 3;\n    v[3] = 4;\n", "sum(v)"),
         1 + 2 + 3 + 4},
        {"variable_length_array",
         "int f(int n)\n{\n    int buf[n];\n\n    buf[n - 1] = n;\n    return buf[n - 1];\n}\n" + mainWith("", "f(7)"), 2261,
         "write the largest size the program needs",
         "int f(int n)\n{\n    int buf[64];\n\n    buf[n - 1] = n;\n    return buf[n - 1];\n}\n" + mainWith("", "f(7)"),
         7},
        {"statement_expression", "int g;\n" + mainWith("    g = ({ int t; t = 3; t + 1; });\n", "g"), 2262,
         "write its statements before it",
         "int g;\nint t;\n" + mainWith("    t = 3;\n    g = t + 1;\n", "g"), 4},
        {"generic", "int g;\n" + mainWith("    g = _Generic(g, int: 1, default: 0);\n", "g"), 2263,
         "write the expression for the operand's type", "int g;\n" + mainWith("    g = 1;\n", "g"), 1},
        {"literals_on_two_lines", "char *s;\n" + mainWith("    s = \"ab\"\n        \"cd\";\n", "s[3]"), 3043,
         "join the literals on one line", "char *s;\n" + mainWith("    s = \"abcd\";\n", "s[3]"), 'd'},
        {"literals_on_three_lines", "char *s;\n" + mainWith("    s = \"ab\"\n        \"cd\"\n        \"ef\";\n", "s[5]"),
         3043, "end each line but the last with '\\'",
         "char *s;\n" + mainWith("    s = \"ab\"\\\n        \"cd\"\\\n        \"ef\";\n", "s[5]"), 'f'},
        {"wide_string", "char *s;\n" + mainWith("    s = L\"wide\";\n", "s[1]"), 2264, "write \"text\" for L\"text\"",
         "char *s;\n" + mainWith("    s = \"wide\";\n", "s[1]"), 'i'},
        {"file_parameter", "int put(FILE *f, int c)\n{\n    return c;\n}\n" + mainWith("", "put((void *)0, 7)"), 2223,
         "there are no files", "int put(int c)\n{\n    return c;\n}\n" + mainWith("", "put(7)"), 7},
        {"math_function", "float x;\n" + mainWith("    x = sqrt(16.0);\n", "(long)(x * 1000 + 0.5)"), 2266,
         "compute it in the program with float arithmetic",
         root + "float x;\n" + mainWith("    x = series(16.0);\n", "(long)(x * 1000 + 0.5)"), 4000},
        {"long_arguments",
         "#define SUM " + sum + "\nint h(int a, int b)\n{\n    return a + b;\n}\nint g;\n" +
             mainWith("    g = h(SUM, SUM);\n", "g"),
         2265, "assign a long argument to a variable first",
         "#define SUM " + sum + "\nint h(int a, int b)\n{\n    return a + b;\n}\nint g;\nint t;\n" +
             mainWith("    t = SUM;\n    g = h(t, t);\n", "g"),
         2 * ones},
        {"nested_calls", addOne + mainWith("    g = " + nestedCalls(19, "1") + ";\n", "g"), 610,
         "assign an inner call's value to a variable first",
         addOne + "int t;\n" + mainWith("    t = " + nestedCalls(9, "1") + ";\n    g = " + nestedCalls(10, "t") + ";\n", "g"),
         1 + 19},
    };
}

// One shard of the table for one CPU.
struct Case {
    int shard;
    int cpu;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the same namespace as Case.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << "shard " << c.shard << (c.cpu == kZ180Cpu ? " for the Z180" : " for the maker's CPU");
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    // GoogleTest accepts only letters, digits and underscores here and needs each name to be
    // unique. Any CPU other than the Z180 gets "_kx5", so a third CPU in cases() would produce
    // duplicate names until it has its own suffix.
    return "shard" + std::to_string(info.param.shard) + (info.param.cpu == kZ180Cpu ? "_z180" : "_kx5");
}

std::vector<Case> cases()
{
    // Four shards for two CPUs make eight cases, each a test of its own that can run or fail apart
    // from the others.
    std::vector<Case> all;
    for (int shard = 0; shard < kShards; ++shard)
        for (int cpu : {kMakerCpu, kZ180Cpu})
            all.push_back({shard, cpu});
    return all;
}

// The listed messages of a compile (its boxes left out).
std::vector<std::string> messagesOf(const std::vector<std::string>& lines)
{
    std::vector<std::string> messages;
    for (const std::string& line : lines)
        if (line.rfind("box:", 0) != 0)
            messages.push_back(line);
    return messages;
}

class RewrittenFormRunTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(RewrittenFormRunTest, TheProgramWrittenAsTheMessageSaysRunsWithCsResult)
{
    const std::vector<Rewrite> table = rewrites();
    for (size_t row = static_cast<size_t>(GetParam().shard); row < table.size(); row += kShards) {
        const Rewrite& form = table[row];
        // One test covers several rows, so the row's name has to be attached to each failure to
        // tell which form broke.
        SCOPED_TRACE(form.name);
        folder_.addFile("refused.c", form.refused);
        std::vector<std::string> lines;
        compileWithBios("refused.c", GetParam().cpu, true, lines);
        const std::vector<std::string> said = messagesOf(lines);
        std::string listed;
        for (const std::string& line : said)
            listed += line + "\n";
        // Exactly one message is required, which also makes said[0] below valid. A failed ASSERT
        // leaves the test body, so the later rows of this shard are not run, while the EXPECT
        // checks let the row go on.
        ASSERT_EQ(said.size(), 1u) << listed << form.refused;
        // The space before and the colon after make the whole number match: 610 is not found
        // inside 2610.
        const std::string number = " " + std::to_string(form.number) + ": ";
        EXPECT_NE(said[0].find(number), std::string::npos) << said[0];
        EXPECT_NE(said[0].find(form.says), std::string::npos) << said[0];

        folder_.addFile("rewritten.c", form.rewritten);
        // The list still holds the refused program's message, which must not be taken for output
        // of this compile.
        lines.clear();
        ASSERT_TRUE(compilesClean("rewritten.c", GetParam().cpu, true, lines)) << form.rewritten;
        // A new simulator for each row keeps a long left by an earlier program from passing as
        // this one's result.
        sim::Simulator simulator(simulatorCpu(GetParam().cpu));
        ASSERT_TRUE(runsToExit("rewritten.c", simulator, kRamStart, kRamEnd, kStepLimit));
        // The expected long is laid out low byte first: 210000 is 0x00033450 and becomes 50 34 03
        // 00. The value goes through uint32_t before the shift, so -7 gives F9 FF FF FF.
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(form.value) >> (8 * i)));
        EXPECT_EQ(countWrongResults(simulator, kResultArea, {{form.name, 0, bytes}}, "result"), 0) << form.rewritten;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, RewrittenFormRunTest, testing::ValuesIn(cases()), caseName);

}  // namespace
