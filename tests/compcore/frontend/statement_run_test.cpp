// The control statements run on the simulator, on both CPUs: switch, the
// loops, break and continue, goto and return give what the C means.
#include "tests/compcore/frontend/statement_fixture.h"

#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statements.h"

namespace {

constexpr uint16_t kK = 0xB000;
constexpr uint16_t kR = 0xB002;

// Runs each test once per CPU; a true parameter means the maker's. kitForMaker_ stays false here,
// so the parameter changes the CPU of the compiled body, while the kit is assembled for the Z180
// both times.
class StatementRunTest : public StatementTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        // Lays the ints side by side, two bytes each: k at 0xB000, r at 0xB002, i at 0xB004, j at
        // 0xB006 and s at 0xB008.
        for (const char* name : {"k", "r", "i", "j", "s"})
            global(name, kTypeInt, static_cast<uint16_t>(kK + 2 * variables_++));
    }
    bool maker() const { return GetParam(); }
    // Compiles the body as a new function and answers its HL. newFunction comes first because one
    // test compiles several bodies, and the same label, such as "out" in the loop test, may come
    // up again.
    uint16_t runWithK(const Strings& body, uint16_t k)
    {
        newFunction();
        return runBody(body, maker(), [k](sim::Simulator& s) {
            // Clears the ten bytes of the five ints. k is stored afterwards because it lies inside
            // the cleared range. A sixth variable would need a larger bound.
            for (uint16_t a = kK; a < kK + 10; ++a)
                s.poke8(a, 0);
            pokeWord(s, kK, k);
        });
    }
    int variables_ = 0;
};

TEST_P(StatementRunTest, SwitchTakesTheMatchingCaseOrTheDefault)
{
    const Strings body = {"{", "  switch (k) { case 1: r = 10; break; case 2: r = 20; break; default: r = 30; }",
                          "  return r;", "}"};
    // 7 and 0xFFFF match no case, so both must reach the default.
    for (const auto& [k, expected] : {std::pair{1, 10}, {2, 20}, {7, 30}, {0xFFFF, 30}}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(runWithK(body, static_cast<uint16_t>(k)), expected);
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(StatementRunTest, CasesFallThroughAndNestedSwitchesKeepTheirEntries)
{
    // With k = 1 the outer case 1 makes r 1, control falls into case 2, the inner case 1 makes it
    // 2, and the increment after the inner switch makes it 3. With k = 2 the inner switch adds 2
    // and its break leaves only that switch, so the last increment gives 3 again. 4 matches
    // nothing and there is no default, so r stays 0.
    const Strings body = {"{ r = 0;",
                          "  switch (k) {",
                          "  case 1: ++r;",
                          "  case 2: switch (k) { case 2: ++r; ++r; break; case 1: ++r; }",
                          "          ++r; break;",
                          "  case 3: r = 9;",
                          "  }",
                          "  return r; }"};
    EXPECT_EQ(runWithK(body, 1), 3);
    EXPECT_EQ(runWithK(body, 2), 3);
    EXPECT_EQ(runWithK(body, 3), 9);
    EXPECT_EQ(runWithK(body, 4), 0);
    EXPECT_EQ(messages(), Strings{});
}

// The sum 0 + 1 + 2 + 3 + 4 counted one by one (the pairs k < i < 5).
TEST_P(StatementRunTest, LoopsGiveTheCResult)
{
    // The inner loops count 4, 3, 2, 1 and 0 times, which makes 10. The third body starts its
    // inner loop at i but decrements before testing, so i = 5 also counts 4. The last one has no
    // loop condition and leaves by goto once i is 0.
    const std::vector<Strings> bodies = {
        {"{ i = 5; s = 0;", "  while (i) { --i; j = i; while (j) { --j; ++s; } }", "  return s; }"},
        {"{ i = 5; s = 0;", "  do { --i; j = i; while (j) { --j; ++s; } } while (i);", "  return s; }"},
        {"{ s = 0;", "  for (i = 5; i; --i) { for (j = i; --j; ) ++s; }", "  return s; }"},
        {"{ s = 0; i = 5;", "  for (;;) { --i; j = i; while (j) { --j; ++s; } while (!i) goto out; }",
         "  out: return s; }"},
    };
    // Step code carries rst 0x28 marks, which return at once through the 0xC9 that runBody stores
    // there, so the results must not change.
    for (bool step : {false, true}) {
        withStep(step);
        for (const Strings& body : bodies) {
            SCOPED_TRACE(body[1] + (step ? " (step)" : ""));
            EXPECT_EQ(runWithK(body, 0), 10);
        }
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(StatementRunTest, BreakLeavesTheInnermostLoopAndContinueSkipsSwitches)
{
    // break inside a for inside a switch leaves the for only.
    const Strings breakBody = {"{ r = 0; switch (k) { case 1: for (i = 3; i; --i) { ++r; break; } ++r; ++r; }",
                               "  return r; }"};
    // The for adds 1 before its break and the two increments behind it add 2. A break that left
    // the switch would give 1.
    EXPECT_EQ(runWithK(breakBody, 1), 3);
    // continue inside a switch inside a loop goes on with the loop.
    const Strings continueBody = {"{ r = 0; i = 4;", "  while (i) { --i; switch (k) { case 1: continue; } ++r; }",
                                  "  return r; }"};
    // With k = 1 all four passes skip the increment; with k = 2 no case matches and all four
    // count.
    EXPECT_EQ(runWithK(continueBody, 1), 0);
    EXPECT_EQ(runWithK(continueBody, 2), 4);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(StatementRunTest, GotoReachesLabelsBeforeAndAfterIt)
{
    // "check" is used before it is defined and "again" after. Entering at check with i = 3, the
    // code at again runs three times.
    const Strings body = {"{ r = 0; i = 3;", "  goto check;", "again: ++r; --i;", "check: while (i) goto again;",
                          "  return r; }"};
    EXPECT_EQ(runWithK(body, 0), 3);
    EXPECT_EQ(messages(), Strings{});
}

// A label and the statement after it are one statement: as the whole body
// of a switch, a loop, an if or an else the statement runs inside it.
TEST_P(StatementRunTest, ALabelledStatementIsTheWholeBody)
{
    struct Case {
        const char* body;
        uint16_t k;
        uint16_t expected;
    };
    // In the first row k = 2 matches no case, so r stays 0 only if the assignment is part of the
    // switch. The last row jumps into the loop body, past the initialisation and the first test:
    // passes with i = 0, 1, 2 and 3 add 10 each, giving 40.
    const Case cases[] = {
        {"{ r = 0; switch (k) case 1: r = 7; return r; }", 2, 0},
        {"{ r = 0; switch (k) case 1: r = 7; return r; }", 1, 7},
        {"{ r = 0; switch (k) default: r = 7; return r; }", 2, 7},
        {"{ r = 0; switch (k) case 1: case 2: r = 7; return r; }", 2, 7},
        {"{ r = 0; for (i = 0; i < 3; i++) again: r++; return r; }", 0, 3},
        {"{ r = 0; i = 3; while (i--) a: b: r += 2; return r; }", 0, 6},
        {"{ r = 0; i = 3; do step: r++; while (--i); return r; }", 0, 3},
        {"{ r = 0; if (k) skip: r = 5; return r; }", 0, 0},
        {"{ r = 0; if (k) skip: r = 5; return r; }", 1, 5},
        {"{ r = 0; if (k) r = 1; else other: r = 9; return r; }", 1, 1},
        {"{ r = 0; if (k) r = 1; else other: r = 9; return r; }", 0, 9},
        {"{ r = 1; if (k) back: return 4; return r; }", 1, 4},
        {"{ r = 0; if (k) m: { r = 3; } return r; }", 0, 0},
        {"{ r = 0; i = 0; goto in; for (; i < 4; i++) in: r += 10; return r; }", 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.body << " k=" << c.k);
        EXPECT_EQ(runWithK({c.body}, c.k), c.expected);
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(StatementRunTest, EveryReturnLeavesThroughTheOneEpilog)
{
    // Two returns leave from inside the switch; 3 matches no case and goes on to the return behind
    // it.
    const Strings body = {"{ switch (k) { case 1: return 11; case 2: return 22; }", "  return 33; }"};
    EXPECT_EQ(runWithK(body, 1), 11);
    EXPECT_EQ(runWithK(body, 2), 22);
    EXPECT_EQ(runWithK(body, 3), 33);
    EXPECT_EQ(messages(), Strings{});
}

// A char function's value leaves with H = 0: callers widen it from HL as
// it stands.
TEST_P(StatementRunTest, ACharFunctionReturnsItsLowByteOnly)
{
    // Set before compiling, as compileBody does not touch the return type, and put back
    // afterwards. 44 + 256 is 300, or 0x012C; only the low byte 0x2C may remain in HL, which is
    // 44.
    gFunctionReturnType = kTypeChar;
    const uint16_t value = runWithK({"{ return k + 256; }"}, 44);
    gFunctionReturnType = kTypeInt;
    EXPECT_EQ(value, 44);
    EXPECT_EQ(messages(), Strings{});
}

// Bool() supplies false and true, and the generator turns them into test name suffixes, so a
// failure shows its CPU.
INSTANTIATE_TEST_SUITE_P(BothCpus, StatementRunTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Maker" : "Z180"; });

}  // namespace
