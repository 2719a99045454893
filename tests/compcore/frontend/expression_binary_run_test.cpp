// Whole expressions through the expression entry, run on the simulator on
// both CPUs: each binary level takes its own operators, the operators agree
// with C on every arithmetic type, "||" and "&&" give 0 or 1, assignments
// store right to left, and the conditional operator selects and converts.
#include "tests/compcore/frontend/expression_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/input/compile_switches.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr uint16_t kA = 0xB000;
constexpr uint16_t kB = 0xB004;
constexpr uint16_t kC = 0xB008;
constexpr uint16_t kX = 0xB00C;

class ExpressionEntryRunTest : public ExpressionTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ExpressionTest::SetUp();
        assembleKit({"RTINT.LIB", "RTLONG.LIB", "RTFLOAT.LIB", "RTCONV.LIB", "RTMEM.LIB", "STARTUP.LIB"});
    }
    bool maker() const { return GetParam(); }

    // Declares a, b, c and x of the type, under names of their own for each
    // call (a fresh set of symbols), and runs the text with their values.
    uint32_t withVariables(const std::string& text, int32_t type, uint32_t a, uint32_t b, uint32_t c = 0,
                           uint32_t x = 0)
    {
        const std::string suffix = std::to_string(++sets_);
        std::string named;
        for (size_t i = 0; i < text.size(); ++i) {
            const char ch = text[i];
            const bool alone = (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))) &&
                               (i + 1 == text.size() || !std::isalnum(static_cast<unsigned char>(text[i + 1])));
            named += ch;
            if (alone && (ch == 'a' || ch == 'b' || ch == 'c' || ch == 'x'))
                named += suffix;
        }
        global(("a" + suffix).c_str(), type, kA);
        global(("b" + suffix).c_str(), type, kB);
        global(("c" + suffix).c_str(), type, kC);
        global(("x" + suffix).c_str(), type, kX);
        const int size = typeSize(type);
        return runExpression(named, maker(), [=](sim::Simulator& s) {
            poke(s, kA, a, size);
            poke(s, kB, b, size);
            poke(s, kC, c, size);
            poke(s, kX, x, size);
        });
    }

    int sets_ = 0;
};

struct LevelCase {
    const char* text;
    uint32_t value;   // the expression's value
    uint16_t x;       // x afterwards
    uint16_t a;       // a afterwards
};

TEST_P(ExpressionEntryRunTest, EachLevelTakesItsOwnOperators)
{
    // a = 6, b = 3, c = 0, x = 5 before each run.
    const LevelCase cases[] = {
        {"a&&b", 1, 5, 6},        {"a&b", 2, 5, 6},           {"a||b", 1, 5, 6},
        {"a|b", 7, 5, 6},         {"a^b", 5, 5, 6},           {"x<<2", 20, 5, 6},
        {"x<2", 0, 5, 6},         {"x<<=2", 20, 20, 6},       {"x<=5", 1, 5, 6},
        {"x<=2", 0, 5, 6},        {"x>>=1", 2, 2, 6},         {"x>>1", 2, 5, 6},
        {"a^=b", 5, 5, 5},        {"a-b-x", 0xFFFE, 5, 6},    {"a/b*x", 10, 5, 6},
        {"a+b*x", 21, 5, 6},      {"(a+b)*x", 45, 5, 6},      {"a==b", 0, 5, 6},
        {"a!=b", 1, 5, 6},        {"a>b==1", 1, 5, 6},        {"a&b|x", 7, 5, 6},
        {"a|b&c", 6, 5, 6},       {"a||c&&0", 1, 5, 6},       {"c&&a||b", 1, 5, 6},
        {"a%=x", 1, 5, 1},        {"a*=b-1", 12, 5, 12},      {"a-=b", 3, 5, 3},
        {"x = 1, a", 6, 1, 6},    {"x+=a, x*2", 22, 11, 6},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        EXPECT_EQ(withVariables(c.text, kTypeInt, 6, 3, 0, 5), c.value);
        EXPECT_EQ(peek(*lastRun, kX, 2), c.x);
        EXPECT_EQ(peek(*lastRun, kA, 2), c.a);
        EXPECT_EQ(messages(), Strings{});
    }
}

// The C result of a op b for the type (masked to its size), or nullopt
// when C leaves it undefined.
struct OperatorCase {
    const char* text;
    std::function<int64_t(int64_t, int64_t)> apply;
    bool comparison;
};

const OperatorCase kOperators[] = {
    {"+", [](int64_t a, int64_t b) { return a + b; }, false},
    {"-", [](int64_t a, int64_t b) { return a - b; }, false},
    {"*", [](int64_t a, int64_t b) { return a * b; }, false},
    {"/", [](int64_t a, int64_t b) { return a / b; }, false},
    {"%", [](int64_t a, int64_t b) { return a % b; }, false},
    {"<<", [](int64_t a, int64_t b) { return a << b; }, false},
    {">>", [](int64_t a, int64_t b) { return a >> b; }, false},
    {"&", [](int64_t a, int64_t b) { return a & b; }, false},
    {"|", [](int64_t a, int64_t b) { return a | b; }, false},
    {"^", [](int64_t a, int64_t b) { return a ^ b; }, false},
    {"==", [](int64_t a, int64_t b) { return int64_t(a == b); }, true},
    {"!=", [](int64_t a, int64_t b) { return int64_t(a != b); }, true},
    {"<", [](int64_t a, int64_t b) { return int64_t(a < b); }, true},
    {">", [](int64_t a, int64_t b) { return int64_t(a > b); }, true},
    {"<=", [](int64_t a, int64_t b) { return int64_t(a <= b); }, true},
    {">=", [](int64_t a, int64_t b) { return int64_t(a >= b); }, true},
};

// A raw value of the type as the C value it stands for.
int64_t cValue(int32_t type, uint32_t raw)
{
    switch (type) {
    case kTypeInt:
        return static_cast<int16_t>(raw);
    case kTypeUnsigned:
        return static_cast<uint16_t>(raw);
    case kTypeLong:
        return static_cast<int32_t>(raw);
    default:
        return raw;
    }
}

TEST_P(ExpressionEntryRunTest, IntegerOperatorsAgreeWithC)
{
    struct Pair {
        uint32_t a;
        uint32_t b;
    };
    const struct {
        int32_t type;
        std::vector<Pair> pairs;
    } types[] = {
        {kTypeInt, {{7, 3}, {0xFFF9, 2}, {0x7FFF, 1}, {0x8000, 3}, {5, 0xFFFD}, {0x8000, 0x7FFF}}},
        {kTypeUnsigned, {{7, 3}, {0xFFF9, 2}, {0x7FFF, 1}, {0x8000, 3}, {0x8000, 0x7FFF}}},
        {kTypeLong, {{100000, 7}, {static_cast<uint32_t>(-100000), 3}, {0x7FFF, 0x8000}, {0xFFFFFFFF, 1}, {5, 17}}},
    };
    for (const auto& t : types) {
        const int bits = 8 * typeSize(t.type);
        const uint64_t mask = bits == 32 ? 0xFFFFFFFFull : 0xFFFFull;
        for (const Pair& p : t.pairs) {
            const int64_t a = cValue(t.type, p.a);
            const int64_t b = cValue(t.type, p.b);
            for (const OperatorCase& o : kOperators) {
                const std::string op = o.text;
                const bool shift = op == "<<" || op == ">>";
                if ((op == "/" || op == "%") && b == 0)
                    continue;
                if (shift && (b < 0 || b >= bits))
                    continue;
                SCOPED_TRACE(testing::Message() << "type " << t.type << ": " << a << " " << op << " " << b);
                int64_t expected = o.apply(a, b);
                if (shift && op == "<<")
                    expected = static_cast<int64_t>((static_cast<uint64_t>(a) << b) & mask);
                const uint64_t resultMask = o.comparison ? 0xFFFFull : mask;
                clearMessages();
                const uint32_t got = withVariables("a " + op + " b", t.type, p.a, p.b);
                EXPECT_EQ(got & resultMask, static_cast<uint64_t>(expected) & resultMask);
                EXPECT_EQ(messages(), Strings{});
            }
        }
    }
}

TEST_P(ExpressionEntryRunTest, FloatOperatorsAgreeWithC)
{
    const std::pair<float, float> pairs[] = {{1.5f, 0.25f}, {-3.0f, 2.0f}, {0.5f, 0.5f}, {100.0f, -0.125f}};
    for (const auto& [a, b] : pairs) {
        for (const OperatorCase& o : kOperators) {
            const std::string op = o.text;
            if (op == "%" || op == "<<" || op == ">>" || op == "&" || op == "|" || op == "^")
                continue;
            SCOPED_TRACE(testing::Message() << a << " " << op << " " << b);
            clearMessages();
            const uint32_t got = withVariables("a " + op + " b", kTypeFloat, floatBits(a), floatBits(b));
            if (o.comparison) {
                const bool truth = op == "==" ? a == b : op == "!=" ? a != b : op == "<" ? a < b
                                 : op == ">"  ? a > b  : op == "<=" ? a <= b : a >= b;
                EXPECT_EQ(got & 0xFFFF, truth ? 1u : 0u);
            } else {
                const float expected = op == "+" ? a + b : op == "-" ? a - b : op == "*" ? a * b : a / b;
                EXPECT_FLOAT_EQ(floatOf(got), expected);
            }
            EXPECT_EQ(messages(), Strings{});
        }
    }
}

TEST_P(ExpressionEntryRunTest, LogicalOperatorsGiveZeroOrOne)
{
    const uint32_t values[] = {0, 1, 5};
    for (uint32_t a : values) {
        for (uint32_t b : values) {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            EXPECT_EQ(withVariables("a || b", kTypeInt, a, b), (a || b) ? 1u : 0u);
            EXPECT_EQ(withVariables("a && b", kTypeInt, a, b), (a && b) ? 1u : 0u);
            EXPECT_EQ(withVariables("a && b || c", kTypeInt, a, b, 1), 1u);
            EXPECT_EQ(withVariables("0 || b", kTypeInt, a, b), b ? 1u : 0u);
            EXPECT_EQ(withVariables("1 && a", kTypeInt, a, b), a ? 1u : 0u);
            EXPECT_EQ(withVariables("(a < b) + 1", kTypeInt, a, b), a < b ? 2u : 1u);
        }
    }
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionEntryRunTest, AssignmentsStoreRightToLeft)
{
    // a = 6, b = 3, c = 2 before each run.
    EXPECT_EQ(withVariables("a = b = c", kTypeInt, 6, 3, 2), 2u);
    EXPECT_EQ(peek(*lastRun, kA, 2), 2u);
    EXPECT_EQ(peek(*lastRun, kB, 2), 2u);
    EXPECT_EQ(withVariables("a += b += c", kTypeInt, 6, 3, 2), 11u);
    EXPECT_EQ(peek(*lastRun, kB, 2), 5u);
    EXPECT_EQ(peek(*lastRun, kA, 2), 11u);
    EXPECT_EQ(withVariables("a == b", kTypeInt, 6, 3, 2), 0u);
    EXPECT_EQ(gEndedInAssignment, 0);
    EXPECT_EQ(peek(*lastRun, kA, 2), 6u);
    EXPECT_EQ(withVariables("a = b + c * 2", kTypeLong, 0, 0x10000, 3), 0x10006u);
    EXPECT_EQ(peek(*lastRun, kA, 4), 0x10006u);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionEntryRunTest, AssignmentsConvertToTheLeftType)
{
    global("c", kTypeChar, kA);
    global("i", kTypeInt, kB);
    global("l", kTypeLong, kC);
    const auto cells = [](sim::Simulator& s) {
        poke(s, kA, 200, 1);
        poke(s, kB, 0x1234, 2);
        poke(s, kC, 0xFFFFFFFF, 4);
    };
    runExpression("c = i", maker(), cells);
    EXPECT_EQ(peek(*lastRun, kA, 1), 0x34u);
    runExpression("l = i", maker(), cells);
    EXPECT_EQ(peek(*lastRun, kC, 4), 0x1234u);
    runExpression("i = c", maker(), cells);
    EXPECT_EQ(peek(*lastRun, kB, 2), 200u);
    EXPECT_EQ(runExpression("i = c + 100", maker(), cells), 300u);
    runExpression("l = -1", maker(), cells);
    EXPECT_EQ(peek(*lastRun, kC, 4), 0xFFFFFFFFu);
    // The value of an assignment is the left side's value after it.
    EXPECT_EQ(runExpression("i = c = i + 200", maker(), cells), 0xFCu);
    EXPECT_EQ(peek(*lastRun, kB, 2), 0xFCu);
    EXPECT_EQ(runExpression("l = i = l", maker(), cells), 0xFFFFFFFFu);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionEntryRunTest, StoresThroughPointersAndIntoTheFrame)
{
    constexpr int16_t kOffset = 2;
    if (!maker())
        gFunctionFlags[1] = kFunctionUseIxBit;
    frameVariable("local", kTypeInt, kOffset);
    global("x", kTypeInt, kX);
    global("p", kTypeInt, kA, kLevelPointer);
    const auto cells = [this](sim::Simulator& s) {
        const uint16_t base = s.regs().sp;
        if (!maker())
            s.regs().ix = static_cast<uint16_t>(base - kOffset);
        poke(s, base, 300, 2);
        poke(s, kX, 41, 2);
        poke(s, kA, kX, 2);
    };
    EXPECT_EQ(runExpression("*p = 7", maker(), cells), 7u);
    EXPECT_EQ(peek(*lastRun, kX, 2), 7u);
    EXPECT_EQ(runExpression("*p += 1", maker(), cells), 42u);
    EXPECT_EQ(peek(*lastRun, kX, 2), 42u);
    EXPECT_EQ(runExpression("*p <<= local - 298", maker(), cells), 164u);
    EXPECT_EQ(peek(*lastRun, kX, 2), 164u);
    EXPECT_EQ(runExpression("local = x + 1", maker(), cells), 42u);
    EXPECT_EQ(peek(*lastRun, sim::kStackTop, 2), 42u);
    EXPECT_EQ(runExpression("local -= 100", maker(), cells), 200u);
    EXPECT_EQ(peek(*lastRun, sim::kStackTop, 2), 200u);
    EXPECT_EQ(runExpression("x = local++", maker(), cells), 300u);
    EXPECT_EQ(peek(*lastRun, kX, 2), 300u);
    EXPECT_EQ(peek(*lastRun, sim::kStackTop, 2), 301u);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionEntryRunTest, StatementsStoreConstantsDirectly)
{
    constexpr int16_t kOffset = 2;
    if (!maker())
        gFunctionFlags[1] = kFunctionUseIxBit;
    frameVariable("local", kTypeInt, kOffset);
    global("c", kTypeChar, kA);
    global("l", kTypeLong, kB);
    global("p", kTypeInt, kC, kLevelPointer);
    global("x", kTypeInt, kX);
    const auto statement = [&](const char* text) {
        SCOPED_TRACE(text);
        useCpu(maker());
        startCode();
        setText(text);
        compileExpressionStatement();
        EXPECT_EQ(gStackDepth, 0);
        emitAsmLine("ret");
        lastRun = std::make_unique<sim::Simulator>(callEmitted(maker(), [&](sim::Simulator& s) {
            if (!maker())
                s.regs().ix = static_cast<uint16_t>(s.regs().sp - kOffset);
            poke(s, kC, kX, 2);
            poke(s, kX, 0xAAAA, 2);
        }));
    };
    statement("*p = 5");
    EXPECT_EQ(peek(*lastRun, kX, 2), 5u);
    statement("c = 300");
    EXPECT_EQ(peek(*lastRun, kA, 1), 44u);
    statement("l = -2");
    EXPECT_EQ(peek(*lastRun, kB, 4), 0xFFFFFFFEu);
    statement("local = 7, x = local + 1");
    EXPECT_EQ(peek(*lastRun, sim::kStackTop, 2), 7u);
    EXPECT_EQ(peek(*lastRun, kX, 2), 8u);
    statement("x += 0x1111");
    EXPECT_EQ(peek(*lastRun, kX, 2), 0xBBBBu);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionEntryRunTest, StructuresAreCopiedWhole)
{
    const int16_t s = structure("S", {"a", "b", "c"});
    const int16_t t = structure("T", {"d", "e", "f"});
    global("s1", s, kA);
    global("s2", s, kA + 0x10);
    global("t1", t, kA + 0x20);
    const auto cells = [](sim::Simulator& sim) {
        for (uint16_t k = 0; k < 3; ++k) {
            poke(sim, static_cast<uint16_t>(kA + 0x10 + 2 * k), 0x100u + k, 2);
            poke(sim, static_cast<uint16_t>(kA + 0x20 + 2 * k), 0x200u + k, 2);
        }
    };
    gShowTrivialWarnings = 1;
    runExpression("s1 = s2", maker(), cells);
    for (uint16_t k = 0; k < 3; ++k)
        EXPECT_EQ(peek(*lastRun, static_cast<uint16_t>(kA + 2 * k), 2), 0x100u + k);
    EXPECT_EQ(messages(), Strings{});
    runExpression("s1 = t1", maker(), cells);
    for (uint16_t k = 0; k < 3; ++k)
        EXPECT_EQ(peek(*lastRun, static_cast<uint16_t>(kA + 2 * k), 2), 0x200u + k);
    EXPECT_EQ(messages(), Strings{text(436)});
    gShowTrivialWarnings = 0;
}

TEST_P(ExpressionEntryRunTest, TheConditionalOperatorSelectsAndConverts)
{
    global("k", kTypeInt, kX);
    global("a", kTypeInt, kA);
    global("b", kTypeInt, kB);
    global("c", kTypeChar, kC);
    global("i", kTypeInt, kC + 2);
    global("l", kTypeLong, kC + 8);
    const auto cells = [](uint16_t k) {
        return [=](sim::Simulator& s) {
            poke(s, kX, k, 2);
            poke(s, kA, 11, 2);
            poke(s, kB, 22, 2);
            poke(s, kC, 200, 1);
            poke(s, kC + 2, 0xFFFF, 2);
            poke(s, kC + 8, 0x12345678, 4);
        };
    };
    for (uint16_t k : {0, 1, 7}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(runExpression("k ? a : b", maker(), cells(k)), k ? 11u : 22u);
        EXPECT_EQ(runExpression("k ? c : i", maker(), cells(k)), k ? 200u : 0xFFFFu);
        EXPECT_EQ(runExpression("k ? i : c", maker(), cells(k)), k ? 0xFFFFu : 200u);
        EXPECT_EQ(runExpression("k ? 1L : 2", maker(), cells(k)), k ? 1u : 2u);
        EXPECT_EQ(lastOperand.type, kTypeLong);
        EXPECT_EQ(runExpression("k ? i : l", maker(), cells(k)), k ? 0xFFFFFFFFu : 0x12345678u);
        EXPECT_EQ(runExpression("k ? l : i", maker(), cells(k)), k ? 0x12345678u : 0xFFFFFFFFu);
        EXPECT_EQ(runExpression("k ? a : k ? b : 3", maker(), cells(k)), k ? 11u : 3u);
        EXPECT_EQ(runExpression("a = k ? 5 : 6", maker(), cells(k)), k ? 5u : 6u);
        EXPECT_EQ(peek(*lastRun, kA, 2), k ? 5u : 6u);
    }
    EXPECT_EQ(messages(), Strings{});
}

INSTANTIATE_TEST_SUITE_P(BothCpus, ExpressionEntryRunTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Makers" : "Z180"; });

}  // namespace
