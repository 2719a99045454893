// The 16-bit integer routines against C: multiply, divide and remainder
// (signed and unsigned, x/0, -32768/-1), the shifts with counts taken mod 32,
// the unary forms, and the stacked-operand forms "o_", "a_", "x_", "e_", "n_".
#include "tests/sim/kit/kit_fixture.h"

#include <functional>

namespace {

using KitIntTest = KitTest;

// Bit 6 of F is the Z flag on the Z80 family.
constexpr uint8_t kZeroFlag = 0x40;

// Used as left and right operands alike, so the pairs include x/0, -32768/-1, equal operands and
// products well beyond 16 bits.
const int16_t kValues[] = {0, 1, -1, 2, 3, 7, -7, 100, -300, 0x1234, 32767, -32768, -32767, 0x7F00};

// Quotient and remainder as C gives them, with the kit's x/0 rule; the one
// overflowing quotient wraps.
struct Division {
    int16_t quotient;
    int16_t remainder;
};

// The two guards come first because C++ leaves x/0 undefined, and because -32768/-1 is 32768 in
// int, which does not fit the result type. Other pairs truncate toward zero: -300 by 7 gives -42
// with remainder -6.
Division signedDivision(int16_t left, int16_t right)
{
    if (right == 0)
        return {0, left};
    if (left == -32768 && right == -1)
        return {-32768, 0};
    return {static_cast<int16_t>(left / right), static_cast<int16_t>(left % right)};
}

TEST_P(KitIntTest, MultiplyKeepsTheLow16BitsAndBcDe)
{
    for (const int16_t left : kValues)
        for (const int16_t right : kValues) {
            regs().main.setHl(static_cast<uint16_t>(left));
            regs().main.setDe(static_cast<uint16_t>(right));
            regs().main.setBc(0xBEEF);
            run("c_mult");
            // The product is formed in int, where even -32768 * -32768 fits, and then cut to 16
            // bits: 0x7F00 * 3 is 0x17D00 and leaves 0x7D00. The low half is the same for signed
            // and unsigned operands.
            EXPECT_EQ(regs().hl(), static_cast<uint16_t>(left * right)) << left << " * " << right;
            EXPECT_EQ(regs().de(), static_cast<uint16_t>(right));
            EXPECT_EQ(regs().bc(), 0xBEEF);
            EXPECT_EQ(regs().sp, kStackTop);
        }
}

// The registers change roles across the call: DE brings the dividend and leaves with the
// remainder, while HL brings the divisor and leaves with the quotient.
TEST_P(KitIntTest, DivisionGivesTheQuotientInHlAndTheRemainderInDe)
{
    for (const int16_t left : kValues)
        for (const int16_t right : kValues) {
            regs().main.setDe(static_cast<uint16_t>(left));
            regs().main.setHl(static_cast<uint16_t>(right));
            regs().main.setBc(0x1357);
            run("c_div");
            const Division expected = signedDivision(left, right);
            EXPECT_EQ(regs().hl(), static_cast<uint16_t>(expected.quotient)) << left << " / " << right;
            EXPECT_EQ(regs().de(), static_cast<uint16_t>(expected.remainder)) << left << " % " << right;
            EXPECT_EQ(regs().bc(), 0x1357);

            // The same bit patterns are read as unsigned: -7 becomes 65529, and divided by 7 it
            // gives 9361 with remainder 2 instead of -1 with remainder 0.
            const auto dividend = static_cast<uint16_t>(left);
            const auto divisor = static_cast<uint16_t>(right);
            // Both operands must be loaded again, since c_div has left its results in these
            // registers. BC is not reloaded, so its check below spans both divisions.
            regs().main.setDe(dividend);
            regs().main.setHl(divisor);
            run("c_udv");
            // Division by zero follows the same rule as in signedDivision: quotient 0, and the
            // dividend itself as the remainder.
            EXPECT_EQ(regs().hl(), divisor ? dividend / divisor : 0) << dividend << " / " << divisor;
            EXPECT_EQ(regs().de(), divisor ? dividend % divisor : dividend) << dividend << " % " << divisor;
            EXPECT_EQ(regs().bc(), 0x1357);
            EXPECT_EQ(regs().sp, kStackTop);
        }
}

TEST_P(KitIntTest, DivisionByAPowerOfTwoTruncatesTowardZero)
{
    for (const int16_t value : kValues)
        for (int power = 1; power <= 15; ++power)
            for (const bool negative : {false, true}) {
                // The divisor 32768 does not fit int16_t and is skipped, but -32768 does, so power
                // 15 is tested with the negative sign only.
                const int divisor = negative ? -(1 << power) : (1 << power);
                if (divisor == 32768)
                    continue;
                regs().main.setHl(static_cast<uint16_t>(value));
                // c_divt receives no divisor: A holds the power of two, and bit 7 of B says that
                // the divisor is negative. For -4 that is A = 2 and B = 0x80.
                regs().main.a = static_cast<uint8_t>(power);
                regs().main.b = negative ? 0x80 : 0x00;
                run("c_divt");
                // An arithmetic shift alone would round down: -7 >> 1 is -4, while -7 / 2 must be
                // -3. The negative odd values in the table catch a missing correction.
                EXPECT_EQ(regs().hl(), static_cast<uint16_t>(signedDivision(value, static_cast<int16_t>(divisor)).quotient))
                    << value << " / " << divisor;
            }
}

// The count handed to expected has already been reduced mod 32, so it lies in 0..31 and the
// function only applies the 16-bit width rule.
struct ShiftCase {
    const char* routine;
    std::function<uint16_t(uint16_t value, unsigned count)> expected;
};

TEST_P(KitIntTest, ShiftCountsAreTakenMod32ThenTheWidthRuleApplies)
{
    // Counts 16 to 31 push every bit out, which gives 0 for c_asl and c_usr. c_asr is modelled
    // with a shift by 15 there, which leaves 0 or 0xFFFF according to the sign.
    const ShiftCase cases[] = {
        {"c_asl", [](uint16_t v, unsigned n) { return n >= 16 ? uint16_t(0) : uint16_t(v << n); }},
        {"c_asr",
         [](uint16_t v, unsigned n) { return uint16_t(int16_t(v) >> (n >= 16 ? 15 : n)); }},
        {"c_usr", [](uint16_t v, unsigned n) { return n >= 16 ? uint16_t(0) : uint16_t(v >> n); }},
    };
    // The larger counts check the reduction: 32 becomes 0, 33 and 0x8001 become 1, 47 becomes 15
    // and 0xFFFF becomes 31.
    const uint16_t counts[] = {0, 1, 7, 15, 16, 17, 31, 32, 33, 47, 0xFFFF, 0x8001};
    for (const ShiftCase& shift : cases)
        for (const int16_t value : kValues)
            for (const uint16_t count : counts) {
                regs().main.setDe(static_cast<uint16_t>(value));
                regs().main.setHl(count);
                run(shift.routine);
                EXPECT_EQ(regs().hl(), shift.expected(static_cast<uint16_t>(value), count % 32u))
                    << shift.routine << " " << value << " by " << count;
            }
}

TEST_P(KitIntTest, NegateComplementAndNotWorkOnHl)
{
    for (const int16_t value : kValues) {
        const auto bits = static_cast<uint16_t>(value);
        regs().main.setHl(bits);
        run("c_neg");
        // Negation wraps for -32768: the int result 32768 is cut to 0x8000, the same bits as the
        // input.
        EXPECT_EQ(regs().hl(), static_cast<uint16_t>(-value)) << value;
        regs().main.setHl(bits);
        run("c_com");
        EXPECT_EQ(regs().hl(), static_cast<uint16_t>(~bits)) << value;
        regs().main.setHl(bits);
        run("c_not");
        EXPECT_EQ(regs().hl(), bits == 0 ? 1 : 0) << value;
        // Z follows the result and not the operand: for 0 the result is 1 and Z must be clear.
        EXPECT_EQ((regs().main.f & kZeroFlag) != 0, regs().hl() == 0) << value;
    }
}

// The left operand comes from the stack and the right one from HL; expected gives the full 16-bit
// result, which is 0 or 1 for the two comparisons.
struct StackedCase {
    const char* routine;
    std::function<uint16_t(uint16_t left, uint16_t right)> expected;
};

TEST_P(KitIntTest, StackedOperandFormsRemoveTheOperandAndSetZFromHl)
{
    const StackedCase cases[] = {
        {"o_", [](uint16_t l, uint16_t r) { return uint16_t(l | r); }},
        {"a_", [](uint16_t l, uint16_t r) { return uint16_t(l & r); }},
        {"x_", [](uint16_t l, uint16_t r) { return uint16_t(l ^ r); }},
        {"e_", [](uint16_t l, uint16_t r) { return uint16_t(l == r); }},
        {"n_", [](uint16_t l, uint16_t r) { return uint16_t(l != r); }},
    };
    for (const StackedCase& operation : cases)
        for (const int16_t left : kValues)
            for (const int16_t right : {int16_t(0), int16_t(-1), int16_t(0x1234), left}) {
                sim().push16(static_cast<uint16_t>(left));
                regs().main.setHl(static_cast<uint16_t>(right));
                regs().main.setBc(0x2468);
                regs().main.setDe(0x1359);
                run(operation.routine);
                const uint16_t expected = operation.expected(static_cast<uint16_t>(left), static_cast<uint16_t>(right));
                EXPECT_EQ(regs().hl(), expected) << operation.routine << " " << left << ", " << right;
                EXPECT_EQ((regs().main.f & kZeroFlag) != 0, expected == 0) << operation.routine;
                // The operand was pushed below kStackTop, so SP is back there only if the routine
                // took it off along with its own return address.
                EXPECT_EQ(regs().sp, kStackTop) << operation.routine;
                EXPECT_EQ(regs().bc(), 0x2468);
                // BC and DE hold marker values, so a routine that uses either as scratch for the
                // stacked operand has to restore it.
                EXPECT_EQ(regs().de(), 0x1359);
            }
}

// Runs each test of this suite once per CPU, with cpuName supplying the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(BothCpus, KitIntTest, ::testing::Values(sim::Cpu::Kx5, sim::Cpu::Z180), cpuName);

}  // namespace
