// The condition lexer: operators, keywords and identifiers, the number
// forms, strings and character constants with their escapes, invalid
// tokens, line counting, and the parser's token-name table.
#include "compcore/frontend/condition_parser_probe.h"
#include "compcore/frontend/condition_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tokens of a text before Eof as "NAME=text ...", then the lexical
// error count when it is not 0.
std::string lexed(const char* text)
{
    // Names come from the token table and texts from the lexer, so one expected string checks both
    // the kind and the spelling of a token.
    const LexedConditionText result = lexConditionText(text);
    std::string out;
    for (const LexedConditionToken& token : result.tokens) {
        if (token.number == kTokEof)
            break;
        if (!out.empty())
            out += ' ';
        out += conditionTokenName(token.number);
        out += '=';
        out += token.text;
    }
    // The leading space is kept even when no token came before, so a text with nothing but an
    // error gives " errors 1".
    if (result.lexicalErrors != 0)
        out += " errors " + std::to_string(result.lexicalErrors);
    return out;
}

// A text and the exact string that lexed must return for it.
struct LexCase {
    const char* text;
    const char* tokens;
};

TEST(ConditionLexerTest, TokensOfTexts)
{
    // The longest operator wins, so "<<=" is one token. A number takes one suffix letter, which
    // leaves the l of "10ul" as an identifier. In strings \101 is decimal and gives 'e', \0x41 is
    // hexadecimal and gives 'A', and \060 is octal and gives '0'. Values beyond a byte keep the
    // low one: 0x141 becomes 0x41. "08" is neither octal nor decimal and yields no token, while
    // "09.5" is a float. A string that never closes gives neither token nor error.
    const LexCase cases[] = {
        {"a<=b", "IDENTIFIER=a LESSTHANOREQUALTO=<= IDENTIFIER=b"},
        {"a<<=1", "IDENTIFIER=a SHIFTLEFTEQUAL=<<= DECIMALINT=1"},
        {"x->y", "IDENTIFIER=x POINTERTO=-> IDENTIFIER=y"},
        {"a>>=b!=c||d", "IDENTIFIER=a SHIFTRIGHTEQUAL=>>= IDENTIFIER=b NOTEQUAL=!= IDENTIFIER=c "
                        "OR=|| IDENTIFIER=d"},
        // Keywords only as whole words, case-sensitive; one extension keyword.
        {"autos if_ while2 AUTO auto", "IDENTIFIER=autos IDENTIFIER=if_ IDENTIFIER=while2 "
                                       "IDENTIFIER=AUTO PCCTS_AUTO=auto"},
        {"waitfordone waitforfirstdone", "WAITFORDONE=waitfordone IDENTIFIER=waitforfirstdone"},
        // Numbers.
        {"0 07", "OCTALINT=0 OCTALINT=07"},
        {"0x1fL 10u", "HEXADECIMALINT=0x1fL DECIMALINT=10u"},
        {"10ul", "DECIMALINT=10u IDENTIFIER=l"},
        {"1f", "DECIMALINT=1 IDENTIFIER=f"},
        {"1. .5 1.5e-3f 09.5", "FLOATONE=1. FLOATONE=.5 FLOATONE=1.5e-3f FLOATONE=09.5"},
        {"1e10 1E+2L", "FLOATTWO=1e10 FLOATTWO=1E+2L"},
        {"08", " errors 1"},
        {"a...b", "IDENTIFIER=a ELLIPSIS=... IDENTIFIER=b"},
        {"a.b", "IDENTIFIER=a DOT=. IDENTIFIER=b"},
        {"a//b", "IDENTIFIER=a DIVIDE=/ DIVIDE=/ IDENTIFIER=b"},
        {"a /* x * / ** \n */ b", "IDENTIFIER=a IDENTIFIER=b"},
        // Strings and characters, escapes replaced by their values.
        {"\"a\\tb\"", "STRING=\"a\tb\""},
        {"\"\\101\\0x41\\060\\n\\\"\"", "STRING=\"eA0\n\"\""},
        {"\"\\0x141\"", "STRING=\"A\""},
        {"\"\\9999999999999999999\"", "STRING=\"\xff\""},
        {"'A' '\\n' ''", "CHARACTER='A' CHARACTER='\n' CHARACTER=''"},
        {"'\\''", "CHARACTER='''"},
        // Two characters in a constant: the second is invalid and the
        // closing apostrophe goes with it; the lexer waits for an apostrophe.
        {"'ab' x", " errors 2"},
        {"'ab''c' y", "CHARACTER=' IDENTIFIER=c errors 2"},
        {"a $ b", "IDENTIFIER=a IDENTIFIER=b errors 1"},
        {"\"abc", ""},
    };
    for (const LexCase& c : cases)
        EXPECT_EQ(lexed(c.text), c.tokens) << c.text;
}

// Each text holds one token "z", whose line shows how the text before it was counted.
TEST(ConditionLexerTest, LineCounting)
{
    struct LineCase {
        const char* text;
        int line;   // of the token "z"
    };
    const LineCase cases[] = {
        {"z", 1},
        {"a\r\nz", 3},
        {"a\nz", 2},
        {"#pragma nowarn\nz", 3},
        {"# 40 x\nz", 40},
        {"#\t7\nz", 7},
        {"/* one\ntwo\r\n */ z", 4},
        {"\"a\nb\" z", 2},
    };
    for (const LineCase& c : cases) {
        const LexedConditionText result = lexConditionText(c.text);
        // Stays -1 if no "z" is found, so a lost token fails the check.
        int line = -1;
        for (const LexedConditionToken& token : result.tokens)
            if (token.text == "z")
                line = token.line;
        EXPECT_EQ(line, c.line) << c.text;
    }
}

TEST(ConditionLexerTest, LongTextIsCutNotOverrun)
{
    const std::string name(5000, 'q');
    const LexedConditionText result = lexConditionText(name.c_str());
    // Two tokens are the identifier and Eof: the characters past the cut are dropped and do not
    // start a second identifier. It is an ASSERT because the lines below index the list.
    ASSERT_EQ(result.tokens.size(), 2u);
    EXPECT_EQ(result.tokens[0].number, kTokIdentifier);
    EXPECT_EQ(result.tokens[0].text.size(), 1999u);
}

TEST(ConditionLexerTest, TokenNameTable)
{
    // The position in this list is the token number, so inserting or moving a name shifts the ones
    // behind it. Raw string literals keep the backslashes of the patterns as they stand. Too many
    // names would not compile, and too few leave null entries that fail the comparison.
    const char* const names[kConditionTokenCount] = {
        "Invalid", "Eof", "LCURLYBRACE", "RCURLYBRACE", "LSQUAREBRACKET", "RSQUAREBRACKET",
        "LPARENTHESIS", "RPARENTHESIS", "COLON", "SEMICOLON", "COMMA", "QUESTIONMARK",
        "ELLIPSIS", "ASSIGNEQUAL", "TIMESEQUAL", "DIVIDEEQUAL", "MODEQUAL", "PLUSEQUAL",
        "MINUSEQUAL", "SHIFTLEFTEQUAL", "SHIFTRIGHTEQUAL", "BITWISEANDEQUAL", "BITWISEXOREQUAL",
        "BITWISEOREQUAL", "OR", "AND", "BITWISEOR", "BITWISEXOR", "AMPERSAND", "EQUAL",
        "NOTEQUAL", "LESSTHAN", "GREATERTHAN", "LESSTHANOREQUALTO", "GREATERTHANOREQUALTO",
        "SHIFTLEFT", "SHIFTRIGHT", "PLUS", "MINUS", "STAR", "DIVIDE", "MOD", "PLUSPLUS",
        "MINUSMINUS", "ONESCOMPLEMENT", "NOT", "DOT", "POINTERTO", "PCCTS_AUTO", "BREAK", "CASE",
        "PCCTS_CHAR", "PCCTS_CONST", "CONTINUE", "PCCTS_DEFAULT", "DO", "PCCTS_DOUBLE", "ELSE",
        "ENUM", "EXTERN", "PCCTS_FLOAT", "FOR", "GOTO", "IF", "PCCTS_INT", "PCCTS_LONG",
        "PCCTS_REGISTER", "RETURN", "PCCTS_SHORT", "SIGNED", "SIZEOF", "PCCTS_STATIC", "STRUCT",
        "SWITCH", "PCCTS_TYPEDEF", "UNION", "UNSIGNED", "PCCTS_VOID", "VOLATILE", "WHILE",
        "WAITFORDONE", "OCTALINT", "DECIMALINT", "HEXADECIMALINT", "'", "\"", "FLOATONE",
        "FLOATTWO", "IDENTIFIER",
        // 89-98: the skip rules of ordinary text and of comments.
        R"(/\*)", R"([\t\ ]+)", R"([\0xb\0xc]+)", R"([\n\r])", R"(#pragma ~[\n]*)",
        R"(#[\ \t]* [0-9]+ ~[\n]*\n)", R"([\n\r])", R"(\*/)", R"(\*)", R"(~[\*\n\r]+)",
        "STRING",
        // 100-115: the body of a string.
        R"(\n)", R"(\t)", R"(\v)", R"(\b)", R"(\r)", R"(\f)", R"(\a)", R"(\\)", R"(\?)",
        R"(\')", R"(\")", R"(\0[0-7]*)", R"(\[1-9][0-9]*)", R"(\(0x|0X)[0-9a-fA-F]+)",
        R"([\n\r])", R"(~["\n\r\]+)",
        "CHARACTER",
        // 117-132: the body of a character constant.
        R"(\n)", R"(\t)", R"(\v)", R"(\b)", R"(\r)", R"(\f)", R"(\a)", R"(\\)", R"(\?)",
        R"(\')", R"(\")", R"(\0[0-7]*)", R"(\[1-9][0-9]*)", R"(\(0x|0X)[0-9a-fA-F]+)",
        R"([\n\r])", R"(~['\n\r\])",
    };
    for (int i = 0; i < kConditionTokenCount; ++i)
        EXPECT_STREQ(conditionTokenName(i), names[i]) << i;
    // The count itself is the first number outside the table and must give a null pointer, not a
    // read past the end.
    EXPECT_EQ(conditionTokenName(kConditionTokenCount), nullptr);
}

}  // namespace
