// Bracket and block matching: pairs, stray closers, mismatches, open blocks.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/base/exceptions.h"

#include <cstdio>

namespace {

using BlockMatchingTest = InputTest;

struct Fed {
    int type;   // a block type, or a bracket character when above 11
    int line;
    int column;
};

// argument and openerLine count only for message 562; the other rows leave them empty and zero.
struct Expected {
    unsigned number;
    int line;
    int column;
    std::string argument;   // the closer text of message 562
    int openerLine;
};

std::string textOf(const Expected& e)
{
    const std::string format = loadResourceString(e.number);
    char buffer[512];
    // Only 562 has placeholders, for the closer's text and the line of the opener it met. The
    // other messages are compared as they stand in the resources.
    if (e.number == 562)
        std::snprintf(buffer, sizeof buffer, format.c_str(), e.argument.c_str(), e.openerLine);
    else
        return format;
    return buffer;
}

TEST_F(BlockMatchingTest, ReportsAtTheStrayCharacter)
{
    struct Case {
        const char* name;
        std::vector<Fed> fed;
        bool reportOpen;
        std::vector<Expected> expected;
        size_t left;
    };
    const Case cases[] = {
        {"pair", {{'(', 1, 1}, {')', 1, 2}}, true, {}, 0},
        {"nested", {{'{', 1, 1}, {'[', 2, 1}, {'(', 2, 2}, {')', 2, 3}, {']', 2, 4}, {'}', 3, 1}}, true, {}, 0},
        {"lone closer", {{')', 3, 5}}, false, {{2086, 3, 5, "", 0}}, 0},
        {"mismatch", {{'(', 1, 2}, {']', 4, 7}}, false, {{562, 4, 7, "]", 1}}, 0},
        {"mismatch once", {{'{', 1, 1}, {'(', 2, 2}, {']', 4, 7}, {'}', 5, 1}}, false, {{562, 4, 7, "]", 2}}, 0},
        {"asm closer", {{'(', 6, 1}, {kAsmClose, 7, 1}}, false, {{562, 7, 1, "#endasm", 6}}, 0},
        {"comment closer", {{kCommentClose, 2, 2}}, false, {{2094, 2, 2, "", 0}}, 0},
        {"closers", {{'}', 1, 1}, {']', 1, 2}, {kAsmClose, 1, 3}}, false,
         {{2088, 1, 1, "", 0}, {2089, 1, 2, "", 0}, {2095, 1, 3, "", 0}}, 0},
        {"open at the end", {{'{', 1, 1}, {'(', 1, 5}}, true, {{2085, 1, 5, "", 0}, {2087, 1, 1, "", 0}}, 0},
        {"open kept", {{'{', 1, 1}, {'(', 1, 5}}, false, {}, 2},
        {"open blocks", {{'[', 1, 1}, {kCommentOpen, 1, 3}, {kAsmOpen, 1, 9}}, true,
         {{2091, 1, 9, "", 0}, {464, 1, 3, "", 0}, {2090, 1, 1, "", 0}}, 0},
        {"other characters", {{'x', 1, 1}, {'<', 1, 2}}, true, {}, 0},
    };
    for (const Case& c : cases) {
        // Every case needs an empty stack and list. The framework has already run SetUp once and
        // will run TearDown once more after the loop, so the pair must bear repeated calls.
        SetUp();
        for (const Fed& fed : c.fed) {
            // Block types end at kAsmClose and the characters fed here all have higher codes, so
            // one number is enough to choose the function.
            if (fed.type > kAsmClose)
                trackBracket(static_cast<char>(fed.type), fed.line, fed.column);
            else
                trackBlock(fed.type, fed.line, fed.column);
        }
        if (c.reportOpen)
            reportOpenBlocks();
        const auto entries = listed();
        // Has to be an ASSERT: the loop below uses the same index for both lists.
        ASSERT_EQ(entries.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].kind, kErrorKind) << c.name;
            EXPECT_EQ(entries[i].line, c.expected[i].line) << c.name << " " << i;
            EXPECT_EQ(entries[i].column, c.expected[i].column) << c.name << " " << i;
            EXPECT_EQ(messageOf(entries[i]), textOf(c.expected[i])) << c.name << " " << i;
        }
        EXPECT_EQ(gBlockStack.size(), c.left) << c.name;
        EXPECT_EQ(gForceErrors, 0u) << c.name;
        TearDown();
    }
}

TEST_F(BlockMatchingTest, AWatchCompileReportsTheCloserItself)
{
    // In this mode the mismatch throws xWatch with 2089, the text for a stray ], in place of 562
    // with its opener.
    gWatchCompileMode = 1;
    trackBracket('(', 1, 2);
    try {
        trackBracket(']', 4, 7);
        FAIL() << "no exception";
    } catch (const xWatch& watch) {
        EXPECT_NE(std::string(watch.text()).find(text(2089)), std::string::npos);
    }
    // The opener is gone and the flag is back at zero even though the report left by an exception,
    // so nothing carries over into the next compile.
    EXPECT_TRUE(gBlockStack.empty());
    EXPECT_EQ(gForceErrors, 0u);
}

TEST_F(BlockMatchingTest, SuspendedMatchingLeavesTheStackAlone)
{
    trackBracket('{', 1, 1);
    gSuspendBracketCheck = 1;
    // While the flag is set, openers are not pushed and closers neither pop nor report, for
    // brackets and blocks alike. The { from before must still be there afterwards.
    trackBracket('(', 1, 2);
    trackBracket(']', 1, 3);
    trackBlock(kAsmClose, 1, 4);
    gSuspendBracketCheck = 0;
    ASSERT_EQ(gBlockStack.size(), 1u);
    EXPECT_EQ(gBlockStack[0].type, kBraceOpen);
    EXPECT_TRUE(listed().empty());
}

TEST_F(BlockMatchingTest, ReportsAreListedPastTheEntryStop)
{
    // Fills the list exactly to its stop, so the bracket report is the first one past it and must
    // still be counted.
    for (int i = 0; i < kErrorListStop; ++i)
        reportError(1, 1, "filler");
    trackBracket(')', 9, 9);
    EXPECT_EQ(gErrorState.count, kErrorListStop + 1);
    EXPECT_EQ(gForceErrors, 0u);
}

TEST_F(BlockMatchingTest, BlockTypes)
{
    // Openers are the even types 2 to 10 and closers the odd ones 3 to 11. The loop also covers 0,
    // 1, 12 and 13, which are neither.
    for (int type = 0; type < 14; ++type) {
        EXPECT_EQ(isOpeningBlock(type), type >= 2 && type <= 10 && type % 2 == 0) << type;
        EXPECT_EQ(isClosingBlock(type), type >= 3 && type <= 11 && type % 2 == 1) << type;
    }
    // With an empty stack there is nothing to close, so the answer is false.
    EXPECT_FALSE(closesTopBlock(kParenClose));
    trackBlock(kParenOpen, 1, 1);
    EXPECT_TRUE(closesTopBlock(kParenClose));
    EXPECT_FALSE(closesTopBlock(kSquareClose));

    // A type that is neither changes nothing; reporting one names the cursor.
    trackBlock(12, 1, 1);
    EXPECT_EQ(gBlockStack.size(), 1u);
    reportUnmatchedBlock({0, 5, 5, 12});
    EXPECT_EQ(messages(), std::vector<std::string>{text(2092)});
}

TEST_F(BlockMatchingTest, CharactersReadAtTheCursorAreMatchedWithTheirPositions)
{
    setLines({"f(a /* x", "*/ ]"});
    // The body is empty because reading a character also does the matching; 0 marks the end of the
    // text.
    while (nextSourceChar() != 0) {
    }
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].line, 2);
    EXPECT_EQ(entries[0].column, 4);
    EXPECT_EQ(messageOf(entries[0]), textOf({562, 2, 4, "]", 1}));
    EXPECT_TRUE(gBlockStack.empty());
}

}  // namespace
