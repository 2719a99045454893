// The statement dispatcher in whole compiles: what reaches the expression and
// statement compilers, if/else run on the simulator, statement marks,
// inline assembly in functions, and every prefix of a function corpus.
#include "tests/compcore/frontend/function_fixture.h"

#include "compcore/frontend/costatement.h"
#include "compcore/tables/cc_stab.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Stand-ins for the frame routines of debug functions (only their code is read).
constexpr char kFrameRoutines[] = "#asm\nsspixffn_::\nsspixfn_::\nsspixff_::\nsspixf_::\nrspixffn_::\n"
                                  "rspixfn_::\nrspixff_::\nrspixf_::\n    ret\n#endasm\n";

class StatementTest : public FunctionTest {
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
    }

    // The code of the function: the bytes from its address to the image's
    // end of root code (enough for a search).
    Bytes codeOf(const char* name, int count = 64)
    {
        const symbol* entry = global(name);
        return entry ? bytesAt(entry->address, count) : Bytes{};
    }

    static bool contains(const Bytes& code, const Bytes& run)
    {
        return std::search(code.begin(), code.end(), run.begin(), run.end()) != code.end();
    }
};

TEST_F(StatementTest, WordsThatOnlyBeginWithAKeywordStartExpressionStatements)
{
    // "ifx", "while2" and "do_it" are names, not the keywords they begin with.
    ASSERT_EQ(compileProgram("int ifx;\nint while2;\nint r;\nnodebug int do_it() { return 4; }\n"
                             "nodebug main()\n{\n    ifx = 1;\n    while2++;\n    while2++;\n    r = do_it();\n"
                             "    ;\n#asm\n    ld hl,(ifx)\n    ld b,l\n    ld hl,(while2)\n    ld a,(r)\n"
                             "    add a,l\n    ld c,a\n#endasm\n}\n") &
                  2,
              0)
        << joined();
    EXPECT_EQ(runImage(), 0x0106u);
    // Outside a cofunction "everytime" is no clause but a name like any other.
    compileProgram("nodebug main()\n{\n    everytime;\n}\n");
    EXPECT_TRUE(listedNumber(493)) << joined();
}

TEST_F(StatementTest, EachKeywordReachesItsCompiler)
{
    // Each control statement runs as C says: r = 1 + 2 + 4 + 8 + 16 + 32.
    const char* const text =
        "#use RTMEM.LIB\nint r;\nint k;\nnodebug main()\n{\n    k = 0;\n    while (k < 1) { r = r + 1; k++; }\n"
        "    for (k = 0; k < 2; k++) if (k) r = r + 2;\n    do r = r + 4; while (0);\n"
        "    switch (k) { case 2: r = r + 8; break; default: r = 99; }\n    goto l;\n    r = 99;\n"
        "l:  for (;;) { r = r + 16; break; }\n    while (k < 3) { k++; continue; r = 99; }\n"
        "    if (k == 3) r = r + 32;\n#asm\n    ld bc,(r)\n#endasm\n    return;\n}\n";
    ASSERT_EQ(compileProgram(text) & 2, 0) << joined();
    EXPECT_EQ(runImage(), 63u);
    // costate and waitfor reach their compiler: the task waits at the
    // waitfor until x is set, then finishes (1 + 10) and, called again,
    // runs once more from its start (+ 1 + 10).
    ASSERT_EQ(compileProgram("int x;\nint r;\nnodebug void task()\n{\n    costate { r = r + 1; waitfor (x); "
                             "r = r + 10; }\n}\nnodebug main()\n{\n    task();\n    task();\n    x = 1;\n"
                             "    task();\n    task();\n#asm\n    ld bc,(r)\n#endasm\n}\n") &
                  2,
              0)
        << joined();
    EXPECT_EQ(runImage(), 22u);

    // interrupt_vector reaches the origin code, which names the missing vector.
    compileProgram("nodebug main()\n{\n    interrupt_vector novec isr;\n}\n");
    const Strings listed = messages();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [](const std::string& m) { return m.find("Vector novec undefined") != std::string::npos; }))
        << joined();
}

TEST_F(StatementTest, MembersOfFileLevelTagsAreFoundThroughDotAndArrow)
{
    ASSERT_EQ(compileProgram("struct R { int a, b; };\nstruct R g;\nnodebug main()\n{\n    struct R *r;\n"
                             "    r = &g;\n    r->b = 5;\n    g.a = r->b - 2;\n#asm\n    ld hl,(g)\n    ld b,l\n"
                             "    ld hl,(g+2)\n    ld c,l\n#endasm\n}\n") &
                  2,
              0)
        << joined();
    EXPECT_EQ(runImage(), 0x0305u);
}

// f(c): 1 when c is non-zero, else 2; the flags come from c itself.
constexpr char kIfElse[] = "nodebug int f(int c)\n{\n#asm\n    ld hl,@SP+c\n    add hl,sp\n    ld a,(hl)\n"
                           "    or a\n#endasm\n    if (c) {\n#asm\n    ld hl,1\n#endasm\n    } else {\n#asm\n"
                           "    ld hl,2\n#endasm\n    }\n}\n";
constexpr char kCallTwice[] = "nodebug main()\n{\n#asm\n    ld hl,0\n    push hl\n    call f\n    pop de\n"
                              "    push hl\n    ld hl,3\n    push hl\n    call f\n    pop de\n    pop de\n"
                              "    ld b,e\n    ld c,l\n#endasm\n}\n";

TEST_F(StatementTest, IfElseTakesOneBranchAndJoinsAfterTheElse)
{
    ASSERT_EQ(compileProgram(std::string(kIfElse) + kCallTwice) & 2, 0) << joined();
    EXPECT_EQ(runImage(), 0x0201u);
}

TEST_F(StatementTest, AThenBranchThatReturnsJumpsNowhere)
{
    ASSERT_EQ(compileProgram("nodebug int f(int c)\n{\n    if (c) return; else {\n#asm\n    ld hl,2\n#endasm\n"
                             "    }\n}\nnodebug main() { }\n") & 2,
              0)
        << joined();
    // The then-branch's epilog is followed directly by the else-branch.
    EXPECT_TRUE(contains(codeOf("f"), {0xC9, 0x21, 0x02, 0x00}));
}

TEST_F(StatementTest, StepFunctionsMarkEveryStatementAndLabel)
{
    ASSERT_EQ(compileProgram(std::string(kFrameRoutines) + "#use RTMEM.LIB\nint x;\nint f()\n{\n    ;\n    ;\n    switch (x) { case 1: case 2: ; }\n}\nnodebug main() { }\n") & 2, 0)
        << joined();
    const Bytes code = codeOf("f", 96);
    // Two empty statements: a "nop" keeps their marks apart.
    EXPECT_TRUE(contains(code, {0xEF, 0x00, 0xEF}));
    // Each case label gets its mark and a "nop".
    EXPECT_TRUE(contains(code, {0xEF, 0x00, 0xEF, 0x00, 0xEF}));
}

TEST_F(StatementTest, InlineAssemblyInAFunction)
{
    ASSERT_EQ(compileProgram("int x;\nnodebug int f()\n{\n    asm ld hl,9\n}\n"
                             "nodebug main()\n{\n#asm debug\n    call f\n    ld b,h\n    ld c,l\n"
                             "    c x = 1;\n#endasm\n}\n") & 2,
              0)
        << joined();
    EXPECT_EQ(runImage(), 9u);

    for (const char* line : {"#asm xyz", "#asm ?"}) {
        SCOPED_TRACE(line);
        compileProgram(std::string("nodebug main()\n{\n") + line + "\n    nop\n#endasm\n}\n");
        EXPECT_TRUE(listedNumber(524)) << joined();
    }
}

TEST_F(StatementTest, EveryPrefixOfAFunctionCorpusCompilesToAnEnd)
{
    const std::string corpus =
        "int g(int a, long b);\n"
        "nodebug xmem int g(int a, long b)\n{\n    int x;\n    if (a) { x = 1; } else return;\n"
        "#asm\n    ld hl,@SP+a\n#endasm\n}\n"
        "nodebug cofunc int h[2](int a)\n{\n    everytime { a; }\n    abandon { }\n    return;\n}\n"
        "nodebug main()\n{\n    #GLOBAL_INIT { ; }\n    segchain c { ; }\n    while (1) { g(1, 2); }\n}\n";
    for (size_t cut = 0; cut <= corpus.size(); cut += 7) {
        SCOPED_TRACE(corpus.substr(0, cut));
        compileProgram(corpus.substr(0, cut));
    }
    ASSERT_EQ(compileProgram("nodebug main() { }\n") & 2, 0) << joined();
}

}  // namespace
