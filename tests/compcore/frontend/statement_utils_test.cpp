// The statement compiler's matchers, readers, diagnostics and the rewriting
// of an assembly block's C line into a block.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/frontend/statement_utils.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"

#include <string>
#include <vector>

namespace {

class StatementUtilsTest : public InputTest {
protected:
    // Reads the lines and leaves the cursor on the first logical line.
    void readFirst(std::vector<std::string> lines)
    {
        setLines(std::move(lines));
        readLogicalLine();
    }
    static std::string formatted(unsigned number, const char* argument)
    {
        char buffer[512];
        formatNumberedText(buffer, sizeof buffer, number, argument);
        return buffer;
    }
};

TEST_F(StatementUtilsTest, PrefixAndWordMatchers)
{
    struct Case {
        const char* text;
        const char* word;
        uint16_t prefix, word_;
    };
    const Case cases[] = {
        {"intx", "int", 3, 0},  {"int(", "int", 3, 3},    {"int", "int", 3, 3},
        {"in", "int", 0, 0},    {"int_a", "int", 3, 0},   {"int9", "int", 3, 0},
        {"char *p", "char", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(matchPrefix(c.text, c.word), c.prefix);
        EXPECT_EQ(matchWordAt(c.text, c.word), c.word_);
    }
}

TEST_F(StatementUtilsTest, TokensKeepTheCursorUnlessTheWholeWordMatches)
{
    setText("intx");
    EXPECT_EQ(matchToken("int"), 0);
    EXPECT_EQ(rest(), "intx");
    setText("int(");
    EXPECT_EQ(matchToken("int"), 1);
    EXPECT_EQ(rest(), "(");
}

TEST_F(StatementUtilsTest, StatementEndAndTheNextCharacter)
{
    setText("   ; x");
    EXPECT_TRUE(atStatementEnd());
    EXPECT_EQ(rest(), "; x");
    EXPECT_EQ(peekNextSourceChar(), ' ');
    setText("a = 1;");
    EXPECT_FALSE(atStatementEnd());
    EXPECT_EQ(peekNextSourceChar(), ' ');
    setText("");
    EXPECT_TRUE(atStatementEnd());
    EXPECT_EQ(peekNextSourceChar(), 0);
}

TEST_F(StatementUtilsTest, ExpectedWordsAndCharactersAreReported)
{
    setText("  while (x)");
    expectKeyword("while");
    EXPECT_EQ(rest(), " (x)");
    EXPECT_TRUE(messages().empty());

    setText("whilex");
    expectKeyword("while");
    EXPECT_EQ(rest(), "whilex");
    reportExpectedChar(';');
    reportRedefinition("count");
    char semicolon[32];
    formatNumberedText(semicolon, sizeof semicolon, 2051, ';');
    EXPECT_EQ(messages(), (std::vector<std::string>{formatted(492, "while"), semicolon, formatted(491, "count")}));
}

TEST_F(StatementUtilsTest, ASemicolonIsConsumedOrReportedWhereTheCursorStands)
{
    // Blanks and line ends before the ";" are skipped.
    readFirst({"x", "   ;next"});
    ++gSourceCursor;
    expectSemicolon();
    EXPECT_EQ(rest(), "next");
    EXPECT_TRUE(messages().empty());

    setText("  x = 1;");
    expectSemicolon();
    EXPECT_EQ(rest(), "x = 1;");
    char semicolon[32];
    formatNumberedText(semicolon, sizeof semicolon, 2051, ';');
    EXPECT_EQ(messages(), std::vector<std::string>{semicolon});
}

TEST_F(StatementUtilsTest, ACLineBecomesABlockEndingBehindItsLastCharacter)
{
    // 507: the line fills its buffer to the last free element, so the "}"
    // makes the buffer grow and move.
    for (const size_t length : {size_t{8}, size_t{507}}) {
        SCOPED_TRACE(length);
        // Leading blanks are dropped by the line builder; the line's last
        // character lies at column 3 + length + 1.
        const std::string statement = "x = " + std::string(length - 4, '1');
        readFirst({"   c " + statement + ";", "next"});
        ASSERT_EQ(rest(), "c " + statement + ";");
        const char* const before = gLineBuffer->data;
        wrapLineAsBlock(gSourceCursor);
        EXPECT_EQ(gLineBuffer->data != before, length == 507);
        EXPECT_EQ(rest(), "{ " + statement + ";}");
        // The cursor, the line start and the maps still describe the text.
        EXPECT_EQ(currentSourceLine(), 1);
        EXPECT_EQ(currentSourceColumn(), 4);
        gSourceCursor += rest().size() - 1;
        EXPECT_EQ(*gSourceCursor, '}');
        EXPECT_EQ(currentSourceLine(), 1);
        EXPECT_EQ(currentSourceColumn(), 4 + 2 + length + 1);
    }
}

TEST_F(StatementUtilsTest, TheFunctionNameStartsAsGlobal)
{
    gCurrentFunctionName = "main";
    initStatementCompilerState();
    EXPECT_EQ(gCurrentFunctionName, "GLOBAL");
}

}  // namespace
