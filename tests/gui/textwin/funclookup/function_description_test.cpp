// The function description parser: prototypes read as C declarations, the
// sections and their keywords, and damaged text that must end in error 538
// without harm.
#include "gui/textwin/funclookup/function_description.h"

#include "compcore/input/char_class.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Feeds whole description texts to the FuncDescription constructor, which parses them at once, and
// checks the fields it leaves behind. A description starts with a heading line, followed by
// sections opened by upper-case keywords with a colon; the prototype in SYNTAX supplies the
// parameters that later PARAMETER sections describe, so their order matters. Failures show in
// errorCode rather than as exceptions, and what could still be read is kept. The helper reduces
// the parameters to type and name pairs so that a whole list compares in one step.
Params paramsOf(const FuncDescription& d)
{
    Params result;
    for (const Parameter& p : d.params)
        result.emplace_back(p.type, p.name);
    return result;
}

// Builds the shared character class table before each test, ahead of any parsing.
class FunctionDescriptionTest : public testing::Test {
protected:
    void SetUp() override { buildCharClassTable(); }
};

// A prototype and the parts expected from it; variadic is 1 when the list ends in an ellipsis.
struct PrototypeCase {
    const char* prototype;
    const char* returnType;
    const char* name;
    Params params;
    int variadic;
};

TEST_F(FunctionDescriptionTest, PrototypesGiveReturnTypeNameAndParameters)
{
    // A missing return type reads as int, and a lone void means no parameters. Taking the name out
    // of a declarator leaves the rest: "char buf[]" gives "char []", and "long x [ 4 ]" keeps the
    // blanks on both sides of x. A function pointer loses its own parameter list. The ellipsis
    // counts as a nameless parameter, with or without a comma before it.
    const PrototypeCase cases[] = {
        {"foo(int a);", "int", "foo", {{"int", "a"}}, 0},
        {"void foo(void);", "void", "foo", {}, 0},
        {"int foo();", "int", "foo", {}, 0},
        {"int foo(int, char *);", "int", "foo", {{"int", ""}, {"char *", ""}}, 0},
        {"struct tm *foo(unsigned long t);", "struct tm *", "foo", {{"unsigned long", "t"}}, 0},
        {"int foo(char buf[], void (*fp)(int));", "int", "foo", {{"char []", "buf"}, {"void (*)()", "fp"}}, 0},
        {"int foo(char *fmt ...);", "int", "foo", {{"char *", "fmt"}, {"...", ""}}, 1},
        {"int foo(char *fmt, ...);", "int", "foo", {{"char *", "fmt"}, {"...", ""}}, 1},
        {"char *foo(char *dest, const char *src,\n         int n, ...);", "char *", "foo",
         {{"char *", "dest"}, {"const char *", "src"}, {"int", "n"}, {"...", ""}}, 1},
        {"unsigned   long  foo ( long x [ 4 ] ) ;", "unsigned   long", "foo", {{"long  [ 4 ]", "x"}}, 0},
    };
    for (const PrototypeCase& c : cases) {
        const std::string text = std::string("foo   <LIB.LIB>\n\nSYNTAX: ") + c.prototype + "\n\nDESCRIPTION: Does it.\n";
        FuncDescription d(text.c_str());
        EXPECT_EQ(d.errorCode, 0) << c.prototype;
        EXPECT_EQ(d.returnType, c.returnType) << c.prototype;
        EXPECT_EQ(d.name, c.name) << c.prototype;
        EXPECT_EQ(paramsOf(d), c.params) << c.prototype;
        EXPECT_EQ(d.variadic, c.variadic) << c.prototype;
        EXPECT_EQ(d.syntax, c.prototype) << "the prototype as written, through its semicolon";
        EXPECT_EQ(d.description, "Does it.") << c.prototype;
    }
}

TEST_F(FunctionDescriptionTest, SectionsTakeTheirTextsAndParameterDescriptionsNeedTheirParameter)
{
    // With two parameters only numbers 1 and 2 find a target, and only after SYNTAX has been read;
    // the early 1, the 0 and the 3 are dropped. Blanks inside a keyword may be missing, added or
    // repeated.
    FuncDescription d("foo\n"
                      "PARAMETER1: too early\n"
                      "SYNTAX: int foo(int a, int b);\n"
                      "PARAMETER0: zero\n"
                      "PARAMETER1: The first\n   over two lines.  \n"
                      "PARAMETER3: no third\n"
                      "PARAMETER 2:\tThe second\n"
                      "RETURNVALUE: A value.\n"
                      "KEY   WORDS: one, two\n"
                      "syntax: int foo(void);\n"
                      "SYNTAX int\n"
                      "DESCRIPTION: First.\n"
                      "DESCRIPTION: Second.\n");
    EXPECT_EQ(d.errorCode, 0);
    ASSERT_EQ(d.paramCount(), 2);
    // Line breaks and indentation inside a text stay; only the blanks at its end go.
    EXPECT_EQ(d.params[0].description, "The first\n   over two lines.");
    EXPECT_EQ(d.params[1].description, "The second");
    EXPECT_EQ(d.returnValue, "A value.");
    EXPECT_EQ(d.keyWords, "one, two\nsyntax: int foo(void);\nSYNTAX int")
        << "lower-case keywords and a keyword without its colon are plain text";
    EXPECT_EQ(d.description, "Second.") << "a later section replaces an earlier one";
    // An index past the two parameters yields an empty parameter instead of failing.
    EXPECT_EQ(d.getParameter(5).type, "");
}

TEST_F(FunctionDescriptionTest, APrototypeWithoutSemicolonRunsOnIntoTheNextKeyword)
{
    FuncDescription d("foo\nSYNTAX: int foo(int a)\nDESCRIPTION: Text.\n");
    EXPECT_EQ(d.errorCode, 0);
    // The syntax text swallows the next keyword with its colon, yet that keyword still opens its
    // own section.
    EXPECT_EQ(d.syntax, "int foo(int a)\nDESCRIPTION: ");
    EXPECT_EQ(d.description, "Text.");
    EXPECT_EQ(paramsOf(d), (Params{{"int", "a"}}));
}

TEST_F(FunctionDescriptionTest, ABrokenPrototypeRecordsTheErrorAndLaterSectionsAreStillRead)
{
    struct Case {
        const char* text;
        const char* returnValue;
    };
    // The first text has a complete declaration but neither a semicolon nor a following keyword to
    // end it; the others leave a parenthesis or bracket open.
    const Case cases[] = {
        {"foo\nSYNTAX: int foo(int a)", ""},
        {"foo\nSYNTAX: int foo(int a\nRETURN VALUE: kept\n", "kept"},
        {"foo\nSYNTAX: int foo(char b[4);\nRETURN VALUE: kept\n", "kept"},
        {"foo\nSYNTAX: int foo(void (*fp)(int\n", ""},
    };
    for (const Case& c : cases) {
        FuncDescription d(c.text);
        EXPECT_EQ(d.errorCode, kDescriptionSyntaxError) << c.text;
        EXPECT_EQ(d.syntax, "") << c.text;
        EXPECT_EQ(d.returnValue, c.returnValue) << c.text;
    }
    // Parameter descriptions after an error are dropped.
    FuncDescription d("foo\nSYNTAX: int foo(int a, int b\nPARAMETER1: lost\n");
    EXPECT_EQ(d.errorCode, kDescriptionSyntaxError);
    // The comma completed "int a" before the error, so that parameter stays; "int b" was never
    // closed off and is not recorded.
    ASSERT_EQ(d.paramCount(), 1);
    EXPECT_EQ(d.params[0].description, "");
}

TEST_F(FunctionDescriptionTest, DeepNestingAndRandomBytesEndInTheErrorWithoutHarm)
{
    // 16000 open parentheses would exhaust the stack of a parser that recursed without a limit.
    // The parse must give up with the error and still find the next section.
    const std::string deep = "foo\nSYNTAX: int " + std::string(16000, '(') + "x;\nKEY WORDS: after\n";
    FuncDescription nested(deep.c_str());
    EXPECT_EQ(nested.errorCode, kDescriptionSyntaxError);
    EXPECT_EQ(nested.keyWords, "after");

    const std::string stars = "foo\nSYNTAX: int foo(" + std::string(5000, '*') + std::string(300, '(') + ");\n";
    EXPECT_EQ(FuncDescription(stars.c_str()).errorCode, kDescriptionSyntaxError);

    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const char alphabet[] = "SYNTAX:PARAMETER1 ()[]*,;.&abc\n\t \x81\x40\xFF";
    for (int round = 0; round < 300; ++round) {
        std::string text = "foo\nSYNTAX: ";
        const int length = static_cast<int>(random() % 400);
        // Odd rounds use bytes 1 to 255, since a zero would end the C string early; even rounds
        // draw from the alphabet without its terminating zero, which gives many near-keywords and
        // brackets.
        for (int i = 0; i < length; ++i)
            text += round % 2 ? static_cast<char>(random() % 255 + 1)
                              : alphabet[random() % (sizeof alphabet - 1)];
        FuncDescription d(text.c_str());
        EXPECT_TRUE(d.errorCode == 0 || d.errorCode == kDescriptionSyntaxError);
        for (const Parameter& p : d.params) {
            // The length limits must hold for parameters kept from a failed parse too.
            EXPECT_LE(p.type.size(), kParameterTypeLimit);
            EXPECT_LE(p.name.size(), kParameterNameLimit);
        }
    }
}

TEST_F(FunctionDescriptionTest, OverlongParameterTextsAreCut)
{
    // A name of 40 characters keeps its first 32, while the 22-character type fits whole.
    const std::string longName(40, 'n');
    const std::string text = "foo\nSYNTAX: int foo(unsigned long long int " + longName + ");\nPARAMETER1: " +
                             std::string(3000, 'd') + "\n";
    FuncDescription d(text.c_str());
    ASSERT_EQ(d.paramCount(), 1);
    EXPECT_EQ(d.params[0].name, longName.substr(0, 32));
    EXPECT_EQ(d.params[0].type, "unsigned long long int");
    EXPECT_EQ(d.params[0].description.size(), kParameterDescriptionLimit);
}

} // namespace
