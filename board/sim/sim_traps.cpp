// The arithmetic host traps: 32-bit integer and IEEE single operations that
// the kit's routines hand to the host.
#include "board/sim/sim_traps.h"

#include "board/sim/simulator.h"

#include <cmath>
#include <cstring>

namespace sim {

namespace {

// Does 32-bit integer and single float arithmetic on the host for code running in the simulator.
// Each trap handler collects its operands from the registers, and for two operands also from the
// simulated stack, calls a plain C++ function on the raw 32-bit patterns and writes the result
// back to registers. Two tables pair trap numbers with these functions, and installArithmeticTraps
// wraps each entry in a handler; the float compare is installed apart because its result goes to
// HL. The stack and SP are only read, so removing the operands is left to the simulated code.
uint32_t rightOperand(const Simulator& s)
{
    return uint32_t(s.regs().bc()) << 16 | s.regs().de();
}

uint32_t leftOperand(const Simulator& s)
{
    // SP points at the routine's return address, so the operand starts two bytes above it. With SP
    // = 8000 the low word is at 8002 and the high word at 8004; a trap issued after a further push
    // would read the wrong bytes.
    const auto sp = static_cast<uint16_t>(s.regs().sp + 2);
    return uint32_t(s.peek16(static_cast<uint16_t>(sp + 2))) << 16 | s.peek16(sp);
}

void setResult(Simulator& s, uint32_t value)
{
    s.regs().main.setBc(static_cast<uint16_t>(value >> 16));
    s.regs().main.setDe(static_cast<uint16_t>(value));
}

float asFloat(uint32_t bits)
{
    float value;
    // Copying the bytes keeps the bit pattern, where a cast would convert the number, and avoids
    // the undefined behaviour of reading through a pointer of another type.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t floatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

int32_t asSigned(uint32_t value)
{
    int32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

using Binary = uint32_t (*)(uint32_t left, uint32_t right);

struct BinaryTrap {
    TrapNumber number;
    Binary operation;
};

// Signed division truncates toward zero, so -7 / 2 is -3. Two cases must be caught before the host
// divides, as both are undefined in C++: a zero divisor, and 80000000 / -1, whose quotient 2^31
// does not fit.
uint32_t longDiv(uint32_t l, uint32_t r)
{
    if (r == 0)
        return 0;
    if (asSigned(l) == INT32_MIN && asSigned(r) == -1)
        return l; // wraps
    return static_cast<uint32_t>(asSigned(l) / asSigned(r));
}

// Matches longDiv, so that quotient * divisor + remainder gives back the dividend, also for a zero
// divisor: quotient 0, remainder l. The remainder takes the sign of the dividend: -7 % 2 is -1.
uint32_t longMod(uint32_t l, uint32_t r)
{
    if (r == 0)
        return l;
    if (asSigned(l) == INT32_MIN && asSigned(r) == -1)
        return 0;
    return static_cast<uint32_t>(asSigned(l) % asSigned(r));
}

// The operations take unsigned operands, so that products and left shifts wrap instead of
// overflowing. Shift counts are masked to 0-31 because a shift by 32 or more is undefined in C++.
const BinaryTrap kBinaryTraps[] = {
    {kTrapLongMul, [](uint32_t l, uint32_t r) { return l * r; }},
    {kTrapLongDiv, longDiv},
    {kTrapULongDiv, [](uint32_t l, uint32_t r) { return r == 0 ? 0 : l / r; }},
    {kTrapLongMod, longMod},
    {kTrapULongMod, [](uint32_t l, uint32_t r) { return r == 0 ? l : l % r; }},
    {kTrapLongShl, [](uint32_t l, uint32_t r) { return l << (r & 31); }},
    {kTrapLongSar,
     [](uint32_t l, uint32_t r) {
         const unsigned count = r & 31;
         // The sign bits are filled in by hand on an unsigned value. For l = 80000000 and a count
         // of 4, the shift gives 08000000 and the fill is F0000000, together F8000000.
         const uint32_t fill = (l & 0x80000000u) && count ? ~(0xFFFFFFFFu >> count) : 0;
         return (l >> count) | fill;
     }},
    {kTrapULongShr, [](uint32_t l, uint32_t r) { return l >> (r & 31); }},
    {kTrapFloatAdd, [](uint32_t l, uint32_t r) { return floatBits(asFloat(l) + asFloat(r)); }},
    {kTrapFloatSub, [](uint32_t l, uint32_t r) { return floatBits(asFloat(l) - asFloat(r)); }},
    {kTrapFloatMul, [](uint32_t l, uint32_t r) { return floatBits(asFloat(l) * asFloat(r)); }},
    {kTrapFloatDiv, [](uint32_t l, uint32_t r) { return floatBits(asFloat(l) / asFloat(r)); }},
};

using Unary = uint32_t (*)(const Simulator& s);

struct UnaryTrap {
    TrapNumber number;
    Unary operation;
};

uint32_t floatToLong(const Simulator& s)
{
    const double value = asFloat(rightOperand(s));
    // The limit lies below 2^63, about 9.22e18, so the cast to int64_t is defined; infinities fail
    // the test as well. Going through 64 bits serves signed and unsigned targets alike: -1.5 gives
    // FFFFFFFF and 3e9 gives B2D05E00.
    if (std::isnan(value) || std::fabs(value) > 9.0e18)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(std::trunc(value))));
}

const UnaryTrap kUnaryTraps[] = {
    {kTrapIntToFloat, [](const Simulator& s) { return floatBits(float(int16_t(s.regs().hl()))); }},
    {kTrapUIntToFloat, [](const Simulator& s) { return floatBits(float(s.regs().hl())); }},
    {kTrapLongToFloat, [](const Simulator& s) { return floatBits(float(asSigned(rightOperand(s)))); }},
    {kTrapULongToFloat, [](const Simulator& s) { return floatBits(float(rightOperand(s))); }},
    {kTrapFloatToLong, floatToLong},
};

} // namespace

void installArithmeticTraps(Simulator& simulator)
{
    for (const BinaryTrap& trap : kBinaryTraps) {
        const Binary operation = trap.operation;
        // The lambda captures the function pointer by value, so the handler does not refer to the
        // loop variable.
        simulator.setTrapHandler(trap.number, [operation](Simulator& s) {
            setResult(s, operation(leftOperand(s), rightOperand(s)));
            return SimStop{};
        });
    }
    for (const UnaryTrap& trap : kUnaryTraps) {
        const Unary operation = trap.operation;
        simulator.setTrapHandler(trap.number, [operation](Simulator& s) {
            setResult(s, operation(s));
            return SimStop{};
        });
    }
    simulator.setTrapHandler(kTrapFloatCompare, [](Simulator& s) {
        const float left = asFloat(leftOperand(s));
        const float right = asFloat(rightOperand(s));
        // A NaN makes all three comparisons false, so the starting value 2 stays. Zeros of either
        // sign compare equal and give 0.
        uint16_t result = 2;
        if (left < right)
            result = 0xFFFF;
        else if (left > right)
            result = 1;
        else if (left == right)
            result = 0;
        s.regs().main.setHl(result);
        return SimStop{};
    });
}

} // namespace sim
