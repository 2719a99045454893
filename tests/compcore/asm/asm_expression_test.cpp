// The assembler's lexer and expression evaluator: number forms, character
// constants, precedence, and the messages at their columns.
#include "compcore/asm/asm_expression.h"
#include "compcore/asm/asm_lexer.h"

#include "compcore/diag/cc_er.h"
#include "compcore/input/char_class.h"
#include "platform/services/resource_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A copy of one listed error, which stays usable after the global error list is cleared.
struct Message {
    int16_t kind;
    std::string text;
    int column;
};

std::vector<Message> listedMessages()
{
    std::vector<Message> messages;
    for (const sError* entry = gErrorState.head; entry; entry = entry->next)
        messages.push_back({entry->kind, entry->text, entry->column});
    return messages;
}

std::string numberedText(unsigned number)
{
    // The resource text goes through the same split as a reported message, so only the part before
    // the split is compared. The extra byte holds the terminator.
    char message[kSplitLimit + 1];
    splitMessageText(loadResourceString(number), message, nullptr);
    return message;
}

// A listed text ends with the numbered text after the list's own prefix.
bool isNumberedText(const std::string& listed, unsigned number)
{
    const std::string text = numberedText(number);
    // The length is checked first because the subtraction is unsigned and would wrap for a listed
    // text shorter than the numbered one.
    return listed.size() >= text.size() && listed.compare(listed.size() - text.size(), text.size(), text) == 0;
}

// The lexer state and the error list are global. SetUp empties the list, so a test counts only its
// own messages.
class AsmExpressionTest : public testing::Test {
protected:
    void SetUp() override
    {
        buildCharClassTable();
        clearErrorList();
    }
    void TearDown() override { clearErrorList(); }

    // Evaluates the whole line as one expression.
    uint32_t evaluate(const char* line)
    {
        startAsmLine(line);
        // The evaluator starts from the current token, so the first one has to be read before the
        // call. When it returns, the current token is the one that ended the expression.
        nextAsmToken();
        return evaluateAsmExpression16(0, 0, 0);
    }
};

TEST_F(AsmExpressionTest, NumberFormsAndCharacterConstants)
{
    // A suffix can overrule the prefix: "0FFh" is hexadecimal although it starts with 0, while
    // "017" is octal, 8 + 7 = 15. In "0x10b0" the b is a digit, in "101b" it marks binary. Two
    // characters pack with the first one high, so 'ab' is 0x6162.
    const struct {
        const char* text;
        uint32_t value;
    } rows[] = {
        {"0x1B", 27},      {"0X1b", 27},     {"0x10b0", 0x10B0}, {"0x1Bu", 27},  {"101b", 5},
        {"1Bh", 27},       {"0FFh", 255},    {"12", 12},         {"017", 15},    {"10u", 10},
        {"'a'", 0x61},     {"'ab'", 0x6162}, {"'\\n'", 10},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(evaluate(row.text), row.value) << row.text;
        // Reaching the end of the line shows that the whole literal was used, suffix included.
        EXPECT_EQ(gAsmLexer.kind, kAsmEndOfLine) << row.text;
    }
    EXPECT_TRUE(listedMessages().empty());
}

TEST_F(AsmExpressionTest, OperatorsPrecedenceAndMasking)
{
    // Results are cut to 24 bits: 0x123456 + 0xFF0000 = 0x1113456 becomes 0x113456, and -1 becomes
    // 0xFFFFFF. A shift count wraps at 32, so 1 << 33 is 1 << 1. Addition binds tighter than a
    // shift, so 1<<4+1 is 1 << 5 = 32, and & binds tighter than ^, so 6 & 3 ^ 1 is 2 ^ 1 = 3.
    const struct {
        const char* text;
        uint32_t value;
    } rows[] = {
        {"4*(2+3)", 20},      {"2+3*4", 14},        {"10-4-3", 3},     {"1 << 33", 2},
        {"1<<4+1", 32},       {"0x100 >> 4", 0x10}, {"-1", 0xFFFFFF},  {"~0", 0xFFFFFF},
        {"+5", 5},            {"-(2+3)*2", 0xFFFFF6}, {"7 % 4 | 8", 11}, {"6 & 3 ^ 1", 3},
        {"((1+1)*(2+2))", 8}, {"0x123456 + 0xFF0000", 0x113456},
    };
    for (const auto& row : rows)
        EXPECT_EQ(evaluate(row.text), row.value) << row.text;
    EXPECT_TRUE(listedMessages().empty());
}

TEST_F(AsmExpressionTest, LongSuffixWarnsAndKeepsTheValue)
{
    EXPECT_EQ(evaluate("5L"), 5u);
    const auto messages = listedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, kTrivialWarningKind);
    EXPECT_TRUE(isNumberedText(messages[0].text, 807)) << messages[0].text;
}

TEST_F(AsmExpressionTest, DivisionByZeroIsReportedAtTheOperatorAndGivesZero)
{
    for (const char* text : {"4/0", "4%0"}) {
        clearErrorList();
        EXPECT_EQ(evaluate(text), 0u) << text;
        const auto messages = listedMessages();
        ASSERT_EQ(messages.size(), 1u) << text;
        EXPECT_TRUE(isNumberedText(messages[0].text, 400)) << messages[0].text;
        // Columns in messages count from 1, so the operator behind the single digit is at 2.
        EXPECT_EQ(messages[0].column, 2);
    }
    // Both operands are gone: the rest of the expression goes on from 0.
    clearErrorList();
    // The quotient counts as 0 and evaluation goes on: 1 + 0 + 2 = 3. A syntax error instead makes
    // the whole result 0.
    EXPECT_EQ(evaluate("1 + 8/0 + 2"), 3u);
}

TEST_F(AsmExpressionTest, SyntaxErrorsAreReportedAtTheirToken)
{
    // An error at a missing token points just past the text: "(1+2" has four characters and is
    // reported at column 5. An open character constant is reported where its quote stands.
    const struct {
        const char* text;
        unsigned message;
        int column;
    } rows[] = {
        {"1 < 2", 2023, 3}, {"(1+2", 758, 5}, {"1 2", 452, 3}, {"1 +", 452, 4},
        {"'ab", 763, 1},    {"2 * )", 452, 5},
    };
    for (const auto& row : rows) {
        clearErrorList();
        EXPECT_EQ(evaluate(row.text), 0u) << row.text;
        const auto messages = listedMessages();
        // Exactly one message is expected, so the first error must not set off others in the rest
        // of the line.
        ASSERT_EQ(messages.size(), 1u) << row.text;
        EXPECT_TRUE(isNumberedText(messages[0].text, row.message)) << messages[0].text << row.text;
        EXPECT_EQ(messages[0].column, row.column) << row.text;
    }
}

TEST_F(AsmExpressionTest, AnOperandEndsAtTheTokenAfterIt)
{
    startAsmLine("ld hl, 4*(2+3) $ nop");
    EXPECT_EQ(nextAsmToken(), kAsmIdentifier);
    EXPECT_EQ(gAsmLexer.text, "ld");
    EXPECT_EQ(nextAsmToken(), kAsmIdentifier);
    EXPECT_EQ(nextAsmToken(), ',');
    nextAsmToken();
    EXPECT_EQ(evaluateAsmExpression(0, 0, 0, false, 0), 20u);
    EXPECT_EQ(gAsmLexer.kind, '$');
    // The lexer counts columns from 0, unlike the messages, so "$" after 15 characters is at 15.
    EXPECT_EQ(gAsmLexer.column, 15);
    // A ')' with no parenthesis open ends the expression too.
    startAsmLine("(ix+5), a");
    EXPECT_EQ(nextAsmToken(), '(');
    EXPECT_EQ(nextAsmToken(), kAsmIdentifier);
    EXPECT_EQ(nextAsmToken(), '+');
    nextAsmToken();
    // The test took the "(" itself, so the evaluator has no parenthesis open and leaves the ")" to
    // its caller. The "+" was taken as well, which leaves plain 5.
    EXPECT_EQ(evaluateAsmConstant(), 5u);
    EXPECT_EQ(gAsmLexer.kind, ')');
}

TEST_F(AsmExpressionTest, LexerTokens)
{
    startAsmLine("  @sp _x1 \"a b\" 12AB ; comment");
    EXPECT_EQ(nextAsmToken(), kAsmIdentifier);
    EXPECT_EQ(gAsmLexer.text, "@sp");
    EXPECT_EQ(gAsmLexer.column, 2);
    EXPECT_EQ(nextAsmToken(), kAsmIdentifier);
    EXPECT_EQ(gAsmLexer.text, "_x1");
    EXPECT_EQ(nextAsmToken(), kAsmString);
    EXPECT_EQ(gAsmLexer.text, "a b");
    // Digits the conversion does not use are given back.
    EXPECT_EQ(nextAsmToken(), kAsmNumber);
    // The conversion stops after 12, as A is no decimal digit, and "AB" comes back as a separate
    // identifier.
    EXPECT_EQ(gAsmLexer.value, 12);
    EXPECT_EQ(nextAsmToken(), kAsmIdentifier);
    EXPECT_EQ(gAsmLexer.text, "AB");
    EXPECT_EQ(nextAsmToken(), kAsmEndOfLine);

    // Two slashes start a comment and must not be read as a division.
    startAsmLine("x // comment");
    nextAsmToken();
    EXPECT_EQ(nextAsmToken(), kAsmEndOfLine);
    EXPECT_TRUE(listedMessages().empty());

    startAsmLine("\"open");
    // An unclosed string still gives a string token, so the caller can go on. The message is the
    // one used for an unclosed character constant.
    EXPECT_EQ(nextAsmToken(), kAsmString);
    const auto messages = listedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(isNumberedText(messages[0].text, 763)) << messages[0].text;
}

}  // namespace
