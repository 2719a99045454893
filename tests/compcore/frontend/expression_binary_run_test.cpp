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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The cells are four bytes apart, so each has room for a long or a float without touching its
// neighbour.
constexpr uint16_t kA = 0xB000;
constexpr uint16_t kB = 0xB004;
constexpr uint16_t kC = 0xB008;
constexpr uint16_t kX = 0xB00C;

// The parameter picks the CPU: true is the Maker and false the Z180, so each test below runs once
// on either.
class ExpressionEntryRunTest : public ExpressionTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ExpressionTest::SetUp();
        // The code of an expression can call run-time routines, so the libraries that hold them
        // are assembled before any expression runs.
        assembleKit({"RTINT.LIB", "RTLONG.LIB", "RTFLOAT.LIB", "RTCONV.LIB", "RTMEM.LIB", "STARTUP.LIB"});
    }
    bool maker() const { return GetParam(); }

    // Declares a, b, c and x of the type, under names of their own for each
    // call (a fresh set of symbols), and runs the text with their values.
    uint32_t withVariables(const std::string& text, int32_t type, uint32_t a, uint32_t b, uint32_t c = 0,
                           uint32_t x = 0)
    {
        // The number changes with each call, so a name can have another type in the next call
        // without meeting its earlier symbol.
        const std::string suffix = std::to_string(++sets_);
        std::string named;
        for (size_t i = 0; i < text.size(); ++i) {
            const char ch = text[i];
            // A letter is a variable only if neither neighbour is a letter or digit, so with
            // suffix 1 the text "a&&b" becomes "a1&&b1" and a longer word is left alone. The casts
            // matter because isalnum must not be given a negative char.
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
        // The size decides how many low bytes of each value are stored, two for an int and four
        // for a long or float.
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

// Many cases tell one grouping from another. "a-b-x" is 6 - 3 - 5 = -2, or 0xFFFE, only from the
// left, where the other grouping gives 8; "a/b*x" is 10 and not 0; "a|b&c" is 6 | (3 & 0) = 6 and
// not 0. Others share their first characters, as "x<2", "x<<2", "x<=2" and "x<<=2" do, so a level
// that took too short an operator would show.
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
        // lastRun keeps the simulator as the code left it, so the variables can be read back. In
        // the cases without an assignment x and a must still be 5 and 6.
        EXPECT_EQ(peek(*lastRun, kX, 2), c.x);
        EXPECT_EQ(peek(*lastRun, kA, 2), c.a);
        EXPECT_EQ(messages(), Strings{});
    }
}

// The C result of a op b for the type (masked to its size), or nullopt
// when C leaves it undefined.
struct OperatorCase {
    const char* text;
    // The work is done in 64 bits, so a sum or product of the int, unsigned and long values used
    // here does not overflow, and the caller masks it to the type. The caller also has to keep out
    // zero divisors and shift counts out of range.
    std::function<int64_t(int64_t, int64_t)> apply;
    // A comparison gives an int whatever its operands are, so its result is compared in 16 bits
    // even for long or float.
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
    // The same bits mean different numbers: 0xFFF9 is -7 as an int and 65529 as an unsigned. The
    // sign matters for division, right shifts and the order comparisons.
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
    // The pairs lie at the edges of the types. 0x7FFF + 1 has to carry into the sign bit, 0x8000 /
    // 3 differs between int and unsigned, and in long 0x7FFF + 0x8000 fills the low word. The long
    // 5 << 17 moves bits across the word boundary.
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
                // C leaves a negative count, or one as large as the width, undefined. The int pair
                // 5 and 0xFFFD is such a case, as its count is -3, so only its shifts are passed
                // over.
                if (shift && (b < 0 || b >= bits))
                    continue;
                SCOPED_TRACE(testing::Message() << "type " << t.type << ": " << a << " " << op << " " << b);
                int64_t expected = o.apply(a, b);
                // The left shift is worked out on the unsigned pattern and cut to the type, so a
                // negative operand has a definite result: -7 << 2 in 16 bits is 0xFFE4.
                if (shift && op == "<<")
                    expected = static_cast<int64_t>((static_cast<uint64_t>(a) << b) & mask);
                // For a long comparison only the low 16 bits of the returned value count, since
                // the result is an int.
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
    // The sums, products and quotients of these pairs are exact in binary, for example 1.5 / 0.25
    // = 6 and 100 / -0.125 = -800, so no rounding enters into the comparison.
    const std::pair<float, float> pairs[] = {{1.5f, 0.25f}, {-3.0f, 2.0f}, {0.5f, 0.5f}, {100.0f, -0.125f}};
    for (const auto& [a, b] : pairs) {
        for (const OperatorCase& o : kOperators) {
            const std::string op = o.text;
            // These operators take integers only in C, so there is nothing to compare for float.
            if (op == "%" || op == "<<" || op == ">>" || op == "&" || op == "|" || op == "^")
                continue;
            SCOPED_TRACE(testing::Message() << a << " " << op << " " << b);
            clearMessages();
            const uint32_t got = withVariables("a " + op + " b", kTypeFloat, floatBits(a), floatBits(b));
            if (o.comparison) {
                // The comparison is made on the floats themselves. The apply functions of the
                // table take 64-bit integers and would cut 0.5 to 0 and 1.5 to 1 first.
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
    // The value 5 shows that any nonzero operand gives 1 and that the operand itself is not handed
    // on.
    const uint32_t values[] = {0, 1, 5};
    for (uint32_t a : values) {
        for (uint32_t b : values) {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            EXPECT_EQ(withVariables("a || b", kTypeInt, a, b), (a || b) ? 1u : 0u);
            EXPECT_EQ(withVariables("a && b", kTypeInt, a, b), (a && b) ? 1u : 0u);
            EXPECT_EQ(withVariables("a && b || c", kTypeInt, a, b, 1), 1u);
            // With a constant on the left that does not settle the result, the right operand must
            // still be turned into 0 or 1, so b = 5 gives 1.
            EXPECT_EQ(withVariables("0 || b", kTypeInt, a, b), b ? 1u : 0u);
            EXPECT_EQ(withVariables("1 && a", kTypeInt, a, b), a ? 1u : 0u);
            // The comparison's result is used as a number here, so it must be exactly 1 and not
            // just nonzero: 1 + 1 = 2.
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
    // The right assignment comes first: b becomes 3 + 2 = 5, and a then adds that new value, 6 + 5
    // = 11. With the old b, a would be 9.
    EXPECT_EQ(withVariables("a += b += c", kTypeInt, 6, 3, 2), 11u);
    EXPECT_EQ(peek(*lastRun, kB, 2), 5u);
    EXPECT_EQ(peek(*lastRun, kA, 2), 11u);
    // "==" must not be read as an assignment. The flag stays 0 and a keeps its 6.
    EXPECT_EQ(withVariables("a == b", kTypeInt, 6, 3, 2), 0u);
    EXPECT_EQ(gEndedInAssignment, 0);
    EXPECT_EQ(peek(*lastRun, kA, 2), 6u);
    // In long the sum is 0x10000 + 3 * 2 = 0x10006, so a store or an addition of only the low word
    // would lose the 1 at the top.
    EXPECT_EQ(withVariables("a = b + c * 2", kTypeLong, 0, 0x10000, 3), 0x10006u);
    EXPECT_EQ(peek(*lastRun, kA, 4), 0x10006u);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionEntryRunTest, AssignmentsConvertToTheLeftType)
{
    global("c", kTypeChar, kA);
    global("i", kTypeInt, kB);
    global("l", kTypeLong, kC);
    // The cells are filled again before each run, so an expression does not see what the one
    // before it stored. The long starts with its bits all set, which makes an upper half left
    // unwritten visible.
    const auto cells = [](sim::Simulator& s) {
        poke(s, kA, 200, 1);
        poke(s, kB, 0x1234, 2);
        poke(s, kC, 0xFFFFFFFF, 4);
    };
    // An int stored into a char keeps only its low byte, so 0x1234 leaves 0x34.
    runExpression("c = i", maker(), cells);
    EXPECT_EQ(peek(*lastRun, kA, 1), 0x34u);
    runExpression("l = i", maker(), cells);
    EXPECT_EQ(peek(*lastRun, kC, 4), 0x1234u);
    // Plain char is unsigned, so 200 must stay 200 in the int; extended by its sign it would come
    // out as 0xFFC8.
    runExpression("i = c", maker(), cells);
    EXPECT_EQ(peek(*lastRun, kB, 2), 200u);
    // The char is widened before the addition, which gives 300. In 8 bits the sum would be 44.
    EXPECT_EQ(runExpression("i = c + 100", maker(), cells), 300u);
    runExpression("l = -1", maker(), cells);
    EXPECT_EQ(peek(*lastRun, kC, 4), 0xFFFFFFFFu);
    // The value of an assignment is the left side's value after it.
    EXPECT_EQ(runExpression("i = c = i + 200", maker(), cells), 0xFCu);
    // 0x1234 + 200 is 0x12FC, and c keeps 0xFC of it. i then receives the value as c holds it, not
    // the full sum.
    EXPECT_EQ(peek(*lastRun, kB, 2), 0xFCu);
    // The long -1 passes through the int as 0xFFFF and must be extended by its sign on the way
    // back, or the result would be 0x0000FFFF.
    EXPECT_EQ(runExpression("l = i = l", maker(), cells), 0xFFFFFFFFu);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionEntryRunTest, StoresThroughPointersAndIntoTheFrame)
{
    constexpr int16_t kOffset = 2;
    // On the Z180 the local is reached through IX, so the function flag is set here and the cells
    // must load IX to match.
    if (!maker())
        gFunctionFlags[1] = kFunctionUseIxBit;
    frameVariable("local", kTypeInt, kOffset);
    global("x", kTypeInt, kX);
    global("p", kTypeInt, kA, kLevelPointer);
    // The frame is laid on the stack pointer that the run starts with. IX is set 2 below it, so
    // that IX plus the variable's offset lands on the same word, and the local can be read back at
    // the stack top on both CPUs.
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
    // The count is worked out at run time as 300 - 298 = 2, so x goes from 41 to 41 << 2 = 164.
    EXPECT_EQ(runExpression("*p <<= local - 298", maker(), cells), 164u);
    EXPECT_EQ(peek(*lastRun, kX, 2), 164u);
    EXPECT_EQ(runExpression("local = x + 1", maker(), cells), 42u);
    EXPECT_EQ(peek(*lastRun, sim::kStackTop, 2), 42u);
    EXPECT_EQ(runExpression("local -= 100", maker(), cells), 200u);
    EXPECT_EQ(peek(*lastRun, sim::kStackTop, 2), 200u);
    // The value of "local++" is the one before the step: x receives 300 while the local goes on to
    // 301.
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
    // This goes through the statement entry instead of runExpression, so no value comes back and
    // the checks read memory only. The CPU is chosen and the code started before the text is
    // compiled, and the run is kept in lastRun for those checks.
    const auto statement = [&](const char* text) {
        SCOPED_TRACE(text);
        useCpu(maker());
        startCode();
        setText(text);
        compileExpressionStatement();
        // A statement must leave nothing pushed. With a word still on the stack the "ret" added
        // below would return to the wrong address.
        EXPECT_EQ(gStackDepth, 0);
        emitAsmLine("ret");
        lastRun = std::make_unique<sim::Simulator>(callEmitted(maker(), [&](sim::Simulator& s) {
            if (!maker())
                s.regs().ix = static_cast<uint16_t>(s.regs().sp - kOffset);
            poke(s, kC, kX, 2);
            // x starts as 0xAAAA, so a store that missed one of its two bytes would leave 0xAA
            // there.
            poke(s, kX, 0xAAAA, 2);
        }));
    };
    statement("*p = 5");
    EXPECT_EQ(peek(*lastRun, kX, 2), 5u);
    // The constant is cut to the char's size when it is stored: 300 - 256 = 44.
    statement("c = 300");
    EXPECT_EQ(peek(*lastRun, kA, 1), 44u);
    // The negative constant must fill the four bytes of the long, so the upper word is 0xFFFF and
    // not 0.
    statement("l = -2");
    EXPECT_EQ(peek(*lastRun, kB, 4), 0xFFFFFFFEu);
    // The comma orders the two stores, so the second reads the 7 that the first has just written
    // and x becomes 8.
    statement("local = 7, x = local + 1");
    EXPECT_EQ(peek(*lastRun, sim::kStackTop, 2), 7u);
    EXPECT_EQ(peek(*lastRun, kX, 2), 8u);
    statement("x += 0x1111");
    EXPECT_EQ(peek(*lastRun, kX, 2), 0xBBBBu);
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(ExpressionEntryRunTest, StructuresAreCopiedWhole)
{
    // The two structures have the same shape, three int members each, and differ only in their
    // names. That separates the copy itself from the check of the types.
    const int16_t s = structure("S", {"a", "b", "c"});
    const int16_t t = structure("T", {"d", "e", "f"});
    global("s1", s, kA);
    global("s2", s, kA + 0x10);
    global("t1", t, kA + 0x20);
    // Each source word gets a value of its own, 0x100 to 0x102 in s2 and 0x200 to 0x202 in t1, so
    // a member copied from the wrong place or left out would show.
    const auto cells = [](sim::Simulator& sim) {
        for (uint16_t k = 0; k < 3; ++k) {
            poke(sim, static_cast<uint16_t>(kA + 0x10 + 2 * k), 0x100u + k, 2);
            poke(sim, static_cast<uint16_t>(kA + 0x20 + 2 * k), 0x200u + k, 2);
        }
    };
    // Trivial warnings are shown here, so that the empty list after "s1 = s2" means that not even
    // one of those was given.
    gShowTrivialWarnings = 1;
    runExpression("s1 = s2", maker(), cells);
    for (uint16_t k = 0; k < 3; ++k)
        EXPECT_EQ(peek(*lastRun, static_cast<uint16_t>(kA + 2 * k), 2), 0x100u + k);
    EXPECT_EQ(messages(), Strings{});
    // A copy between different structure types is still carried out in full, and text 436 is
    // reported beside it.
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
    // The inner function keeps its own copy of k, as it runs after the outer one has returned.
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
    // 7 stands beside 1 to show that any nonzero condition selects the first arm.
    for (uint16_t k : {0, 1, 7}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(runExpression("k ? a : b", maker(), cells(k)), k ? 11u : 22u);
        // The arms have different types and are brought to a common one whichever is chosen. The
        // char 200 is widened without a sign, so it stays 200.
        EXPECT_EQ(runExpression("k ? c : i", maker(), cells(k)), k ? 200u : 0xFFFFu);
        EXPECT_EQ(runExpression("k ? i : c", maker(), cells(k)), k ? 0xFFFFu : 200u);
        EXPECT_EQ(runExpression("k ? 1L : 2", maker(), cells(k)), k ? 1u : 2u);
        // The result is a long even where the chosen arm is the int constant 2, because its type
        // comes from both arms and not from the condition.
        EXPECT_EQ(lastOperand.type, kTypeLong);
        // i holds -1, and as the other arm is a long it must be extended by its sign to
        // 0xFFFFFFFF. Extended by zeros it would be 0x0000FFFF.
        EXPECT_EQ(runExpression("k ? i : l", maker(), cells(k)), k ? 0xFFFFFFFFu : 0x12345678u);
        EXPECT_EQ(runExpression("k ? l : i", maker(), cells(k)), k ? 0x12345678u : 0xFFFFFFFFu);
        // The operator groups from the right, as k ? a : (k ? b : 3). The inner condition is
        // reached only when k is 0, so the result is 11 or 3 and b is not chosen.
        EXPECT_EQ(runExpression("k ? a : k ? b : 3", maker(), cells(k)), k ? 11u : 3u);
        // The assignment takes the whole conditional as its right side, so a ends with the
        // selected 5 or 6, not with the value of k.
        EXPECT_EQ(runExpression("a = k ? 5 : 6", maker(), cells(k)), k ? 5u : 6u);
        EXPECT_EQ(peek(*lastRun, kA, 2), k ? 5u : 6u);
    }
    EXPECT_EQ(messages(), Strings{});
}

// The C meaning of an integer operation with 16-bit int, 32-bit long and
// plain char unsigned: operands of type char are promoted to int, the
// usual arithmetic conversions give the common type, a shift has the type
// of its promoted left operand, a comparison is an int.
struct CResult {
    int32_t type;
    int64_t value;   // in the type's range
};

int32_t promoted(int32_t type)
{
    return type == kTypeChar ? kTypeInt : type;
}

bool isSignedType(int32_t type)
{
    // Char is not listed because it is unsigned here, and the callers pass promoted types anyway.
    return type == kTypeInt || type == kTypeLong;
}

// The value as the type holds it.
int64_t inType(int32_t type, int64_t value)
{
    // The value is cut to the type's width and read with its sign: 40000 as an int is -25536, and
    // -1 as an unsigned is 65535. A value that comes back unchanged fits the type, which cBinary
    // uses to find overflows.
    switch (type) {
    case kTypeChar: return static_cast<uint8_t>(value);
    case kTypeInt: return static_cast<int16_t>(value);
    case kTypeUnsigned: return static_cast<uint16_t>(value);
    case kTypeLong: return static_cast<int32_t>(value);
    default: return static_cast<uint32_t>(value);
    }
}

// The result of a op b, or false where C leaves it undefined (a signed
// overflow, a zero divisor, a shift out of range).
bool cBinary(const std::string& op, int32_t leftType, int64_t a, int32_t rightType, int64_t b, CResult& result)
{
    if (op == "<<" || op == ">>") {
        // A shift takes its type from the left operand alone; the right one does not join in as it
        // does for the other operators.
        const int32_t type = promoted(leftType);
        // A count wider than the shifted operand is left out of the tables:
        // the shift then still takes the count's type.
        if (promoted(rightType) > type)
            return false;
        const int bits = 8 * typeSize(type);
        if (b < 0 || b >= bits)
            return false;
        // The left shift is written as a multiplication by a power of two, so a negative operand
        // needs no shift here. It is turned away just below if its type is signed.
        int64_t value = op == ">>" ? a >> b : a * (int64_t{1} << b);
        // In a signed type a left shift is defined only for a value that is not negative and a
        // result that fits. 200 << 8 as an int would be 51200, more than 32767, and is left out.
        if (op == "<<" && isSignedType(type) && (a < 0 || inType(type, value) != value))
            return false;
        result = {type, inType(type, value)};
        return true;
    }
    // The type codes must rise in the order int, unsigned, long, unsigned long, for then the
    // larger code is the common type. With a 16-bit int a long holds all unsigned values, so
    // unsigned and long meet in long.
    const int32_t type = std::max(promoted(leftType), promoted(rightType));
    // Both operands are converted before the operator is applied. The int -1 beside an unsigned
    // becomes 65535, so "-1 < 2u" is false.
    const int64_t x = inType(type, a);
    const int64_t y = inType(type, b);
    int64_t value = 0;
    if (op == "+") value = x + y;
    else if (op == "-") value = x - y;
    else if (op == "*") value = x * y;
    else if (op == "/" || op == "%") {
        if (y == 0)
            return false;
        value = op == "/" ? x / y : x % y;
    }
    else if (op == "&") value = x & y;
    else if (op == "|") value = x | y;
    else if (op == "^") value = x ^ y;
    else {
        const bool truth = op == "==" ? x == y : op == "!=" ? x != y : op == "<" ? x < y
                         : op == ">"  ? x > y  : op == "<=" ? x <= y : x >= y;
        // The result is an int, although the operands were compared in their common type.
        result = {kTypeInt, truth ? 1 : 0};
        return true;
    }
    // A signed result out of range is undefined and is dropped, while an unsigned one wraps and is
    // kept: in 16 bits 40000 + 40000 gives 14464.
    if (isSignedType(type) && inType(type, value) != value)
        return false;
    result = {type, inType(type, value)};
    return true;
}

// An operand of the family tables: a variable's name or a constant's text,
// its C type and its value.
struct Operand {
    std::string text;
    int32_t type;
    int64_t value;
};

const char* const kBinaryOperators[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^",
                                        "==", "!=", "<", ">", "<=", ">="};

// The variables of the family tables, each at a cell of its own.
struct Variable {
    const char* name;
    int32_t type;
    uint16_t address;
};
constexpr Variable kVariables[] = {
    {"c", kTypeChar, 0xB000}, {"d", kTypeChar, 0xB004},  {"i", kTypeInt, 0xB008},
    {"u", kTypeUnsigned, 0xB00C}, {"l", kTypeLong, 0xB010}, {"ul", kTypeUnsignedLong, 0xB014},
};

class OperandFamilyRunTest : public ExpressionEntryRunTest {
protected:
    // The results lie beyond the variables' cells, which end at 0xB017. rc follows directly behind
    // the four bytes of r.
    static constexpr uint16_t kResult = 0xB040;

    void SetUp() override
    {
        ExpressionEntryRunTest::SetUp();
        for (const Variable& v : kVariables)
            global(v.name, v.type, v.address);
        global("r", kTypeLong, kResult);
        global("rc", kTypeChar, kResult + 4);
    }

    // The values the variables hold in the runs that follow (the operands
    // named there must be variables of the table, of their type).
    void setValues(const std::vector<Operand>& operands)
    {
        // Values from an earlier set go, so a variable not named this time is not filled in by the
        // runs that follow.
        cells_.clear();
        for (const Operand& operand : operands) {
            for (const Variable& v : kVariables) {
                if (operand.text == v.name) {
                    // The expected result is worked out from the operand's type and the code from
                    // the variable's, so a difference between the two would compare unlike things.
                    EXPECT_EQ(operand.type, v.type) << v.name;
                    // A negative value is kept as its 32-bit pattern and later cut to the
                    // variable's size: -3 becomes 0xFFFFFFFD, of which an int cell takes 0xFFFD.
                    cells_.push_back({v.address, static_cast<uint32_t>(operand.value), typeSize(v.type)});
                }
            }
        }
    }

    void prepare(sim::Simulator& s) const
    {
        for (const Cell& cell : cells_)
            poke(s, cell.address, cell.value, cell.size);
    }

    // Stores the expression into the long r and into the unsigned char rc
    // through a cast of its own, and compares both with what C gives.
    void expectC(const std::string& text, const CResult& c)
    {
        SCOPED_TRACE(text);
        clearMessages();
        // The two stores look at different things. The long shows whether the result had the right
        // type and sign, and the cast shows that the low byte can go on into an addition. For the
        // int -100, r must be 0xFFFFFF9C and rc 0x9C + 1 = 0x9D.
        runExpression("r = " + text + ", rc = (unsigned char)(" + text + ") + 1", maker(),
                      [this](sim::Simulator& s) { prepare(s); });
        EXPECT_EQ(peek(*lastRun, kResult, 4), static_cast<uint32_t>(c.value)) << "as a long";
        EXPECT_EQ(peek(*lastRun, kResult + 4, 1), static_cast<uint32_t>((c.value + 1) & 0xFF))
            << "its low byte plus one";
        EXPECT_EQ(messages(), Strings{});
    }

    // Every operator with the pair in both orders.
    void expectPair(const Operand& x, const Operand& y)
    {
        // Each order is judged by itself, since one can be defined where the other is not: 60 << 7
        // is a valid int, while 7 << 60 has a count out of range and is left out.
        for (const char* op : kBinaryOperators) {
            CResult c;
            if (cBinary(op, x.type, x.value, y.type, y.value, c))
                expectC(x.text + " " + op + " " + y.text, c);
            if (cBinary(op, y.type, y.value, x.type, x.value, c))
                expectC(y.text + " " + op + " " + x.text, c);
        }
    }

private:
    // The size is kept beside the value so that prepare can fill the cells without looking up the
    // types again.
    struct Cell {
        uint16_t address;
        uint32_t value;
        int size;
    };
    std::vector<Cell> cells_;
};

TEST_P(OperandFamilyRunTest, UnsignedCharOperandsArePromotedToInt)
{
    // Each set: the unsigned char c and a partner of every type, variable
    // and constant; the values make a result that kept the char's type, or
    // was worked out in 8 bits, show in the long or in the low byte.
    const std::vector<std::vector<Operand>> sets = {
        {{"c", kTypeChar, 200}, {"d", kTypeChar, 100}, {"i", kTypeInt, -3}, {"u", kTypeUnsigned, 40000},
         {"l", kTypeLong, -70000}, {"ul", kTypeUnsignedLong, 3000000000}},
        {{"c", kTypeChar, 60}, {"d", kTypeChar, 196}, {"i", kTypeInt, 7}, {"u", kTypeUnsigned, 3},
         {"l", kTypeLong, 5}, {"ul", kTypeUnsignedLong, 2}},
    };
    const std::vector<Operand> constants = {{"-1", kTypeInt, -1}, {"2u", kTypeUnsigned, 2}};
    for (const std::vector<Operand>& set : sets) {
        setValues(set);
        // c must stand first in each set, as it is the operand that is paired with the others.
        const Operand& c = set[0];
        for (size_t k = 1; k < set.size(); ++k)
            expectPair(c, set[k]);
        for (const Operand& constant : constants)
            expectPair(c, constant);
    }
}

TEST_P(OperandFamilyRunTest, UnaryOperatorsPromoteAnUnsignedChar)
{
    // With c = 100 the unary results leave the range of a char: -c is -100 and ~c is -101. Divided
    // by 3, -100 gives -33, cut towards zero, and -101 >> 1 gives -51, so the sign has to be
    // shifted in.
    setValues({{"c", kTypeChar, 100}, {"i", kTypeInt, 3}, {"l", kTypeLong, 200}});
    expectC("-c", {kTypeInt, -100});
    expectC("~c", {kTypeInt, -101});
    expectC("+c", {kTypeInt, 100});
    expectC("!c", {kTypeInt, 0});
    expectC("-c * l", {kTypeLong, -20000});
    expectC("l * -c", {kTypeLong, -20000});
    expectC("~c + i", {kTypeInt, -98});
    expectC("-c < 0", {kTypeInt, 1});
    expectC("~c >> 1", {kTypeInt, -51});
    expectC("-c / i", {kTypeInt, -33});
    expectC("-(unsigned char)300", {kTypeInt, -44});
    expectC("~(unsigned char)5", {kTypeInt, -6});
    // The compound assignment multiplies the long by the int -100.
    clearMessages();
    runExpression("l *= -c", maker(), [this](sim::Simulator& s) { prepare(s); });
    // 0xB010 is the cell of l. It goes from 200 to 200 * -100 = -20000, whereas a -c kept in 8
    // bits would be 156 and give 31200.
    EXPECT_EQ(peek(*lastRun, 0xB010, 4), static_cast<uint32_t>(-20000));
    EXPECT_EQ(messages(), Strings{});
}

TEST_P(OperandFamilyRunTest, AConstantOnEitherSideTakesTheUsualArithmeticConversions)
{
    // Constants of every type against variables of every type: the
    // constant is converted to the common type as a variable would be.
    const std::vector<Operand> variables = {
        {"u", kTypeUnsigned, 1234}, {"i", kTypeInt, -173}, {"l", kTypeLong, -70000},
        {"ul", kTypeUnsignedLong, 3000000000},
    };
    const std::vector<Operand> constants = {
        {"255", kTypeInt, 255}, {"-1", kTypeInt, -1}, {"40000u", kTypeUnsigned, 40000},
        {"100000L", kTypeLong, 100000}, {"5UL", kTypeUnsignedLong, 5},
    };
    // In the last loop i is -173, which as an unsigned is 65363. The bitwise results are 1069,
    // 1279 and 210, so the comparison holds for each; compared as signed ints it would fail for
    // each.
    setValues(variables);
    for (const Operand& v : variables)
        for (const Operand& constant : constants)
            expectPair(v, constant);
    // The reported case: the unsigned result of the bitwise operator makes
    // the comparison with the int unsigned.
    for (const char* op : {"^", "|", "&"})
        expectC(std::string("i > (255 ") + op + " u)", {kTypeInt, 1});
}

// Tests belong to the fixture they name, so the derived fixture needs an instantiation of its own
// and does not run the base fixture's tests again. The function turns the parameter into a
// readable end for the test's name.
INSTANTIATE_TEST_SUITE_P(BothCpus, OperandFamilyRunTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Makers" : "Z180"; });

INSTANTIATE_TEST_SUITE_P(BothCpus, ExpressionEntryRunTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Makers" : "Z180"; });

}  // namespace
