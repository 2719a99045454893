// The flag arithmetic of the simulated CPUs.
#include "board/sim/sim_alu.h"

namespace sim {
namespace alu {

// Folds the byte onto itself until bit 0 holds the XOR of all eight bits. 0x07 becomes 0x06, then
// 0x05; bit 0 is 1, so three set bits give false.
bool parityEven(uint8_t value)
{
    value ^= value >> 4;
    value ^= value >> 2;
    value ^= value >> 1;
    return (value & 1) == 0;
}

// H, P/V, N and C come back clear, so assigning the result to f drops the old flags and callers OR
// in the rest.
uint8_t signZero(uint8_t value)
{
    return static_cast<uint8_t>((value & 0x80 ? kFlagS : 0) | (value == 0 ? kFlagZ : 0));
}

uint8_t signZeroParity(uint8_t value)
{
    return static_cast<uint8_t>(signZero(value) | (parityEven(value) ? kFlagPV : 0));
}

// f is output only; the carry comes in as an argument. 0x7F + 0x01 gives 0x80 with S, H and P/V
// set and C clear.
uint8_t add8(uint8_t a, uint8_t b, bool carryIn, uint8_t& f)
{
    const unsigned c = carryIn ? 1 : 0;
    const unsigned sum = a + b + c;
    const auto result = static_cast<uint8_t>(sum);
    f = signZero(result);
    if (((a & 0x0F) + (b & 0x0F) + c) & 0x10)
        f |= kFlagH;
    // Signed overflow: both operands have the same sign and the result has the other one.
    if (~(a ^ b) & (a ^ result) & 0x80)
        f |= kFlagPV;
    if (sum & 0x100)
        f |= kFlagC;
    return result;
}

uint8_t sub8(uint8_t a, uint8_t b, bool carryIn, uint8_t& f)
{
    const unsigned c = carryIn ? 1 : 0;
    // Unsigned arithmetic wraps on a borrow and sets the bits above bit 7, so bit 8 serves as the
    // borrow: 0x00 - 0x01 is 0xFFFFFFFF.
    const unsigned difference = a - b - c;
    const auto result = static_cast<uint8_t>(difference);
    f = static_cast<uint8_t>(signZero(result) | kFlagN);
    if (((a & 0x0F) - (b & 0x0F) - c) & 0x10)
        f |= kFlagH;
    // A subtraction overflows only when the operands differ in sign and the result's sign differs
    // from a: 0x80 - 0x01 = 0x7F.
    if ((a ^ b) & (a ^ result) & 0x80)
        f |= kFlagPV;
    if (difference & 0x100)
        f |= kFlagC;
    return result;
}

// P/V is parity here, not overflow, and H is set, unlike in xor8 and or8.
uint8_t and8(uint8_t a, uint8_t b, uint8_t& f)
{
    const auto result = static_cast<uint8_t>(a & b);
    f = static_cast<uint8_t>(signZeroParity(result) | kFlagH);
    return result;
}

uint8_t xor8(uint8_t a, uint8_t b, uint8_t& f)
{
    const auto result = static_cast<uint8_t>(a ^ b);
    f = signZeroParity(result);
    return result;
}

uint8_t or8(uint8_t a, uint8_t b, uint8_t& f)
{
    const auto result = static_cast<uint8_t>(a | b);
    f = signZeroParity(result);
    return result;
}

uint8_t inc8(uint8_t a, uint8_t& f)
{
    // Must be saved first, because add8 overwrites f. For 0xFF add8 sets C, and the saved value
    // then replaces it.
    const bool carry = f & kFlagC;
    const uint8_t result = add8(a, 1, false, f);
    f = static_cast<uint8_t>((f & ~kFlagC) | (carry ? kFlagC : 0));
    return result;
}

uint8_t dec8(uint8_t a, uint8_t& f)
{
    const bool carry = f & kFlagC;
    const uint8_t result = sub8(a, 1, false, f);
    f = static_cast<uint8_t>((f & ~kFlagC) | (carry ? kFlagC : 0));
    return result;
}

// Needs the H, N and C left by the preceding addition or subtraction. 0x15 + 0x27 leaves 0x3C; its
// low digit is above 9, so 0x06 is added to give 0x42.
uint8_t daa(uint8_t a, uint8_t& f)
{
    uint8_t correction = 0;
    bool carry = f & kFlagC;
    const bool subtract = f & kFlagN;
    if ((f & kFlagH) || (a & 0x0F) > 9)
        correction |= 0x06;
    // Tests the uncorrected a: 0x9A gets both corrections, and 0x9A + 0x66 wraps to 0x00 with C
    // set.
    if (carry || a > 0x99) {
        correction |= 0x60;
        carry = true;
    }
    const auto result = static_cast<uint8_t>(subtract ? a - correction : a + correction);
    // After a subtraction H stays set only if taking 6 from the low digit borrows again.
    const bool half = subtract ? ((f & kFlagH) && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
    f = static_cast<uint8_t>(signZeroParity(result) | (subtract ? kFlagN : 0) |
                             (half ? kFlagH : 0) | (carry ? kFlagC : 0));
    return result;
}

uint8_t arithmetic8(unsigned operation, uint8_t a, uint8_t b, uint8_t& f)
{
    const bool carry = f & kFlagC;
    switch (operation & 7) {
    case 0: return add8(a, b, false, f);
    case 1: return add8(a, b, carry, f);
    case 2: return sub8(a, b, false, f);
    case 3: return sub8(a, b, carry, f);
    case 4: return and8(a, b, f);
    case 5: return xor8(a, b, f);
    case 6: return or8(a, b, f);
    // A compare takes the flags of sub8 but returns a, so a caller can store the result for every
    // operation alike.
    default: sub8(a, b, false, f); return a;
    }
}

uint8_t rotate8(unsigned operation, uint8_t value, uint8_t& f)
{
    const unsigned carryIn = (f & kFlagC) ? 1 : 0;
    unsigned carryOut = 0;
    uint8_t result = 0;
    switch (operation & 7) {
    case 0: carryOut = value >> 7; result = static_cast<uint8_t>((value << 1) | carryOut); break;
    case 1: carryOut = value & 1; result = static_cast<uint8_t>((value >> 1) | (carryOut << 7)); break;
    case 2: carryOut = value >> 7; result = static_cast<uint8_t>((value << 1) | carryIn); break;
    case 3: carryOut = value & 1; result = static_cast<uint8_t>((value >> 1) | (carryIn << 7)); break;
    case 4: carryOut = value >> 7; result = static_cast<uint8_t>(value << 1); break;
    // Bit 7 is copied back to keep the sign: 0x81 becomes 0xC0 with C set.
    case 5: carryOut = value & 1; result = static_cast<uint8_t>((value >> 1) | (value & 0x80)); break;
    default: carryOut = value & 1; result = static_cast<uint8_t>(value >> 1); break;
    }
    f = static_cast<uint8_t>(signZeroParity(result) | (carryOut ? kFlagC : 0));
    return result;
}

uint16_t add16(uint16_t a, uint16_t b, uint8_t& f)
{
    const uint32_t sum = uint32_t(a) + b;
    // Drops the old H, N and C before the new H and C are merged in.
    f &= kFlagS | kFlagZ | kFlagPV;
    if (((a & 0x0FFF) + (b & 0x0FFF)) & 0x1000)
        f |= kFlagH;
    if (sum & 0x10000)
        f |= kFlagC;
    return static_cast<uint16_t>(sum);
}

namespace {

uint8_t signZero16(uint16_t value)
{
    return static_cast<uint8_t>((value & 0x8000 ? kFlagS : 0) | (value == 0 ? kFlagZ : 0));
}

} // namespace

uint16_t adc16(uint16_t a, uint16_t b, uint8_t& f)
{
    // The carry has to be read before f is rebuilt from the result below.
    const uint32_t c = (f & kFlagC) ? 1 : 0;
    const uint32_t sum = uint32_t(a) + b + c;
    const auto result = static_cast<uint16_t>(sum);
    f = signZero16(result);
    if (((a & 0x0FFF) + (b & 0x0FFF) + c) & 0x1000)
        f |= kFlagH;
    if (~(a ^ b) & (a ^ result) & 0x8000)
        f |= kFlagPV;
    if (sum & 0x10000)
        f |= kFlagC;
    return result;
}

uint16_t sbc16(uint16_t a, uint16_t b, uint8_t& f)
{
    const uint32_t c = (f & kFlagC) ? 1 : 0;
    // As in sub8, a borrow wraps the 32-bit value, so bit 16 becomes C.
    const uint32_t difference = uint32_t(a) - b - c;
    const auto result = static_cast<uint16_t>(difference);
    f = static_cast<uint8_t>(signZero16(result) | kFlagN);
    if (((a & 0x0FFF) - (b & 0x0FFF) - c) & 0x1000)
        f |= kFlagH;
    if ((a ^ b) & (a ^ result) & 0x8000)
        f |= kFlagPV;
    if (difference & 0x10000)
        f |= kFlagC;
    return result;
}

} // namespace alu
} // namespace sim
