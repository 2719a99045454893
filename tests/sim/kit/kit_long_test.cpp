// The 32-bit integer routines against C: arithmetic, bitwise, division by
// zero and -2^31/-1, shifts with counts taken mod 32, signed and unsigned
// compares (Z set exactly when HL is 0), the unary forms and swap4_; every
// stacked left operand is removed.
#include "tests/sim/kit/kit_fixture.h"

#include <functional>

namespace {

using KitLongTest = KitTest;

// Z flag, bit 6 of F.
constexpr uint8_t kZeroFlag = 0x40;

// Chosen around the 16-bit halves and the sign: 0xFFFF + 1 carries from DE into BC, 0xFFFFFFF9 is
// -7 when signed, and 0x80000000 with 0xFFFFFFFF is the one signed division that overflows.
const uint32_t kValues[] = {0,          1,          0xFFFFFFFF, 2,          7,          0xFFFFFFF9, 0x10000,
                            0xFFFF,     0x12345678, 0x7FFFFFFF, 0x80000000, 0x80000001, 0x00008000, 0xDEADBEEF};

// Reads the same 32 bits as two's complement, so 0xFFFFFFF9 becomes -7. Operands stay unsigned
// elsewhere, so that sums and products wrap mod 2^32 without overflowing a signed type.
int32_t asSigned(uint32_t value)
{
    return static_cast<int32_t>(value);
}

// Both guards must precede the division, which C++ leaves undefined in these cases and which can
// stop the test program on some hosts. Otherwise it truncates toward zero: 0xFFFFFFF9 by 2 is -3,
// or 0xFFFFFFFD.
uint32_t signedQuotient(uint32_t l, uint32_t r)
{
    if (r == 0)
        return 0;
    if (l == 0x80000000u && r == 0xFFFFFFFFu)
        return l;
    return static_cast<uint32_t>(asSigned(l) / asSigned(r));
}

// Matches signedQuotient, so that quotient * r + remainder gives l again mod 2^32, even in the
// guarded cases. For 0xFFFFFFF9 and 2 it is -1, or 0xFFFFFFFF: the sign follows the left operand.
uint32_t signedRemainder(uint32_t l, uint32_t r)
{
    if (r == 0)
        return l;
    if (l == 0x80000000u && r == 0xFFFFFFFFu)
        return 0;
    return static_cast<uint32_t>(asSigned(l) % asSigned(r));
}

// The count must be below 32, as a wider shift is undefined; the caller reduces it first.
// 0x80000000 by 4 gives 0xF8000000.
uint32_t arithmeticRight(uint32_t value, unsigned count)
{
    return count == 0 ? value : static_cast<uint32_t>(asSigned(value) >> count);
}

// Serves the shifts as well, where left is the value and right the count, not yet reduced.
struct BinaryCase {
    const char* routine;
    std::function<uint32_t(uint32_t left, uint32_t right)> expected;
};

TEST_P(KitLongTest, BinaryRoutinesTakeTheStackedLeftAndRemoveIt)
{
    // Signed and unsigned forms differ only for division and remainder here: 0xFFFFFFF9 / 7 is -1
    // for L_div and 613566755 for G_div. The low 32 bits of sums, differences and products do not
    // depend on the sign.
    const BinaryCase cases[] = {
        {"L_add", [](uint32_t l, uint32_t r) { return l + r; }},
        {"L_sub", [](uint32_t l, uint32_t r) { return l - r; }},
        {"G_mul", [](uint32_t l, uint32_t r) { return l * r; }},
        {"L_div", signedQuotient},
        {"G_div", [](uint32_t l, uint32_t r) { return r ? l / r : 0; }},
        {"L_mod", signedRemainder},
        {"G_mod", [](uint32_t l, uint32_t r) { return r ? l % r : l; }},
        {"L_or", [](uint32_t l, uint32_t r) { return l | r; }},
        {"L_xor", [](uint32_t l, uint32_t r) { return l ^ r; }},
        {"L_and", [](uint32_t l, uint32_t r) { return l & r; }},
    };
    for (const BinaryCase& operation : cases)
        for (const uint32_t left : kValues)
            for (const uint32_t right : kValues) {
                // The left operand goes on the stack and the right one into BC:DE, which also
                // receives the result. The order matters for subtraction, division and remainder.
                push32(left);
                setBcde(right);
                run(operation.routine);
                EXPECT_EQ(bcde(), operation.expected(left, right))
                    << operation.routine << " " << std::hex << left << ", " << right;
                // SP is back at the top only if the routine removed the four operand bytes.
                EXPECT_EQ(regs().sp, kStackTop) << operation.routine;
            }
}

TEST_P(KitLongTest, ShiftCountsAreTakenMod32)
{
    // The expected functions reduce the count themselves, as a C++ shift by 32 or more is
    // undefined. L_asr and G_asr part on the sign bit: 0x80000000 by 1 gives 0xC0000000 and
    // 0x40000000.
    const BinaryCase cases[] = {
        {"L_asl", [](uint32_t v, uint32_t n) { return v << (n % 32); }},
        {"L_asr", [](uint32_t v, uint32_t n) { return arithmeticRight(v, n % 32); }},
        {"G_asr", [](uint32_t v, uint32_t n) { return v >> (n % 32); }},
    };
    // 32 and 0x100 must act as 0, 33 as 1, and 63 and 0xFFFFFFFF as 31. A routine that stopped at
    // 0 for large counts would fail on these.
    const uint32_t counts[] = {0, 1, 8, 15, 16, 17, 31, 32, 33, 63, 0xFFFFFFFF, 0x100};
    for (const BinaryCase& shift : cases)
        for (const uint32_t value : kValues)
            for (const uint32_t count : counts) {
                push32(value);
                setBcde(count);
                run(shift.routine);
                EXPECT_EQ(bcde(), shift.expected(value, count)) << shift.routine << " " << std::hex << value
                                                                 << " by " << std::dec << count;
                EXPECT_EQ(regs().sp, kStackTop);
            }
}

// The answer is a truth value, which the routine returns in HL and in the Z flag, not in BC:DE as
// the arithmetic does.
struct CompareCase {
    const char* routine;
    std::function<bool(uint32_t left, uint32_t right)> holds;
};

TEST_P(KitLongTest, ComparesGiveZeroOrOneWithZSetExactlyWhenZero)
{
    // The cl_ forms order their operands as signed and the cg_ forms as unsigned: 0xFFFFFFFF is
    // below 1 for cl_lt but above it for cg_gt. Equality is the same in both, so those pairs share
    // one expectation.
    const CompareCase cases[] = {
        {"eq_4", [](uint32_t l, uint32_t r) { return l == r; }},
        {"neq_4", [](uint32_t l, uint32_t r) { return l != r; }},
        {"cl_lt", [](uint32_t l, uint32_t r) { return asSigned(l) < asSigned(r); }},
        {"cl_gt", [](uint32_t l, uint32_t r) { return asSigned(l) > asSigned(r); }},
        {"cl_le", [](uint32_t l, uint32_t r) { return asSigned(l) <= asSigned(r); }},
        {"cl_ge", [](uint32_t l, uint32_t r) { return asSigned(l) >= asSigned(r); }},
        {"cl_eq", [](uint32_t l, uint32_t r) { return l == r; }},
        {"cl_ne", [](uint32_t l, uint32_t r) { return l != r; }},
        {"cg_lt", [](uint32_t l, uint32_t r) { return l < r; }},
        {"cg_gt", [](uint32_t l, uint32_t r) { return l > r; }},
        {"cg_le", [](uint32_t l, uint32_t r) { return l <= r; }},
        {"cg_ge", [](uint32_t l, uint32_t r) { return l >= r; }},
        {"cg_eq", [](uint32_t l, uint32_t r) { return l == r; }},
        {"cg_ne", [](uint32_t l, uint32_t r) { return l != r; }},
    };
    for (const CompareCase& compare : cases)
        for (const uint32_t left : kValues)
            for (const uint32_t right : kValues) {
                push32(left);
                setBcde(right);
                run(compare.routine);
                const bool holds = compare.holds(left, right);
                EXPECT_EQ(regs().hl(), holds ? 1 : 0) << compare.routine << " " << std::hex << left << ", " << right;
                // Z is the inverse of the truth value, so a caller can branch on the flag without
                // testing HL first.
                EXPECT_EQ((regs().main.f & kZeroFlag) != 0, !holds) << compare.routine;
                EXPECT_EQ(regs().sp, kStackTop) << compare.routine;
            }
}

TEST_P(KitLongTest, UnaryFormsWorkOnBcDe)
{
    for (const uint32_t value : kValues) {
        setBcde(value);
        run("L_neg");
        // Written as 0u - value to wrap without signed overflow; 0x80000000 negates to itself.
        EXPECT_EQ(bcde(), 0u - value) << std::hex << value;
        setBcde(value);
        run("L_com");
        EXPECT_EQ(bcde(), ~value) << std::hex << value;
        setBcde(value);
        run("L_not");
        EXPECT_EQ(regs().hl(), value == 0 ? 1 : 0) << std::hex << value;
        // L_not sets Z from its 16-bit result, so Z means that the long was not zero. long_0 below
        // has the opposite sense.
        EXPECT_EQ((regs().main.f & kZeroFlag) != 0, value != 0);
        setBcde(value);
        run("long_0");
        // long_0 only tests: Z is set for a zero long, and the value must stay in BC:DE for
        // further use.
        EXPECT_EQ((regs().main.f & kZeroFlag) != 0, value == 0) << std::hex << value;
        EXPECT_EQ(bcde(), value);
    }
}

TEST_P(KitLongTest, Swap4ExchangesTheStackedLongWithBcDeAndKeepsHl)
{
    push32(0x11223344);
    setBcde(0xAABBCCDD);
    regs().main.setHl(0x5A5A);
    run("swap4_");
    EXPECT_EQ(bcde(), 0x11223344u);
    // The former register value now lies where the stacked long was, so it is read at SP itself.
    EXPECT_EQ(peek32(regs().sp), 0xAABBCCDDu);
    EXPECT_EQ(regs().hl(), 0x5A5A);
    // Unlike the binary routines, swap4_ leaves the four operand bytes on the stack; it only
    // replaces their contents.
    EXPECT_EQ(regs().sp, kStackTop - 4);
}

// Each test of this suite runs on both CPU models against the same expectations.
INSTANTIATE_TEST_SUITE_P(BothCpus, KitLongTest, ::testing::Values(sim::Cpu::Kx5, sim::Cpu::Z180), cpuName);

}  // namespace
