// Logical lines: comments, blanks, literals, continuations, assembly rules,
// and the source position of every character.
#include "tests/compcore/input/input_fixture.h"

namespace {

class LogicalLinesTest : public InputTest {
protected:
    // Builds the next logical line and answers its text.
    static std::string build()
    {
        buildLogicalLine();
        return std::string(gLineBuffer->data, gLineBuffer->end);
    }
    // Line and column of the character at the index of the built line.
    static std::pair<int, int> positionAt(size_t index)
    {
        return {gRawLineMap->data[index], gRawColumnMap->data[index]};
    }
};

using Position = std::pair<int, int>;

TEST_F(LogicalLinesTest, TextOfLogicalLines)
{
    struct Case {
        uint16_t sourceMode;
        std::vector<std::string> lines;
        std::vector<std::string> logical;
    };
    const Case cases[] = {
        {1, {"a  \t b"}, {"a b"}},
        {1, {"   \t  x"}, {"x"}},
        {1, {"a;// note ( \"x"}, {"a; "}},
        {1, {"a/* x", "y */b"}, {"a b"}},
        {1, {"a/* x */ /**/b"}, {"a  b"}},   // one blank per comment, even after a blank
        // Nothing stands for a comment before the first character of a line.
        {1, {"/* c */ #define A 1"}, {"#define A 1"}},
        {1, {"/* a", "b */  x"}, {"x"}},
        {1, {"// only a comment"}, {""}},
        {1, {"#define X 1 \\", "+2"}, {"#define X 1 +2"}},
        {1, {"ab\\", "cd"}, {"abcd"}},
        {1, {"x = \"a  /* b */ ; 'c\"  y"}, {"x = \"a  /* b */ ; 'c\" y"}},
        {1, {"c = '\"';  // q"}, {"c = '\"';  "}},
        {1, {"s = \"a\\\"b\" ;"}, {"s = \"a\\\"b\" ;"}},
        {1, {"s = \"ab\\", "cd\"  e"}, {"s = \"abcd\" e"}},
        {1, {"s = \"ab", "next"}, {"s = \"ab", "next"}},
        {1, {"a / b /", "c"}, {"a / b /", "c"}},
        {1, {"a /\"b\""}, {"a /\"b\""}},   // the character after '/' is not examined
        {1, {"\\\"x\" y"}, {"\\\"x\" y"}},   // an escaped quote opens no literal
        {1, {"x;  y ; ;"}, {"x; y ; ;"}},
        {1, {"asm ex af,af' // c"}, {"asm ex af,af'  "}},
        {1, {"asm ld a,'x;' // c"}, {"asm ld a,'x;'  "}},
        {0, {"ld a,b ; comment 'q"}, {"ld a,b "}},
        {0, {";  only a comment"}, {""}},
        {0, {"c x = 1;  y = ';';"}, {"c x = 1; y = ';';"}},
        {0, {"C;"}, {"C;"}},
        {0, {"cp 1 ; compare"}, {"cp 1 "}},
        {0, {"ex af,af' ; swap"}, {"ex af,af' "}},
        {0, {"db 'a;b' ; text"}, {"db 'a;b' "}},
        {0, {"ld a, ';'"}, {"ld a, ';'"}},
    };
    for (const Case& c : cases) {
        SetUp();
        gSourceMode = c.sourceMode;
        setLines(c.lines);
        for (const std::string& expected : c.logical)
            EXPECT_EQ(build(), expected) << "first line: " << c.lines[0];
        EXPECT_TRUE(listed().empty()) << c.lines[0];
        EXPECT_TRUE(gBlockStack.empty()) << c.lines[0];
        TearDown();
    }
}

TEST_F(LogicalLinesTest, EveryCharacterKeepsItsSourcePosition)
{
    setLines({"x", "a  \t b/* c", " d */e \\", "  f"});
    build();
    EXPECT_EQ(build(), "a b e f");
    const Position expected[] = {{2, 1}, {2, 2}, {2, 6}, {2, 8}, {3, 6}, {3, 7}, {4, 3}};
    ASSERT_EQ(gRawLineMap->end, 7);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(positionAt(i), expected[i]) << "index " << i;
    EXPECT_EQ(gLineMap, gRawLineMap);
    EXPECT_EQ(gColumnMap, gRawColumnMap);
    EXPECT_EQ(gLineBuffer->position, 0);
}

TEST_F(LogicalLinesTest, CommentsOpenAndCloseTheirBlock)
{
    setLines({"a /* open", "still"});
    build();
    EXPECT_EQ(gEndOfInput, 1);
    ASSERT_EQ(gBlockStack.size(), 1u);
    EXPECT_EQ(gBlockStack[0].type, kCommentOpen);
    EXPECT_EQ(gBlockStack[0].line, 1);
    EXPECT_EQ(gBlockStack[0].column, 4);
}

TEST_F(LogicalLinesTest, PhysicalCharactersCountLinesAndKeepThePositionAtTheEnd)
{
    setLines({"ab  "});
    PositionedChar c;
    nextPhysicalChar(c);
    EXPECT_EQ(c.character, 'a');
    EXPECT_EQ(c.line, 1);
    EXPECT_EQ(c.column, 1);
    nextPhysicalChar(c);
    nextPhysicalChar(c);   // the trailing blanks are gone
    EXPECT_EQ(c.character, 0);
    EXPECT_EQ(c.column, 3);
    nextPhysicalChar(c);
    EXPECT_EQ(c.character, 0);
    EXPECT_EQ(gEndOfInput, 1);
    EXPECT_EQ(c.line, 1);
    EXPECT_EQ(c.column, 3);
    EXPECT_EQ(gSourceLineCounters[0], 1);
}

TEST_F(LogicalLinesTest, ALineAlreadyBuiltIsKept)
{
    setLines({"first", "second"});
    EXPECT_EQ(build(), "first");
    gLineBuffer->lineAlreadyBuilt = 1;
    EXPECT_EQ(build(), "first");
    EXPECT_EQ(gLineBuffer->lineAlreadyBuilt, 0);
    EXPECT_EQ(build(), "second");
}

TEST_F(LogicalLinesTest, LeadBytesBringTheirTrailBytesButNeverTheLineEnd)
{
    ShiftJisClasses shiftJis;
    // 0x5C after a lead byte is a trail byte, not a backslash: the quote
    // after it closes the literal, and a comment after it is a comment.
    setLines({"s = \"\x81\\\" // c", "t = \x82", "u = \"\x82", "v", "/* \x81", "*/w"});
    EXPECT_EQ(build(), "s = \"\x81\\\"  ");
    EXPECT_EQ(build(), "t = \x82");
    EXPECT_EQ(build(), "u = \"\x82");
    EXPECT_EQ(build(), "v");
    EXPECT_EQ(build(), "w");
    EXPECT_TRUE(gBlockStack.empty());
}

TEST_F(LogicalLinesTest, AVeryLongPhysicalLineEndsAndKeepsTheLargestColumn)
{
    setLines({"/*" + std::string(70000, 'x') + "*/b", "next"});
    EXPECT_EQ(build(), "b");
    EXPECT_EQ(positionAt(0), Position(1, 0xFFFF));
    EXPECT_EQ(build(), "next");
}

TEST_F(LogicalLinesTest, RegisterApostrophe)
{
    struct Case {
        const char* text;
        bool answer;
    };
    const Case cases[] = {
        {"ex af,af'", true}, {"ex af, af'", true}, {"ld a,'", false},
        {"ld a, '", false},  {"db '", false},      {"x", false},
        {"'", false},        {"ld a,bc'", true},   {"ld a,q'", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isRegisterApostrophe(c.text), c.answer) << c.text;
    EXPECT_TRUE(listed().empty());

    // An operand the lexer cannot read before the quote.
    EXPECT_FALSE(isRegisterApostrophe("ld (hl), 12+x'"));
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(messageOf(entries[0]), text(665));
}

}  // namespace
