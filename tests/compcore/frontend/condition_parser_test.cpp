// The condition parser: guesses that back out of nested rules, the trees of
// conditions that parse and the texts that get none, the type-specifier
// check, and who owns the tree and the tokens of a parser box.
#include "compcore/frontend/condition_parser_probe.h"
#include "compcore/frontend/condition_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes a box current for one pre-parse, as the expression compiler does.
class CurrentBox {
public:
    CurrentBox() : saved_(gCurrentParserBox) { gCurrentParserBox = &box_; }
    ~CurrentBox() { gCurrentParserBox = saved_; }
    CurrentBox(const CurrentBox&) = delete;
    CurrentBox& operator=(const CurrentBox&) = delete;
    StringParserBlackBox& box() { return box_; }

private:
    StringParserBlackBox box_;
    StringParserBlackBox* saved_;
};

// The printed tree of a text, or "none".
std::string treeOf(const char* text)
{
    CurrentBox current;
    const ConditionNode* top = preParseCondition(text);
    return top ? printConditionTree(top) : "none";
}

struct TreeCase {
    const char* text;
    const char* tree;
};

// A failing guess jumps back out of the rules it entered; nested guesses
// (a parameter's declarator inside a call argument inside an assignment)
// each return to their own starting point.
TEST(ConditionGuessTest, GuessesSucceedFailAndNest)
{
    const TreeCase cases[] = {
        {"x = 0)", "ASSIGNEQUAL(x, 0), RPARENTHESIS"},
        {"x == 0)", "EQUAL(x, 0), RPARENTHESIS"},
        {"x + 1 == 2)", "EQUAL(PLUS(x, 1), 2), RPARENTHESIS"},
        {"f(a, b + 1) < 3)", "LESSTHAN(LPARENTHESIS(f, COMMA(a, PLUS(b, 1))), 3), RPARENTHESIS"},
        {"f(sizeof(int (*)(char *))) = 1;",
         "ASSIGNEQUAL(LPARENTHESIS(f, SIZEOF(int, LPARENTHESIS, STAR, RPARENTHESIS, "
         "LPARENTHESIS, char, STAR, RPARENTHESIS)), 1), SEMICOLON"},
        {"n = sizeof(int (*)(char *p));",
         "ASSIGNEQUAL(n, SIZEOF(int, LPARENTHESIS, STAR, RPARENTHESIS, LPARENTHESIS, char, STAR, "
         "p, RPARENTHESIS)), SEMICOLON"},
        // A name after a specifier is one more type name, never a parameter.
        {"n = sizeof(int (*)(char c));", "none"},
        {"a[i] = 0)", "none"},
    };
    for (const TreeCase& c : cases)
        EXPECT_EQ(treeOf(c.text), c.tree) << c.text;
}

TEST(ConditionTreeTest, TreesOfConditions)
{
    const TreeCase cases[] = {
        {"a == b)", "EQUAL(a, b), RPARENTHESIS"},
        {"x = y + 1;", "ASSIGNEQUAL(x, PLUS(y, 1)), SEMICOLON"},
        {"a && b || c)", "OR(AND(a, b), c), RPARENTHESIS"},
        {"-a < b)", "LESSTHAN(MINUS, a, b), RPARENTHESIS"},
        {"!done)", "NOT, done, RPARENTHESIS"},
        {"a, b)", "COMMA(a, b, RPARENTHESIS)"},
        {"f(a, b) != 0)", "NOTEQUAL(LPARENTHESIS(f, COMMA(a, b)), 0), RPARENTHESIS"},
        {"x++ < 5;", "LESSTHAN(PLUSPLUS(x), 5), SEMICOLON"},
        {"p->next != 0)", "NOTEQUAL(POINTERTO(p, next), 0), RPARENTHESIS"},
        {"(char)c == 1)", "EQUAL(LPARENTHESIS, char, RPARENTHESIS, c, 1), RPARENTHESIS"},
        {"sizeof(int) == 2)", "EQUAL(SIZEOF(int), 2), RPARENTHESIS"},
        {"sizeof(x) == 2)", "EQUAL(SIZEOF(x), 2), RPARENTHESIS"},
        {"waitfordone { f(); g() } )",
         "WAITFORDONE(LPARENTHESIS(f), LPARENTHESIS(g)), RPARENTHESIS"},
        // No tree: a missing terminator, a parenthesised name taken as a
        // cast without operand, a subscript or middle operand that cannot
        // end, nothing to parse, a statement keyword as operand.
        {"a == b", "none"},
        {"(a) == 0)", "none"},
        {"a[i] == 0)", "none"},
        {"a ? b : c)", "none"},
        {")", "none"},
        {"x == if)", "none"},
        {"", "none"},
        {"x == (1));", "EQUAL(x, LPARENTHESIS(1, RPARENTHESIS, RPARENTHESIS)), SEMICOLON"},
        {"a, b;", "COMMA(a, b, SEMICOLON)"},
        {"f(x) == 0)", "EQUAL(LPARENTHESIS(f, x), 0), RPARENTHESIS"},
        // Type names: the declaration rules and their complaints.
        {"(unsigned long)x == 0)",
         "EQUAL(LPARENTHESIS, unsigned, long, RPARENTHESIS, x, 0), RPARENTHESIS"},
        {"sizeof(int *) == 2)", "EQUAL(SIZEOF(int, STAR), 2), RPARENTHESIS"},
        {"sizeof(struct { int a; }) == 2)",
         "EQUAL(SIZEOF(struct, LCURLYBRACE, int, a, SEMICOLON, RCURLYBRACE), 2), RPARENTHESIS"},
        {"(long long)x == 0)", "none"},
        {"(const const int)x == 0)", "none"},
        {"sizeof(int (*)) == 2)", "none"},
        {"(static int)x == 0)", "none"},
        {"sizeof(int (*)(char *, long [], ...)) == 2)",
         "EQUAL(SIZEOF(int, LPARENTHESIS, STAR, RPARENTHESIS, LPARENTHESIS, char, STAR, COMMA, "
         "long, LSQUAREBRACKET, RSQUAREBRACKET, COMMA, ELLIPSIS, RPARENTHESIS), 2), RPARENTHESIS"},
        {"sizeof(int (*)(static extern int *)) == 2)", "none"},
        {"(enum e { A, B = 3 })x <= 1)",
         "LESSTHANOREQUALTO(LPARENTHESIS, enum, e, LCURLYBRACE, A, COMMA, B, ASSIGNEQUAL, 3, "
         "RCURLYBRACE, RPARENTHESIS, x, 1), RPARENTHESIS"},
        {"(char (*)[4])p == 0)",
         "EQUAL(LPARENTHESIS, char, LPARENTHESIS, STAR, RPARENTHESIS, LSQUAREBRACKET, 4, "
         "RSQUAREBRACKET, RPARENTHESIS, p, 0), RPARENTHESIS"},
        {"sizeof(int [2][3]) == 12)",
         "EQUAL(SIZEOF(int, LSQUAREBRACKET, 2, RSQUAREBRACKET, LSQUAREBRACKET, 3, RSQUAREBRACKET), "
         "12), RPARENTHESIS"},
        // A member name before ":" is one more type name to these rules.
        {"sizeof(struct t { int a : 3; }) != 0)", "none"},
        {"sizeof(struct t { unsigned : 2; }) != 0)",
         "NOTEQUAL(SIZEOF(struct, t, LCURLYBRACE, unsigned, COLON, 2, SEMICOLON, RCURLYBRACE), 0), "
         "RPARENTHESIS"},
    };
    for (const TreeCase& c : cases)
        EXPECT_EQ(treeOf(c.text), c.tree) << c.text;
}

TEST(ConditionTreeTest, TopNodeIsMarkedAndLinked)
{
    CurrentBox current;
    const ConditionNode* top = preParseCondition("a < b + 1)");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->token(), kTokLessThan);
    EXPECT_EQ(conditionNodeFlag(top), 1);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(conditionPreviousSibling(top), nullptr);

    const ConditionNode* a = top->firstChild();
    const ConditionNode* plus = a->nextSibling();
    const ConditionNode* close = top->nextSibling();
    EXPECT_EQ(conditionNodeFlag(a), 0);
    EXPECT_EQ(a->parent(), top);
    EXPECT_EQ(plus->parent(), top);
    EXPECT_EQ(conditionPreviousSibling(plus), a);
    EXPECT_EQ(plus->firstChild()->parent(), plus);
    EXPECT_EQ(conditionNodeFlag(plus->firstChild()), 0);
    EXPECT_EQ(close->token(), kTokRParenthesis);
    EXPECT_EQ(close->parent(), nullptr);
    EXPECT_EQ(conditionPreviousSibling(close), top);
}

TEST(ConditionTypeSpecifierTest, CombinationsAcceptedAndRefused)
{
    struct Case {
        int mask;
        int next;
        int result;
        int complaints;
    };
    const Case cases[] = {
        {0, 16, 16, 0},        // the first specifier
        {256, 16, 272, 0},     // unsigned long
        {128, 2, 130, 0},      // signed char
        {16, 64, 80, 0},       // long double
        {4, 8, 12, 0},         // short int
        {16, 16, 16, 1},       // long long
        {2, 8, 2, 1},          // char int
        {256, 64, 256, 1},     // unsigned double
        {1, 8, 1, 1},          // anything after void
        {1, 2, 1, 1},
        {4, 16, 4, 1},         // short long
        {128, 256, 128, 1},    // signed unsigned
        {64, 8, 64, 1},        // double int
        {8, 1024, 8, 1},       // int struct
    };
    for (const Case& c : cases) {
        StringParserBlackBox box;
        EXPECT_EQ(checkConditionTypeSpecifiers(box, c.mask, c.next), c.result)
            << c.mask << " then " << c.next;
        EXPECT_EQ(conditionParserErrors(box), c.complaints) << c.mask << " then " << c.next;
    }
}

// Every token the lexer made is deleted exactly once when the tree and then
// the box go, whether the parse built a tree, failed, or abandoned guesses.
TEST(ConditionOwnershipTest, TreeThenBoxDeleteEveryToken)
{
    const char* const texts[] = {
        "a == b)",
        "f(sizeof(int (*)(char *))) = 1;",
        "a[i] == 0)",
        "x = a + b + c + d + e + f + g + h + i + j + k + l + m + n + o + p + q + r + s + t "
        "+ u + v + w + y + z + a1 + b1 + c1 + d1 + e1 + f1 + g1 + h1 + i1)",
        "(unsigned)x + f(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, "
        "x, y, z, a1, b1, c1, d1) [",
    };
    for (const char* text : texts) {
        const ConditionTokenCounts before = conditionTokenCounts();
        {
            CurrentBox current;
            preParseCondition(text);
        }
        const ConditionTokenCounts after = conditionTokenCounts();
        EXPECT_GT(after.created, before.created) << text;
        EXPECT_EQ(after.created - before.created, after.deleted - before.deleted) << text;
    }
}

TEST(ConditionOwnershipTest, ReleasedTreeAndSuccessiveBoxes)
{
    const ConditionTokenCounts before = conditionTokenCounts();
    {
        CurrentBox first;
        EXPECT_EQ(preParseCondition("(long long)x == 0)"), nullptr);
        EXPECT_EQ(conditionParserErrors(first.box()), 1);
        {
            // A nested box starts afresh: no error count, lexer or lookahead
            // carried over.
            CurrentBox second;
            const ConditionNode* top = preParseCondition("y != 2;");
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(printConditionTree(top), "NOTEQUAL(y, 2), SEMICOLON");
            EXPECT_EQ(conditionParserErrors(second.box()), 0);
            releaseConditionTree();
        }
        EXPECT_EQ(conditionParserErrors(first.box()), 1);
    }
    {
        CurrentBox third;
        const ConditionNode* top = preParseCondition("z;");
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(printConditionTree(top), "z, SEMICOLON");
    }
    const ConditionTokenCounts after = conditionTokenCounts();
    EXPECT_EQ(after.created - before.created, after.deleted - before.deleted);
}

std::string repeated(const std::string& unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Nesting doubles the guesses at each level and deepens the recursion: past
// the limits a text simply has no tree, quickly and without a crash.
TEST(ConditionLimitsTest, DeepTextsGetNoTree)
{
    const std::string calls11 = repeated("f(", 11) + "x" + repeated(")", 11) + " == 0)";
    const std::string calls30 = repeated("f(", 30) + "x" + repeated(")", 30) + " == 0)";
    const std::string brackets = repeated("(", 2000) + "1" + repeated(")", 2001);
    const std::string minus200 = repeated("- ", 200) + "x)";
    const std::string minus5000 = repeated("- ", 5000) + "x)";
    const std::string sizeofs = repeated("sizeof ", 3000) + "x)";
    EXPECT_EQ(treeOf(calls11.c_str()).substr(0, 28), "EQUAL(LPARENTHESIS(f, LPAREN");
    EXPECT_EQ(treeOf(calls30.c_str()), "none");
    EXPECT_EQ(treeOf(brackets.c_str()), "none");
    EXPECT_EQ(treeOf(minus200.c_str()).substr(0, 13), "MINUS, MINUS,");
    EXPECT_EQ(treeOf(minus5000.c_str()), "none");
    EXPECT_EQ(treeOf(sizeofs.c_str()), "none");
}

// Every prefix of every text: a tree or none, never a crash or a hang, and
// no token left behind.
TEST(ConditionCorpusTest, EveryPrefixEnds)
{
    const char* const corpus[] = {
        "a == b) x = 1;",
        "(x = f(a, b)) != 0 && p->next[3].v >= -1L)",
        "!done || (unsigned char)c < 'z' && s[0] != \"\\n\")",
        "sizeof(struct tag { int a : 3; char *p[4]; }) == 8u;",
        "sizeof(int (*)(char *, long [], ...)) + sizeof x, y ? 1.5e3f : 0x10)",
        "waitfordone { f(1); g(a, b) } == 2) /* note */",
        "(enum e { A, B = 3 })x <= sizeof(union u { float f; })) ",
        "*p++ = ~i-- >> 2, q <<= 1;",
        "#pragma x\n# 12 \"f\"\n(long double)d > .5)",
    };
    const ConditionTokenCounts before = conditionTokenCounts();
    for (const char* text : corpus) {
        const std::string whole = text;
        for (size_t length = 0; length <= whole.size(); ++length) {
            const std::string prefix = whole.substr(0, length);
            CurrentBox current;
            const ConditionNode* top = preParseCondition(prefix.c_str());
            if (top != nullptr) {
                EXPECT_FALSE(printConditionTree(top).empty()) << prefix;
            }
        }
    }
    const ConditionTokenCounts after = conditionTokenCounts();
    EXPECT_EQ(after.created - before.created, after.deleted - before.deleted);
}

TEST(ConditionOwnershipTest, NoBoxNoTree)
{
    StringParserBlackBox* const saved = gCurrentParserBox;
    gCurrentParserBox = nullptr;
    EXPECT_EQ(preParseCondition("a == b)"), nullptr);
    releaseConditionTree();
    gCurrentParserBox = saved;
}

}  // namespace
