// A statement's position as a dimension: every kind of statement, without a
// label and with each kind of label (case, default, a goto label, two
// labels), a costatement too, as the whole body of every construct that
// takes one (if, the then and the else of if-else, for, while, do,
// switch), compiled with the kit's BIOS and run on both CPUs. Each case is one function of C whose text
// the host compiles too: what the host's function returns is what C gives.
// The construct stands in "case 0:" of a switch on k inside a loop of two
// passes, so that break and continue always have a target and a case or
// default label of the body is one of that switch's (or, in a switch
// construct, of its own); a goto label is also jumped to from before the
// loop when k is 3. Each function runs with k from 0 to 3.
#include "tests/compcore/driver/generated_program_run.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

#pragma GCC diagnostic ignored "-Wunused-label"
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wdangling-else"
#pragma GCC diagnostic ignored "-Wempty-body"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wswitch-unreachable"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"

#define TEXT_OF(...) #__VA_ARGS__
#define EXPANDED_TEXT(...) TEXT_OF(__VA_ARGS__)

// The statements, each one statement of C.
#define S_EXPRESSION n += 3;
#define S_COMPOUND { n += 3; n *= 2; }
#define S_IF if (j) n += 5;
#define S_IF_ELSE if (j) n += 5; else n += 7;
#define S_SWITCH switch (j) { case 1: n += 11; break; default: n += 13; }
#define S_FOR for (m = 0; m < 3; m++) n += 2;
#define S_WHILE while (m < 2) n += ++m;
#define S_DO do n += 4; while (++m < 2);
#define S_BREAK break;
#define S_CONTINUE continue;
#define S_RETURN return n + 500;
#define S_GOTO goto out;
#define S_EMPTY ;
// A costatement without waitfor or yield runs its body whole each time it
// is reached: the host compiles the block, the program says "costate" in
// front of it (see kCostateBody).
#define S_COSTATE { n += 30; }

// The labels, and what jumps to a goto label before the loop.
#define L_NONE(...) __VA_ARGS__
#define L_CASE(...) case 1: __VA_ARGS__
#define L_DEFAULT(...) default: __VA_ARGS__
#define L_GOTO(...) lab: __VA_ARGS__
#define L_TWO(...) lab: again: __VA_ARGS__
#define L_CASE_GOTO(...) case 1: lab: __VA_ARGS__
#define L_NONE_ENTRY
#define L_CASE_ENTRY
#define L_DEFAULT_ENTRY
#define L_GOTO_ENTRY if (k == 3) goto lab;
#define L_TWO_ENTRY if (k == 3) goto again;
#define L_CASE_GOTO_ENTRY if (k == 3) goto lab;

// The constructs, the labelled statement their whole body.
#define C_IF(...) if (j == 0) __VA_ARGS__
#define C_THEN(...) if (j == 0) __VA_ARGS__ else n += 50;
#define C_ELSE(...) if (j == 0) n += 60; else __VA_ARGS__
#define C_FOR(...) for (i = 0; i < 3; i++) __VA_ARGS__
#define C_WHILE(...) while (i++ < 3) __VA_ARGS__
#define C_DO(...) do __VA_ARGS__ while (i++ < 2);
#define C_SWITCH(...) switch (k + j) __VA_ARGS__

// The function around the construct, as the host compiles it.
#define CASE_BODY(entry, ...)                          \
    int n = 0, i = 0, j = 0, m = 0;                    \
    entry for (j = 0; j < 2; j++)                      \
    {                                                  \
        i = 0;                                         \
        m = 0;                                         \
        switch (k) {                                   \
        case 0:                                        \
            __VA_ARGS__                                \
        }                                              \
        n += 100;                                      \
    }                                                  \
    out:                                               \
    return n;

struct PositionCase {
    const char* construct;
    const char* label;
    const char* statement;
    const char* entry;
    const char* body;
    int (*host)(int k);
};

#define ONE_CASE(C, L, S)                                                            \
    {#C, #L, #S, EXPANDED_TEXT(L##_ENTRY), EXPANDED_TEXT(C(L(S))), [](int k) -> int { \
         CASE_BODY(L##_ENTRY, C(L(S)))                                               \
     }},
#define EVERY_STATEMENT(C, L)                                                              \
    ONE_CASE(C, L, S_EXPRESSION) ONE_CASE(C, L, S_COMPOUND) ONE_CASE(C, L, S_IF)           \
    ONE_CASE(C, L, S_IF_ELSE) ONE_CASE(C, L, S_SWITCH) ONE_CASE(C, L, S_FOR)               \
    ONE_CASE(C, L, S_WHILE) ONE_CASE(C, L, S_DO) ONE_CASE(C, L, S_BREAK)                   \
    ONE_CASE(C, L, S_CONTINUE) ONE_CASE(C, L, S_RETURN) ONE_CASE(C, L, S_GOTO)             \
    ONE_CASE(C, L, S_EMPTY) ONE_CASE(C, L, S_COSTATE)
#define EVERY_LABEL(C)                                                                     \
    EVERY_STATEMENT(C, L_NONE) EVERY_STATEMENT(C, L_CASE) EVERY_STATEMENT(C, L_DEFAULT)    \
    EVERY_STATEMENT(C, L_GOTO) EVERY_STATEMENT(C, L_TWO) EVERY_STATEMENT(C, L_CASE_GOTO)

// One table per construct: one program each.
const std::vector<std::vector<PositionCase>>& tables()
{
    static const std::vector<std::vector<PositionCase>> all = {
        {EVERY_LABEL(C_IF)},  {EVERY_LABEL(C_THEN)},  {EVERY_LABEL(C_ELSE)},  {EVERY_LABEL(C_FOR)},
        {EVERY_LABEL(C_WHILE)}, {EVERY_LABEL(C_DO)}, {EVERY_LABEL(C_SWITCH)},
    };
    return all;
}


constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;
constexpr int kSelectors = 4;   // k from 0 to 3
constexpr char kCostateBody[] = "{ n += 30; }";

// The body as the program says it: the costatement's block with its keyword.
std::string programBody(const std::string& body)
{
    const size_t at = body.find(kCostateBody);
    return at == std::string::npos ? body : body.substr(0, at) + "costate " + body.substr(at);
}

// The case as a function of the program; the same text the host compiled.
std::string functionText(const PositionCase& c, int number)
{
    return "int c" + std::to_string(number) + "(int k)\n{\n    int n, i, j, m;\n    n = 0; i = 0; j = 0; m = 0;\n    " +
           c.entry + "\n    for (j = 0; j < 2; j++) {\n        i = 0;\n        m = 0;\n        switch (k) {\n" +
           "        case 0:\n            " + programBody(c.body) + "\n        }\n        n += 100;\n    }\nout:\n    return n;\n}\n\n";
}

struct Constructs {
    static std::string rowName(int row)
    {
        std::string name = tables()[static_cast<size_t>(row)].front().construct;
        return name.substr(2);
    }
    static std::string rowDescription(int row) { return "the body of " + rowName(row); }
};
using Case = TableCase<Constructs>;

class StatementPositionTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(StatementPositionTest, EveryLabelledStatementAsTheWholeBodyGivesWhatCGives)
{
    const std::vector<PositionCase>& table = tables()[static_cast<size_t>(GetParam().row)];
    std::string program;
    std::string calls;
    std::vector<ExpectedBytes> expected;
    uint16_t offset = 0;
    for (size_t n = 0; n < table.size(); ++n) {
        const PositionCase& c = table[n];
        program += functionText(c, static_cast<int>(n));
        for (int k = 0; k < kSelectors; ++k) {
            char line[80];
            std::snprintf(line, sizeof line, "    *(int *)0x%04X = c%d(%d);\n", kResultArea + offset,
                          static_cast<int>(n), k);
            calls += line;
            const auto value = static_cast<uint16_t>(c.host(k));
            expected.push_back({std::string(c.label) + " " + c.statement + ": " + c.body + " k=" + std::to_string(k),
                                offset, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}});
            offset = static_cast<uint16_t>(offset + 2);
        }
    }
    program += "int main()\n{\n" + calls + "    return 0;\n}\n";
    folder_.addFile("position.c", program);

    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("position.c", GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("position.c", simulator, kRamStart, kRamEnd, kStepLimit));
    EXPECT_EQ(countWrongResults(simulator, kResultArea, expected, "value"), 0) << "of " << expected.size() << " cases";
}

INSTANTIATE_TEST_SUITE_P(StatementPositions, StatementPositionTest,
                         testing::ValuesIn(allCases<Case>(static_cast<int>(tables().size()))),
                         tableCaseName<Constructs>);

}  // namespace
