// The control statements at compile time: their diagnostics, the limits of
// the case table, the loop contexts and the jump stacks, the code a statement
// leaves (or does not leave), the label trial's rollback and the one epilog.
#include "tests/compcore/frontend/statement_fixture.h"

#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/frontend/control_statements.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statements.h"
#include "compcore/frontend/switch_statement.h"
#include "compcore/input/line_sources.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compiler_options.h"

#include <algorithm>

namespace {

constexpr uint16_t kK = 0xB000;

class StatementCompileTest : public StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        uint16_t address = kK;
        for (const char* name : {"k", "r", "i", "s"}) {
            global(name, kTypeInt, address);
            address = static_cast<uint16_t>(address + 2);
        }
        useCpu(false);
        startCode();
    }
    // Compiles the body; answers its messages.
    Strings compiled(const Strings& body)
    {
        newFunction();
        clearMessages();
        startCode();
        compileBody(body);
        return messages();
    }
    uint16_t runWithK(const Strings& body, uint16_t k)
    {
        newFunction();
        return runBody(body, false, [k](sim::Simulator& s) {
            for (uint16_t a = kK; a < kK + 8; ++a)
                s.poke8(a, 0);
            pokeWord(s, kK, k);
        });
    }
    static int countOf(const Bytes& code, uint8_t byte) { return static_cast<int>(std::count(code.begin(), code.end(), byte)); }
    static std::string repeated(const std::string& text, int n)
    {
        std::string all;
        for (int i = 0; i < n; ++i)
            all += text;
        return all;
    }
};

TEST_F(StatementCompileTest, CaseAndDefaultDiagnostics)
{
    struct Case {
        Strings body;
        unsigned number;
    };
    const Case cases[] = {
        {{"{ case 1: ++r; }"}, 482},
        {{"{ switch (k) { default: ; default: ; } }"}, 2129},
        {{"{ default: ; }"}, 2129},
        {{"{ switch (k) { case 1: ; case 1: ; } }"}, 2101},
        {{"{ switch (k) { case 70000: ; } }"}, 483},
        {{"{ break; }"}, 495},
        {{"{ goto ; }"}, 484},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body[0]);
        EXPECT_EQ(compiled(c.body), Strings{text(c.number)});
    }
}

TEST_F(StatementCompileTest, ARepeatedCaseRecordsOneEntryAndAWideOneItsLow16Bits)
{
    gCaseTable[1].value = 0x7777;
    EXPECT_EQ(compiled({"{ switch (k) { case 1: r = 1; break; case 1: r = 2; } }"}), Strings{text(2101)});
    EXPECT_EQ(gCaseTable[0].value, 1);
    EXPECT_EQ(gCaseTable[1].value, 0x7777);
    compiled({"{ switch (k) { case 70000: r = 3; } }"});
    EXPECT_EQ(static_cast<uint16_t>(gCaseTable[0].value), 70000 & 0xFFFF);
}

TEST_F(StatementCompileTest, AnEmptySwitchHasNoDispatchAndALoneDefaultOnlyItsJump)
{
    compiled({"{ switch (k) { } }"});
    Strings all = lines();
    EXPECT_EQ(std::count(all.begin(), all.end(), "call _switch"), 0);
    EXPECT_EQ(runWithK({"{ r = 4; switch (k) { } return r; }"}, 1), 4);
    compiled({"{ switch (k) { default: ++r; } }"});
    all = lines();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& l) { return l.find("_switch") != std::string::npos; }), 0);
    EXPECT_EQ(runWithK({"{ switch (k) { default: r = 6; } return r; }"}, 9), 6);
}

TEST_F(StatementCompileTest, TheCaseTableGoesToTheRootConstantsOrInlineBehindALongJump)
{
    useCpu(true);
    directives({"#rconorg k 0 0x9000 0x100 apply"});
    struct Case {
        const char* origin;
        uint8_t separateSpaces;
        bool inlineTable;
    };
    // The last xmem origin with at most 4096 bytes left when the table is
    // placed sends it to the root constants, only with separate I&D.
    const Case cases[] = {
        {"#xcodorg x 0x10 0xE000 0x1000 apply", 1, false},
        {"#xcodorg y 0x20 0xE000 0x1040 apply", 1, true},
        {"#xcodorg z 0x30 0xE000 0x1000 apply", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        directives({c.origin});
        gSeparateInstData = c.separateSpaces;
        gCurrentCodeCache = gCacheSelection.xmemCode;
        newFunction();
        clearMessages();
        mark();
        compileBody({"{ switch (k) { case 1: ++r; } }"});
        const Strings all = lines();
        const bool longJump = std::any_of(all.begin(), all.end(), [](const std::string& l) { return l.rfind("ljp", 0) == 0; });
        EXPECT_EQ(longJump, c.inlineTable);
        EXPECT_EQ(messages(), Strings{});
    }
    gSeparateInstData = 0;
    // Root code: the table always goes to the root constants, with no jump
    // over it.
    gCurrentCodeCache = gCacheSelection.rootCode;
    compiled({"{ switch (k) { case 1: ++r; } }"});
    const Strings all = lines();
    EXPECT_FALSE(std::any_of(all.begin(), all.end(), [](const std::string& l) { return l.find("jp") != std::string::npos; }));
    EXPECT_EQ(messages(), Strings{});
}

// xmem code: the table lies inline behind the jump over it, its entries
// carry the page, and "_switch" continues in the window.
TEST_F(StatementCompileTest, ASwitchInXmemCodeRunsOnBothCpus)
{
    for (bool maker : {true, false}) {
        SCOPED_TRACE(maker ? "maker" : "Z180");
        // "_switch" maps the case's page with the CPU's own instruction: the
        // kit is assembled for the CPU that runs it.
        TearDown();
        kitForMaker_ = maker;
        SetUp();
        // The origin directives exist on the maker's CPU only, as in a BIOS.
        useCpu(true);
        directives({"#xcodorg x 0x10 0xE000 0x1000 apply"});
        useCpu(maker);
        gCurrentCodeCache = gCacheSelection.xmemCode;
        newFunction();
        clearMessages();
        mark();
        const uint16_t start = gCurrentCodeCache->current().offset;
        compileBody({"{ switch (k) { case 1: r = 10; break; case 2: r = 20; break; default: r = 30; }",
                     "  return r; }"});
        EXPECT_EQ(messages(), Strings{});
        for (const auto& [k, expected] : {std::pair{1, 10}, {2, 20}, {7, 30}}) {
            sim::Simulator s = emittedWithKit(maker, 0x10000u + start);
            // The Z180's common area 1 is the xmem window from 0xE000.
            if (!maker)
                s.regs().cbar = 0xE0;
            s.poke8(0x28, 0xC9);
            pokeWord(s, kK, static_cast<uint16_t>(k));
            const sim::SimStop stop = s.call(start, 0x10);
            EXPECT_EQ(stop.reason, sim::StopReason::Returned) << sim::stopReasonName(stop.reason) << " at " << std::hex << stop.pc;
            EXPECT_EQ(s.regs().hl(), expected) << k;
        }
    }
}

// 4096 cases make a table larger than the fixture's root code origin: the
// compile ends there, and the switch state is given back on the way out.
class CaseLimitTest : public StatementCompileTest {
protected:
    void compileEndingEarly(const Strings& body)
    {
        try {
            compiled(body);
        } catch (...) {
        }
        const Strings all = messages();
        EXPECT_EQ(std::count(all.begin(), all.end(), text(608)), 1);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0], text(608));
        EXPECT_EQ(gCaseTableUsed, 0);
        EXPECT_EQ(gSwitchDefault.offset, 0xFFFF);
    }
};

TEST_F(CaseLimitTest, TheCaseBeyondTheLimitIsNotRecorded)
{
    Strings body = {"{ switch (k) {"};
    for (int i = 0; i <= kCaseTableSize; ++i)
        body.push_back("case " + std::to_string(i) + ":");
    body.push_back("; } }");
    compileEndingEarly(body);
}

// A nested switch may not take entries beyond the table's end either.
TEST_F(CaseLimitTest, NestedSwitchesDoNotPassTheTableEnd)
{
    Strings nested = {"{ switch (k) {"};
    for (int i = 0; i < kCaseTableSize - 1; ++i)
        nested.push_back("case " + std::to_string(i) + ":");
    nested.push_back("switch (k) { case 1: ; case 2: ; } } }");
    compileEndingEarly(nested);
}

TEST_F(StatementCompileTest, NestingLimitsReportOnceAndUnwindCleanly)
{
    // The 20th construct is not pushed and pops nothing of its enclosers.
    EXPECT_EQ(compiled({"{ " + repeated("while (k) ", 20) + "break; while (k) break; }"}), Strings{text(612)});
    // 257 pending breaks in one loop.
    EXPECT_EQ(compiled({"{ while (k) { " + repeated("break; ", 257) + "} }"}), Strings{text(609)});
    // continue in a lone switch compiles to nothing.
    EXPECT_EQ(compiled({"{ switch (k) { case 1: continue; } }"}), Strings{});
    EXPECT_EQ(compiled({"{ break; }"}), Strings{text(495)});
}

TEST_F(StatementCompileTest, AForWithoutClausesIsTheBodyAndAJumpBack)
{
    compiled({"{ for (;;) ++s; }"});
    const Bytes code = StatementCompileTest::code();
    // ld hl, (s); inc hl; ld (s), hl; jp BODY; then the implicit return.
    ASSERT_GE(code.size(), 10u);
    EXPECT_EQ((Bytes{code[7], code[8], code[9]}), (Bytes{0xC3, 0x00, 0x40}));
    EXPECT_EQ(countOf(code, 0xCA), 0);
}

TEST_F(StatementCompileTest, TheIncrementIsEmittedOnceAfterTheBody)
{
    compiled({"{ for (i = 5; i; --i) s = s + 7; }"});
    // The increment's text is compiled twice: first only measured (before
    // the body), then after the body, where its one "dec hl" lands.
    const Strings all = lines();
    EXPECT_EQ(std::count(all.begin(), all.end(), "dec hl"), 2);
    const Bytes code = StatementCompileTest::code();
    EXPECT_EQ(countOf(code, 0x2B), 1);
}

TEST_F(StatementCompileTest, AnErrorInAForClauseIsReportedOnce)
{
    EXPECT_EQ(compiled({"{ for (i = 5; q; ++i) ++s; }"}), Strings{"Undeclared identifier q."});
    const Strings alone = compiled({"{ ++q; }"});
    EXPECT_EQ(compiled({"{ for (i = 5; i; ++q) ++s; }"}), alone);
}

TEST_F(StatementCompileTest, ClausesOnTheNextLineAreFoundAgainAfterTheBody)
{
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        newFunction();
        clearMessages();
        startCode();
        std::string text;
        for (const char* line : {"{ s = 0;", "  for (i = 5;", "       i;", "       --i)", "    ++s;", "  return s;", "}"})
            text += std::string(line) + end;
        compileBodyFromFile(text);
        EXPECT_EQ(messages(), Strings{});
        const sim::Simulator s = callEmitted(false, [](sim::Simulator& sim) { sim.poke8(0x28, 0xC9); });
        EXPECT_EQ(s.regs().hl(), 5);
    }
}

TEST_F(StatementCompileTest, AForInTheWatchScopeEndsTheCompile)
{
    gWatchScopeOnly = 1;
    bool ended = false;
    try {
        compiled({"{ for (;;) ++s; }"});
    } catch (...) {
        ended = true;
    }
    gWatchScopeOnly = 0;
    EXPECT_TRUE(ended);
    const Strings all = messages();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NE(all[0].find(text(663)), std::string::npos);
}

TEST_F(StatementCompileTest, ALabelTrialLeavesCursorAndCodeAsTheyWere)
{
    for (const char* text : {"a ? b : c;", "x = 1;", "x == 1;", "(y): 1;"}) {
        SCOPED_TRACE(text);
        setText(text);
        const ADDR24 before = currentCodeAddress();
        EXPECT_EQ(compileLabelStatement(), 0);
        EXPECT_EQ(rest(), text);
        EXPECT_EQ(addr24Value(currentCodeAddress()), addr24Value(before));
    }
    // A name that ends its line: the next line is read and given back.
    setBlockLines({"x", "= 1;"});
    setText("name");
    EXPECT_EQ(compileLabelStatement(), 0);
    EXPECT_EQ(rest(), "name");
    skipBlanks();
    EXPECT_EQ(rest(), "name");
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(StatementCompileTest, ALabelAfterAStepMarkSitsOnItsRst)
{
    withStep(true);
    newFunction();
    clearMessages();
    startCode();
    const ADDR24 start = compileBody({"{ ++s;", "  ;", "there: ++s; goto there; }"});
    // The goto's "jp" lands on a mark's rst 0x28 (0xEF).
    const Bytes body = code();
    int jumps = 0;
    for (size_t i = 0; i + 2 < body.size(); ++i) {
        if (body[i] != 0xC3)
            continue;
        const size_t target = static_cast<size_t>(body[i + 1] | body[i + 2] << 8) - start.offset;
        ASSERT_LT(target, body.size());
        EXPECT_EQ(body[target], 0xEF);
        ++jumps;
    }
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(messages(), Strings{});
}

// Labels are a name space of their own: a label named like a variable
// leaves the variable as it is.
TEST_F(StatementCompileTest, LabelsDefinedTwiceAreReportedAndVariablesKeepTheirNames)
{
    newFunction();
    frameVariable("v", kTypeInt, 4);
    clearMessages();
    compileBody({"{ v: ++s; goto v; }"});
    EXPECT_EQ(messages(), Strings{});
    const symbol* v = lookupSymbol("v", 0, gLocalSymbols);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->typeCode, kTypeInt);
    EXPECT_EQ(v->value, 4);
    EXPECT_EQ(compiled({"{ a: ; a: ; }"}), Strings{"'a' is defined twice."});
    // A label used and never defined is reported, by its name, when the
    // function ends.
    EXPECT_EQ(compiled({"{ goto nowhere; }"}), Strings{"Local label nowhere is not defined."});
}

TEST_F(StatementCompileTest, LaterReturnsJumpToTheFirstEpilog)
{
    compiled({"{ switch (k) { case 1: return 1; } return 2; }"});
    EXPECT_EQ(countOf(code(), 0xC9), 1);
    compiled({"{ ++s; }"});
    EXPECT_EQ(code().back(), 0xC9);
}

TEST_F(StatementCompileTest, ReturnChecksTheValueAgainstTheResult)
{
    struct Case {
        int16_t type;
        uint32_t modifier;
        const char* body;
        Strings expected;
    };
    const Case cases[] = {
        {kTypeInt, 0, "{ return; }", {text(3007)}},
        {kTypeVoid, kLevelPointer, "{ return; }", {text(3007)}},
        {kTypeVoid, 0, "{ return; }", {}},
        {kTypeVoid, 0, "{ return 1; }", {text(3006)}},
        {kTypeInt, 0, "{ return 1; }", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        gFunctionReturnType = c.type;
        gFunctionReturnModifier = c.modifier;
        EXPECT_EQ(compiled({c.body}), c.expected);
    }
    gFunctionReturnType = kTypeInt;
    gFunctionReturnModifier = 0;
    gInEverytimeBlock = 1;
    EXPECT_EQ(compiled({"{ return 1; }"}), Strings{text(2043)});
    gInEverytimeBlock = 0;
}

}  // namespace
