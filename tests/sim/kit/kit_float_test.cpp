// The float routines against the host's IEEE single arithmetic: the four
// operations leave the stacked left operand to the caller, the compares treat
// NaN as C does and remove the operand, and the sign, not and zero tests
// count -0.0 as zero.
#include "tests/sim/kit/kit_fixture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

using KitFloatTest = KitTest;

// The Z flag is bit 6 of F.
constexpr uint8_t kZeroFlag = 0x40;

// Every value meets every other and itself, 169 pairs for each routine. The extremes are
// deliberate inputs: 3.0e38 added to itself overflows to infinity, and 1.0e-40 is a denormal.
const float kValues[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 3.9f, -3.9f, 1.0e10f, -1.0e19f, 3.0e38f,
                         1.0e-40f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};

// Equal bits, or both NaN.
bool sameFloat(uint32_t actual, float expected)
{
    // Any NaN matches any other, whatever its bits. All else is compared by bits, so -0.0 does not
    // pass for 0.0 although C's == calls them equal.
    return std::isnan(expected) ? std::isnan(floatOf(actual)) : actual == bitsOf(expected);
}

// The left operand is the stacked one and the right is in BC:DE, an order that matters for F_sub
// and F_div.
struct ArithmeticCase {
    const char* routine;
    std::function<float(float, float)> expected;
};

TEST_P(KitFloatTest, ArithmeticLeavesTheStackedOperandToTheCaller)
{
    const ArithmeticCase cases[] = {
        {"F_add", [](float l, float r) { return l + r; }},
        {"F_sub", [](float l, float r) { return l - r; }},
        {"F_mul", [](float l, float r) { return l * r; }},
        {"F_div", [](float l, float r) { return l / r; }},
    };
    for (const ArithmeticCase& operation : cases)
        for (const float left : kValues)
            for (const float right : kValues) {
                push32(bitsOf(left));
                setBcde(bitsOf(right));
                run(operation.routine);
                EXPECT_TRUE(sameFloat(bcde(), operation.expected(left, right)))
                    << operation.routine << " " << left << ", " << right << " gave " << floatOf(bcde());
                EXPECT_EQ(regs().sp, kStackTop - 4) << operation.routine;
                EXPECT_EQ(peek32(regs().sp), bitsOf(left));
                // The operand is still stacked, so without this reset SP would sink by 4 with each
                // pair and the check above would fail on the second.
                regs().sp = kStackTop;
            }
}

struct CompareCase {
    const char* routine;
    std::function<bool(float, float)> holds;
};

// With a NaN on either side only cf_ne holds, so cf_gt is not simply the opposite of cf_le. The
// answer comes twice, as 1 or 0 in HL and as a Z flag that is set when the comparison fails.
TEST_P(KitFloatTest, ComparesFollowCIncludingNaNAndRemoveTheOperand)
{
    const CompareCase cases[] = {
        {"cf_eq", [](float l, float r) { return l == r; }}, {"cf_ne", [](float l, float r) { return l != r; }},
        {"cf_lt", [](float l, float r) { return l < r; }},  {"cf_gt", [](float l, float r) { return l > r; }},
        {"cf_le", [](float l, float r) { return l <= r; }}, {"cf_ge", [](float l, float r) { return l >= r; }},
    };
    for (const CompareCase& compare : cases)
        for (const float left : kValues)
            for (const float right : kValues) {
                push32(bitsOf(left));
                setBcde(bitsOf(right));
                run(compare.routine);
                const bool holds = compare.holds(left, right);
                EXPECT_EQ(regs().hl(), holds ? 1 : 0) << compare.routine << " " << left << ", " << right;
                EXPECT_EQ((regs().main.f & kZeroFlag) != 0, !holds) << compare.routine;
                EXPECT_EQ(regs().sp, kStackTop) << compare.routine;
            }
}

TEST_P(KitFloatTest, NegateNotAndZeroTestCountMinusZeroAsZero)
{
    for (const float value : kValues) {
        setBcde(bitsOf(value));
        run("F_neg");
        // Only the sign bit may flip, for zeros and NaN too: 0x00000000 becomes 0x80000000.
        // Comparing bits also works for NaN, which never equals itself as a float.
        EXPECT_EQ(bcde(), bitsOf(value) ^ 0x80000000u) << value;
        const bool zero = value == 0.0f;
        setBcde(bitsOf(value));
        run("F_not");
        EXPECT_EQ(regs().hl(), zero ? 1 : 0) << value;
        EXPECT_EQ((regs().main.f & kZeroFlag) != 0, !zero) << value;
        setBcde(bitsOf(value));
        run("flt_0");
        // The flag's sense is opposite to F_not's: for -0.0, flt_0 sets Z, while F_not answers 1
        // and clears it. BC:DE must survive this test.
        EXPECT_EQ((regs().main.f & kZeroFlag) != 0, zero) << value;
        EXPECT_EQ(bcde(), bitsOf(value));
    }
}

INSTANTIATE_TEST_SUITE_P(BothCpus, KitFloatTest, ::testing::Values(sim::Cpu::Kx5, sim::Cpu::Z180), cpuName);

}  // namespace
