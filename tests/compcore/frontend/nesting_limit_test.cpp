// The bound on the front end's nesting in whole compiles: text nested deeper
// than the stack can hold is one message and the compile goes on after it;
// deep but sane nesting spread over lines compiles and runs.
#include "tests/compcore/frontend/function_fixture.h"

#include <string>

namespace {

constexpr unsigned kExpressionTooDeep = 2146;
constexpr unsigned kStatementsTooDeep = 2147;

// The piece n times, in lines of about 100 characters.
std::string repeated(const std::string& piece, int n)
{
    std::string text;
    size_t lineStart = 0;
    for (int i = 0; i < n; ++i) {
        text += piece;
        if (text.size() - lineStart >= 100) {
            text += "\n";
            lineStart = text.size();
        }
    }
    return text;
}

// A function "deep" with the statement, then one that must still compile
// and run after it.
std::string programWith(const std::string& statement)
{
    return "int gq;\nint *gp;\nint ga[2];\nnodebug int deep(void)\n{\n" + statement +
           "\n    return 0;\n}\nnodebug int after(void) { return 3; }\n"
           "nodebug main()\n{\n#asm\n    call after\n    ld b,h\n    ld c,l\n#endasm\n}\n";
}

class NestingLimitTest : public FunctionTest {};

TEST_F(NestingLimitTest, TooDeepNestingIsOneMessageAndTheCompileGoesOn)
{
    constexpr int n = 5000;
    const struct {
        const char* name;
        std::string statement;
        unsigned message;
    } cases[] = {
        {"address-of after an operator", "gq = gq" + repeated("&", n) + "gq;", kExpressionTooDeep},
        {"negations", "gq = " + repeated("- ", n) + "gq;", kExpressionTooDeep},
        {"logical nots", "gq = " + repeated("!", n) + "gq;", kExpressionTooDeep},
        {"complements", "gq = " + repeated("~", n) + "gq;", kExpressionTooDeep},
        {"indirections", "gq = " + repeated("*", n) + "gp;", kExpressionTooDeep},
        {"increments", repeated("++", n) + "gq;", kExpressionTooDeep},
        {"casts", "gq = " + repeated("(int)", n) + "gq;", kExpressionTooDeep},
        {"parentheses", "gq = " + repeated("(", n) + "gq" + repeated(")", n) + ";", kExpressionTooDeep},
        {"indexes", "gq = " + repeated("ga[", n) + "0" + repeated("]", n) + ";", kExpressionTooDeep},
        {"sizeof of parentheses", "gq = " + repeated("sizeof(", n) + "gq" + repeated(")", n) + ";",
         kExpressionTooDeep},
        {"assignments", "gq" + repeated(" = gq", n) + ";", kExpressionTooDeep},
        {"compound assignments", "gq" + repeated(" += gq", n) + ";", kExpressionTooDeep},
        {"conditionals", "gq = " + repeated("gq ? 1 : ", n) + "0;", kExpressionTooDeep},
        {"blocks", repeated("{", n) + repeated("}", n), kStatementsTooDeep},
        {"if statements", repeated("if (gq) ", n) + ";", kStatementsTooDeep},
        {"else branches", repeated("if (gq) ; else ", n) + ";", kStatementsTooDeep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(compileProgram(programWith(c.statement)) & 2, 0);
        EXPECT_EQ(messages().size(), 1u) << joined();
        EXPECT_TRUE(listedNumber(c.message)) << joined();
    }
}

TEST_F(NestingLimitTest, TooDeepStructureDefinitionsAreOneMessage)
{
    std::string definition;
    for (int i = 0; i < 3000; ++i)
        definition += "struct s" + std::to_string(i) + " {\n";
    definition += "int x;\n";
    for (int i = 0; i < 3000; ++i)
        definition += "} m" + std::to_string(i) + ";\n";
    definition += ";\n";
    EXPECT_NE(compileProgram(definition + programWith("")) & 2, 0);
    EXPECT_TRUE(listedNumber(2148)) << joined();
}

TEST_F(NestingLimitTest, DeepParenthesesOverManyLinesCompileAndRun)
{
    // Each "(" ends its line: the reading of a cast's type name must not
    // lose its place when the blanks after "(" fetch the next line.
    const std::string program = "nodebug int f(void)\n{\n    return " + repeated("(\n", 150) + "5" +
                                repeated(")", 150) + " + (\n2);\n}\n"
                                "nodebug main()\n{\n#asm\n    call f\n    ld b,h\n    ld c,l\n#endasm\n}\n";
    ASSERT_EQ(compileProgram(program) & 2, 0) << joined();
    EXPECT_EQ(runImage(), 7u) << joined();
}

}  // namespace
