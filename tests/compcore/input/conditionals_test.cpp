// Conditional compilation: which lines pass, and the messages of broken groups.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/cc_stab.h"

#include <cstdio>

namespace {

using ConditionalsTest = InputTest;

TEST_F(ConditionalsTest, LinesThatPass)
{
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> passed;
        std::vector<unsigned> messages;
    };
    const Case cases[] = {
        {{"#if 1", "A", "#elif 1", "#if 1", "#endif", "#else", "B", "#endif"}, {"A"}, {}},
        {{"#if 0x10000", "X", "#endif", "Y"}, {"X", "Y"}, {}},
        {{"#if 0x10001", "X", "#endif"}, {"X"}, {}},
        {{"#define RAM_SIZE 0x10000L", "#if RAM_SIZE", "A", "#else", "B", "#endif"}, {"A"}, {}},
        {{"#if 0", "#elif 0x20000L", "A", "#else", "B", "#endif"}, {"A"}, {}},
        {{"#if(0)", "X", "#endif", "Y"}, {"Y"}, {}},
        {{"#ifndef", "A", "#else", "B", "#endif"}, {"A"}, {573}},
        {{"#ifdef", "A", "#else", "B", "#endif"}, {"B"}, {573}},
        {{"#ifdef Y", "A", "#endif", "#ifndef Y", "B", "#endif"}, {"B"}, {}},
        {{"#define X 1", "#ifdef X", "A", "#else", "B", "#endif"}, {"A"}, {}},
        {{"#else", "A"}, {"A"}, {430}},
        {{"#elif 1", "A", "#endif", "B"}, {"A", "B"}, {430, 430}},
        {{"#if 0", "A", "#elif 0", "B", "#elif 1", "C", "#elif 1", "D", "#else", "E", "#endif"}, {"C"}, {}},
        {{"#if 0", "#if 1", "A", "#else", "B", "#endif", "#elif 1", "C", "#endif"}, {"C"}, {}},
        {{"#if 1", "#if 0", "A", "#else", "B", "#endif", "#else", "C", "#endif"}, {"B"}, {}},
        {{"#if 0", "#ifdef", "#else", "#elif X", "#endif", "#endif", "Z"}, {"Z"}, {}},
        // Text left after the expression makes the condition false.
        {{"#if 1 2", "A", "#endif", "B"}, {"B"}, {427}},
        {{"#if 0", "#elif 1 2", "A", "#else", "B", "#endif"}, {"B"}, {427}},
        {{"#if (1) x", "A", "#endif"}, {}, {427}},
        // An invocation left open is no invocation.
        {{"#define F(x) 1", "#if F(1", "A", "#endif", "B"}, {"B"}, {536, 452}},
        {{"#if 1", "A"}, {"A"}, {}},   // an open group at the end is not reported here
    };
    for (const Case& c : cases) {
        SetUp();
        setLines(c.lines);
        EXPECT_EQ(readAll(), c.passed) << "first line: " << c.lines[0];
        std::vector<std::string> expected;
        for (unsigned number : c.messages)
            expected.push_back(text(number));
        EXPECT_EQ(messages(), expected) << "first line: " << c.lines[0];
        EXPECT_EQ(gLineConfined, 0);
        TearDown();
    }
    // Words that only begin like a conditional are directives no reader
    // knows: each is said and its line passed over.
    SetUp();
    setLines({"#iffy", "#ifdefX", "#endif"});
    EXPECT_TRUE(readAll().empty());
    char iffy[256];
    char ifdefX[256];
    std::snprintf(iffy, sizeof iffy, text(2193).c_str(), "#iffy");
    std::snprintf(ifdefX, sizeof ifdefX, text(2193).c_str(), "#ifdefX");
    EXPECT_EQ(messages(), (std::vector<std::string>{iffy, ifdefX, text(430)}));
    TearDown();
}

TEST_F(ConditionalsTest, AConditionEndsWithItsLine)
{
    // The missing operand is 0: the condition is 1 + 0.
    setLines({"#if 1 +", "2", "#endif"});
    EXPECT_EQ(readAll(), std::vector<std::string>{"2"});
    EXPECT_EQ(messages(), std::vector<std::string>{text(452)});
    EXPECT_EQ(gLineConfined, 0);
}

TEST_F(ConditionalsTest, NamesInAConditionAreCompiledAsOperands)
{
    // An undeclared name is reported, with what to write, and counts as the
    // constant 0.
    setLines({"#if X", "A", "#endif", "B"});
    EXPECT_EQ(readAll(), std::vector<std::string>{"B"});
    char undeclared[kDiagnosticTextSize];
    formatNumberedText(undeclared, sizeof undeclared, 2267, "X", "X", "X");
    EXPECT_EQ(messages(), std::vector<std::string>{undeclared});

    // A variable is no constant.
    SetUp();
    defineSymbol("v", 0, 2, 0, kKindGlobal, nullptr, 0);
    setLines({"#if v", "A", "#endif", "B"});
    EXPECT_EQ(readAll(), std::vector<std::string>{"B"});
    EXPECT_EQ(messages(), std::vector<std::string>{text(427)});
}

TEST_F(ConditionalsTest, ConditionsHaveTheOperatorsOfC)
{
    setLines({"#if 0x10000", "A", "#endif", "#if -1 < 0", "C", "#endif",
              "#if 7 / 2 == 3 && 1 << 4 == 16 && (2 || 5) && !(0 && 1)", "D", "#endif", "#if 1.5 > 1", "E",
              "#endif", "#if 1 ? 0 : 2", "F", "#endif", "#if 0 ? 0 : 2", "G", "#endif"});
    EXPECT_EQ(readAll(), (std::vector<std::string>{"A", "C", "D", "E", "G"}));
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

// A condition is true when its value is not zero in any of its bits: values
// at and beyond the 16-bit border, long suffixes, shifts, masks, negative
// values and comparisons. What each gives is what the host's C preprocessor
// gives for the same line.
TEST_F(ConditionalsTest, AConditionTestsTheWholeLongValue)
{
    struct Case {
        const char* condition;
        bool taken;
    };
    const Case cases[] = {
        {"0x10000", true},
        {"0x10000L", true},
        {"65536", true},
        {"0x10000L & 0x10000L", true},
        {"0x30000L & 0x10000L", true},
        {"0x20000L & 0x10000L", false},
        {"0x10000L >> 16", true},
        {"0x10000L >> 17", false},
        {"1L << 16", true},
        {"1L << 31", true},
        {"0x80000000L", true},
        {"0xFFFF0000L", true},
        {"-65536L", true},
        {"-0x10000L", true},
        {"~0xFFFFL", true},
        {"-1L", true},
        {"-1", true},
        {"-1 < 0", true},
        {"-1L < 0", true},
        {"-1 > 0u", true},
        {"0xFFFF == 65535", true},
        {"0xFFFF + 1L", true},
        {"65535 + 1L", true},
        {"0x7FFFFFFFL + 0", true},
        {"0x10000L > 0xFFFF", true},
        {"0x10000L == 65536", true},
        {"70000L / 2 == 35000L", true},
        {"70000L % 65536", true},
        {"100000 > 65535", true},
        {"0xFFFFL + 1 == 0x10000L", true},
        {"0x8000 > 0", true},
        {"32767 + 1L > 0", true},
        {"(0x10000L | 1) != 1", true},
        {"!0x10000L", false},
        {"0x10000L && 1", true},
        {"0 || 0x10000L", true},
        {"0x10000L ? 1 : 0", true},
        {"0 ? 0 : 0x10000L", true},
        {"'\\101' == 65", true},
        {"FLAGS & 0x10000L", true},
        {"FLAGS & 0x40000L", false},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.condition);
        setLines({"#define FLAGS 0x30000L", std::string("#if ") + c.condition, "T", "#else", "F", "#endif",
                  "#if 0", std::string("#elif ") + c.condition, "T", "#else", "F", "#endif"});
        const std::string branch = c.taken ? "T" : "F";
        EXPECT_EQ(readAll(), (std::vector<std::string>{branch, branch}));
        EXPECT_EQ(messages(), std::vector<std::string>{});
        TearDown();
    }
}

TEST_F(ConditionalsTest, MessagesStandOnTheDirectiveLine)
{
    setLines({"x", "  #else"});
    readAll();
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].line, 2);
}

TEST_F(ConditionalsTest, TheStackIsAValueThatCanBeSavedAndRestored)
{
    setLines({"#if 1", "A", "#if 0", "B"});
    readLogicalLine();
    const ConditionStack saved = gConditionStack;
    ASSERT_EQ(saved.size(), 1u);
    readLogicalLine();
    EXPECT_EQ(gConditionStack.size(), 2u);
    gConditionStack = saved;
    EXPECT_TRUE(gConditionStack == saved);
    EXPECT_TRUE(gConditionStack.passesLines());

    resetPreprocessorInput();
    EXPECT_TRUE(gConditionStack.empty());
    EXPECT_EQ(gEndOfInput, 0);
}

}  // namespace

// Blanks, tabs and comments between a directive's '#' and its name are read
// as C reads them: each line gives what the same line gives without them.
// A '#' alone (the null directive) does nothing, in a taken or a skipped
// group.
TEST_F(ConditionalsTest, BlanksAfterTheHashReadAsTheDirective)
{
    struct Case {
        std::vector<std::string> spaced;
        std::vector<std::string> compact;
    };
    const Case cases[] = {
        {{"# define X 2", "#  if X == 2", "A X", "#  endif"}, {"#define X 2", "#if X == 2", "A X", "#endif"}},
        {{"#\tdefine X 3", "#\t\tifdef X", "A X", "# \telse", "B", "#\t endif"},
         {"#define X 3", "#ifdef X", "A X", "#else", "B", "#endif"}},
        {{"#/* c */define F(a) a+1", "# /**/ ifndef F", "A", "# elif F(1) == 2", "B F(2)", "# else", "C",
          "# endif"},
         {"#define F(a) a+1", "#ifndef F", "A", "#elif F(1) == 2", "B F(2)", "#else", "C", "#endif"}},
        {{"#define X 1", "# undef X", "X"}, {"#define X 1", "#undef X", "X"}},
        // Groups nested inside a skipped group are counted in every spelling.
        {{"# if 0", "#  ifdef X", "A", "#  else", "B", "#  endif", "# ifndef Y", "C", "# endif", "# endif", "D"},
         {"#if 0", "#ifdef X", "A", "#else", "B", "#endif", "#ifndef Y", "C", "#endif", "#endif", "D"}},
        {{"#", "A", "# ", "#\t", "# /* nothing */", "B"}, {"A", "B"}},
        {{"#if 0", "#", "A", "#else", "#", "B", "#endif"}, {"#if 0", "A", "#else", "B", "#endif"}},
        {{"# error \"stop\"", "A"}, {"#error \"stop\"", "A"}},
        // An unknown word is said as its compact spelling.
        {{"# line 7", "A"}, {"#line 7", "A"}},
        // '#' in the middle of a line stays as it is.
        {{"A # define", "B"}, {"A # define", "B"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> read[2];
        std::vector<std::string> said[2];
        const std::vector<std::string>* lines[2] = {&c.spaced, &c.compact};
        for (int i = 0; i < 2; ++i) {
            SetUp();
            setLines(*lines[i]);
            read[i] = readAll();
            said[i] = messages();
            TearDown();
        }
        EXPECT_EQ(read[0], read[1]) << "first line: " << c.spaced[0];
        EXPECT_EQ(said[0], said[1]) << "first line: " << c.spaced[0];
    }
}
