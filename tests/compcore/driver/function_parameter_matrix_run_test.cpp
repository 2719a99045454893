// Every way a parameter of function or function-pointer type is declared
// (in a definition, a prototype, abstract, old style, through a typedef)
// crossed with every way a function is named where it is called (in the
// callee, and as the argument the caller passes); run on both CPUs. C reads
// a parameter declared as a function as a pointer to one, and a function
// named as an operand as its address.
#include "tests/compcore/driver/generated_program_run.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

// A parameter form: the prototype, and the definition's head with its
// parameter named h (an old-style head carries its declarations).
struct ParameterForm {
    const char* name;
    const char* prototype;    // "%s" stands for the function's name
    const char* definition;   // likewise
};

const ParameterForm kParameterForms[] = {
    {"function", "int %s(int h(), int x);", "int %s(int h(), int x)"},
    {"function_typed", "int %s(int h(int), int x);", "int %s(int h(int), int x)"},
    {"abstract_function", "int %s(int (), int);", "int %s(int h(), int x)"},
    {"abstract_typed", "int %s(int (int), int);", "int %s(int (*h)(), int x)"},
    {"pointer", "int %s(int (*h)(), int x);", "int %s(int (*h)(), int x)"},
    {"abstract_pointer", "int %s(int (*)(), int);", "int %s(int h(), int x)"},
    {"typedef_function", "int %s(fn, int);", "int %s(fn h, int x)"},
    {"typedef_pointer", "int %s(fnp h, int x);", "int %s(fnp h, int x)"},
    {"old_style_function", "int %s();", "int %s(h, x)\nint h();\nint x;"},
    {"old_style_pointer", "int %s();", "int %s(h, x)\nint (*h)();\nint x;"},
};

// How the callee calls its parameter.
const char* const kCalls[] = {"h(x)", "(*h)(x)", "(**h)(x)", "(h)(x)", "(*(h))(x)"};

// How the caller names the function it passes, and which it is.
struct Argument {
    const char* text;
    bool twice;   // else thrice
};
const Argument kArguments[] = {
    {"twice", true},   {"&twice", true},       {"(thrice)", false},
    {"fp", true},      {"*fp", true},          {"k ? twice : thrice", false},
    {"k ? &thrice : &twice", true},
};

std::string withName(const char* pattern, const std::string& name)
{
    std::string text = pattern;
    const size_t at = text.find("%s");
    return text.replace(at, 2, name);
}

struct Matrix {
    std::string program;
    std::vector<ExpectedBytes> expected;
};

std::vector<uint8_t> intBytes(int value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

Matrix matrix()
{
    Matrix m;
    std::string prototypes = "typedef int fn();\ntypedef int (*fnp)();\n"
                             "int twice(int v) { return v + v; }\nint thrice(int v) { return 3 * v; }\n"
                             "int (*fp)();\nint k;\n";
    std::string definitions;
    std::string body = "    fp = twice;\n    k = 0;\n";
    int result = 0;
    for (const ParameterForm& form : kParameterForms) {
        for (size_t c = 0; c < sizeof kCalls / sizeof *kCalls; ++c) {
            const std::string name = std::string(form.name) + "_" + std::to_string(c);
            prototypes += withName(form.prototype, name) + "\n";
            definitions += withName(form.definition, name) + "\n{\n    return " + kCalls[c] + ";\n}\n";
            // Each declared form meets every argument form over its calls.
            for (size_t a = 0; a < 3; ++a) {
                const Argument& argument = kArguments[(3 * c + a) % (sizeof kArguments / sizeof *kArguments)];
                const int x = 1 + result % 50;
                char line[200];
                std::snprintf(line, sizeof line, "    ((int *)0xB000)[%d] = %s(%s, %d);\n", result, name.c_str(),
                              argument.text, x);
                body += line;
                // k is 0: a "?:" picks its third operand.
                m.expected.push_back({name + "(" + argument.text + ")", static_cast<uint16_t>(2 * result),
                                      intBytes(argument.twice ? 2 * x : 3 * x)});
                ++result;
            }
        }
    }
    m.program = prototypes + "int main()\n{\n" + body + "    return 0;\n}\n" + definitions;
    return m;
}

struct Builds {
    static std::string rowName(int) { return "parameters"; }
    static std::string rowDescription(int) { return "function parameters"; }
};
using BuildCase = TableCase<Builds>;

class FunctionParameterMatrixRunTest : public GeneratedProgramTest,
                                       public testing::WithParamInterface<BuildCase> {};

TEST_P(FunctionParameterMatrixRunTest, EveryDeclaredFormCallsTheFunctionPassedInEveryForm)
{
    const Matrix m = matrix();
    folder_.addFile("parameters.c", m.program);
    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("parameters.c", GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("parameters.c", simulator, kRamStart, kRamEnd, kStepLimit));
    EXPECT_EQ(countWrongResults(simulator, kResultArea, m.expected, "result"), 0) << "of " << m.expected.size();
}

std::vector<BuildCase> builds()
{
    return {{0, kMakerCpu, true}, {0, kZ180Cpu, true}, {0, kMakerCpu, false}, {0, kZ180Cpu, false}};
}

INSTANTIATE_TEST_SUITE_P(FunctionParameterMatrix, FunctionParameterMatrixRunTest, testing::ValuesIn(builds()),
                         tableCaseName<Builds>);

}  // namespace
