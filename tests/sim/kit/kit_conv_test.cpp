// The conversions against C: every register form "Xx_Yy" and every stack form
// "X__Y" for the six types, with signed and unsigned widening, narrowing to
// the low bits, and the float-to-integer rule (truncate, 0 above 9.0e18 or
// for a NaN, low 32 bits, then narrow); the stack forms move SP by the size
// difference and keep BC, DE and HL.
#include "tests/sim/kit/kit_fixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using KitConvTest = KitTest;

const char kTypes[] = "ciulgf";

bool inHl(char type)
{
    return type == 'c' || type == 'i' || type == 'u';
}

// A value's bits in the registers (HL in the low 16 bits, or BC:DE).
std::vector<uint32_t> samples(char type)
{
    switch (type) {
    case 'c': return {0, 1, 0x7F, 0x80, 0xFF};
    case 'i': return {0, 1, 0xFFFF, 0x7FFF, 0x8000, 0x04D2, 0xFF38};
    case 'u': return {0, 1, 0x8000, 0xFFFF, 0x1234};
    case 'f':
        return {bitsOf(0.0f),      bitsOf(-0.0f),    bitsOf(3.9f),    bitsOf(-3.9f),       bitsOf(1.0e19f),
                bitsOf(-1.0e19f),  bitsOf(8.0e18f),  bitsOf(65535.9f), bitsOf(-1.0f),       bitsOf(300.5f),
                bitsOf(4294967296.0f), bitsOf(2147483648.0f), bitsOf(-2147483648.0f),
                bitsOf(std::numeric_limits<float>::quiet_NaN())};
    default: return {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x12345678, 70000, 0x01000001, 0xFFFF8000};
    }
}

// What C gives for the source bits converted to the target type.
uint32_t converted(char from, char to, uint32_t bits)
{
    if (from == 'f') {
        const double value = floatOf(bits);
        int64_t whole = 0;
        if (!std::isnan(value) && std::fabs(value) <= 9.0e18)
            whole = static_cast<int64_t>(std::trunc(value));
        bits = static_cast<uint32_t>(static_cast<uint64_t>(whole));
        from = 'g';
    }
    int64_t value = 0;
    switch (from) {
    case 'c': value = bits & 0xFF; break;
    case 'i': value = static_cast<int16_t>(bits); break;
    case 'u': value = bits & 0xFFFF; break;
    case 'l': value = static_cast<int32_t>(bits); break;
    default: value = bits; break;
    }
    switch (to) {
    case 'c': return static_cast<uint32_t>(value & 0xFF);
    case 'i':
    case 'u': return static_cast<uint32_t>(value & 0xFFFF);
    case 'f':
        return bitsOf(from == 'g' ? static_cast<float>(static_cast<uint32_t>(value))
                                  : static_cast<float>(value));
    default: return static_cast<uint32_t>(value);
    }
}

std::string registerName(char from, char to)
{
    return std::string{inHl(from) ? 'H' : 'B', from, '_', inHl(to) ? 'H' : 'B', to};
}

std::string stackName(char from, char to)
{
    return std::string{static_cast<char>(from - 'a' + 'A'), '_', '_', static_cast<char>(to - 'a' + 'A')};
}

TEST_P(KitConvTest, RegisterFormsConvertAsC)
{
    for (const char from : std::string(kTypes))
        for (const char to : std::string(kTypes)) {
            if (from == to)
                continue;
            const std::string name = registerName(from, to);
            for (const uint32_t bits : samples(from)) {
                if (inHl(from))
                    // A char is L alone: H holds something else.
                    regs().main.setHl(static_cast<uint16_t>(from == 'c' ? (bits | 0xA500) : bits));
                else
                    setBcde(bits);
                run(name);
                const uint32_t expected = converted(from, to, bits);
                const uint32_t actual = inHl(to) ? regs().hl() : bcde();
                EXPECT_EQ(actual, expected) << name << " of " << std::hex << bits;
                EXPECT_EQ(regs().sp, kStackTop) << name;
            }
        }
}

TEST_P(KitConvTest, StackFormsConvertInPlaceAndKeepTheRegisters)
{
    for (const char from : std::string(kTypes))
        for (const char to : std::string(kTypes)) {
            if (from == to)
                continue;
            const std::string name = stackName(from, to);
            for (const uint32_t bits : samples(from)) {
                regs().sp = kStackTop;
                if (inHl(from))
                    sim().push16(static_cast<uint16_t>(from == 'c' ? (bits | 0x5A00) : bits));
                else
                    push32(bits);
                regs().main.setBc(0x1111);
                regs().main.setDe(0x2222);
                regs().main.setHl(0x3333);
                run(name);
                const uint32_t expected = converted(from, to, bits);
                const uint16_t size = inHl(to) ? 2 : 4;
                ASSERT_EQ(regs().sp, kStackTop - size) << name;
                const uint32_t actual = size == 2 ? sim().peek16(regs().sp) : peek32(regs().sp);
                EXPECT_EQ(actual, expected) << name << " of " << std::hex << bits;
                EXPECT_EQ(regs().bc(), 0x1111) << name;
                EXPECT_EQ(regs().de(), 0x2222) << name;
                EXPECT_EQ(regs().hl(), 0x3333) << name;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(BothCpus, KitConvTest, ::testing::Values(sim::Cpu::Kx5, sim::Cpu::Z180), cpuName);

}  // namespace
