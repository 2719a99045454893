// The encoders' shared byte rules against the instruction bytes of both CPUs.
#include "compcore/asm/asm_encoding.h"

#include "compcore/base/target_cpu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only the first count bytes of the array belong to the instruction, so the rest must stay out of
// the comparison.
std::vector<uint8_t> bytesOf(const FixedBytes& fixed)
{
    return std::vector<uint8_t>(fixed.bytes, fixed.bytes + fixed.count);
}

// The selected CPU is global. TearDown puts the Z180 back so that a test which switched it does
// not change the result of the next one.
class AsmEncodingTest : public testing::Test {
protected:
    void TearDown() override { selectTargetCpu(kZ180Cpu); }
};

TEST_F(AsmEncodingTest, FixedInstructionsTakeTheirEntrysBytes)
{
    // The same bytes can carry different names: ED 45 is retn on the Z180 and lret on the other
    // CPU, and 76 is halt or altd. Among these rows only the block copies ldir and ldd permit an
    // I/O prefix.
    const struct {
        int cpu;
        const char* text;
        std::vector<uint8_t> bytes;
        bool ioPrefix;
    } rows[] = {
        {kZ180Cpu, "halt", {0x76}, false},       {kZ180Cpu, "nop", {0x00}, false},
        {kZ180Cpu, "exx", {0xD9}, false},        {kZ180Cpu, "neg", {0xED, 0x44}, false},
        {kZ180Cpu, "retn", {0xED, 0x45}, false}, {kZ180Cpu, "ldir", {0xED, 0xB0}, true},
        {kZ180Cpu, "slp", {0xED, 0x76}, false},  {kMakerCpu, "mul", {0xF7}, false},
        {kMakerCpu, "lret", {0xED, 0x45}, false}, {kMakerCpu, "ipres", {0xED, 0x5D}, false},
        {kMakerCpu, "ioi", {0xD3}, false},       {kMakerCpu, "altd", {0x76}, false},
        {kMakerCpu, "ldd", {0xED, 0xA8}, true},
    };
    for (const auto& row : rows) {
        // lookupMnemonic is given no CPU, so the row's CPU has to be selected before the name is
        // looked up.
        selectTargetCpu(row.cpu);
        const MnemonicEntry* entry = lookupMnemonic(row.text);
        ASSERT_NE(entry, nullptr) << row.text;
        EXPECT_EQ(bytesOf(fixedInstructionBytes(*entry)), row.bytes) << row.text;
        EXPECT_EQ(fixedInstructionPermitsIoPrefix(*entry), row.ioPrefix) << row.text;
    }
}

TEST_F(AsmEncodingTest, ByteOperandsRunFromMinus128To255)
{
    // "ld (hl), -128" is 36 80 and "ld (ix+5), 200" DD 36 05 C8: the same
    // range as the 8-bit arithmetic.
    for (int32_t value : {-128, -1, 0, 200, 255})
        EXPECT_TRUE(fitsByteOperand(value)) << value;
    // -129 and 256 lie just outside the two ends. 0x10000 has a low byte of zero and would pass if
    // the value were cut to a byte before the test.
    for (int32_t value : {-129, 256, 0x10000})
        EXPECT_FALSE(fitsByteOperand(value)) << value;
}

TEST_F(AsmEncodingTest, RelativeDisplacementLimits)
{
    // The displacement counts from the end of the two-byte instruction: 0x4000 - (0x4000 + 2) =
    // -2.
    EXPECT_EQ(relativeDisplacement(0x4000, 0x4000), int8_t(-2));   // "l: jr l" 18 FE
    // 0x4081 - 0x4002 = 127 is the furthest forward target; one byte more gives 128, which no
    // longer fits a signed byte.
    EXPECT_EQ(relativeDisplacement(0x4000, 0x4081), int8_t(127));
    EXPECT_FALSE(relativeDisplacement(0x4000, 0x4082).has_value());
    // 0x3F82 - 0x4002 = -128 is the furthest target backward.
    EXPECT_EQ(relativeDisplacement(0x4000, 0x3F82), int8_t(-128));
    EXPECT_FALSE(relativeDisplacement(0x4000, 0x3F81).has_value());
    // The address after the instruction wraps in 16 bits: 0xFFFE + 2 is 0x0000, so the distance is
    // 0 and not -65536.
    EXPECT_EQ(relativeDisplacement(0xFFFE, 0x0000), int8_t(0));
}

TEST_F(AsmEncodingTest, RestartVectorsByCpu)
{
    // An accepted vector is added to C7, so 0x18 gives DF. The last three rows are refused on both
    // CPUs: 0x01 is no multiple of 8, 0x40 is past the last vector, and -8 is a multiple of 8 but
    // negative.
    const struct {
        int32_t vector;
        int z180;    // -1: refused (770)
        int maker;
    } rows[] = {
        {0x00, 0xC7, -1},   {0x08, 0xCF, -1},   {0x10, 0xD7, 0xD7}, {0x18, 0xDF, 0xDF},
        {0x20, 0xE7, 0xE7}, {0x28, 0xEF, 0xEF}, {0x30, 0xF7, -1},   {0x38, 0xFF, 0xFF},
        {0x01, -1, -1},     {0x40, -1, -1},     {-8, -1, -1},
    };
    for (const auto& row : rows) {
        const auto z180 = rstOpcode(row.vector, false);
        const auto maker = rstOpcode(row.vector, true);
        // Widened to int, a refused vector can be shown as -1, which no opcode byte equals.
        EXPECT_EQ(z180 ? int(*z180) : -1, row.z180) << row.vector;
        EXPECT_EQ(maker ? int(*maker) : -1, row.maker) << row.vector;
    }
}

TEST_F(AsmEncodingTest, InterruptModesAndPriorityLevels)
{
    EXPECT_EQ(imOpcode(0), uint8_t(0x46));
    EXPECT_EQ(imOpcode(1), uint8_t(0x56));   // "im 1" ED 56
    EXPECT_EQ(imOpcode(2), uint8_t(0x5E));
    EXPECT_FALSE(imOpcode(3).has_value());   // 772
    EXPECT_FALSE(imOpcode(-1).has_value());
    EXPECT_EQ(ipsetOpcode(0), uint8_t(0x46));
    EXPECT_EQ(ipsetOpcode(1), uint8_t(0x56));
    // The levels do not follow the order of the im modes: level 2 is 4E, and 5E, which is mode 2
    // for im, is level 3 here.
    EXPECT_EQ(ipsetOpcode(2), uint8_t(0x4E));   // "ipset 2" ED 4E
    EXPECT_EQ(ipsetOpcode(3), uint8_t(0x5E));
    EXPECT_FALSE(ipsetOpcode(4).has_value());   // 765
}

TEST_F(AsmEncodingTest, InterruptRegisterLoadsByCodeAndCpu)
{
    // Loading into A adds 0x10 to the opcode of the opposite direction: 47 becomes 57 and 4F
    // becomes 5F.
    const struct {
        const char* name;
        bool toA;
        bool makerCpu;
        uint8_t opcode;
    } rows[] = {
        {"i", false, false, 0x47},   {"r", false, false, 0x4F},  {"i", true, false, 0x57},
        {"r", true, false, 0x5F},    {"iir", false, true, 0x4F}, {"eir", false, true, 0x47},
        {"iir", true, true, 0x5F},   {"eir", true, true, 0x57},
        // The code, not the spelling, chooses: iir on the Z180 is i.
        {"iir", false, false, 0x47}, {"i", false, true, 0x4F},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(interruptRegisterLoadOpcode(lookupRegisterName(row.name), row.toA, row.makerCpu),
                  row.opcode)
            << row.name << row.toA << row.makerCpu;
    }
}

TEST_F(AsmEncodingTest, DirectLoadsAndIndexPrefixes)
{
    // The store opcode is the load opcode less 8, as in 3A and 32 or 4B and 43. ix and iy use the
    // bytes of hl behind their prefix, while bc, de and sp need the ED forms.
    const struct {
        const char* name;
        std::vector<uint8_t> load;
        std::vector<uint8_t> store;
    } rows[] = {
        {"a", {0x3A}, {0x32}},          {"hl", {0x2A}, {0x22}},
        {"ix", {0xDD, 0x2A}, {0xDD, 0x22}}, {"iy", {0xFD, 0x2A}, {0xFD, 0x22}},
        {"bc", {0xED, 0x4B}, {0xED, 0x43}}, {"de", {0xED, 0x5B}, {0xED, 0x53}},
        {"sp", {0xED, 0x7B}, {0xED, 0x73}},
    };
    for (const auto& row : rows) {
        const int code = lookupRegisterName(row.name);
        // The optional is dereferenced below, so the test must stop here if a register has no
        // opcode.
        ASSERT_TRUE(directLoadOpcode(code, false).has_value()) << row.name;
        EXPECT_EQ(bytesOf(*directLoadOpcode(code, false)), row.load) << row.name;
        EXPECT_EQ(bytesOf(*directLoadOpcode(code, true)), row.store) << row.name;
    }
    for (const char* name : {"b", "af", "xpc", "i"})
        EXPECT_FALSE(directLoadOpcode(lookupRegisterName(name), false).has_value()) << name;
    // 0 means that no prefix byte is to be emitted, since plain hl has none.
    EXPECT_EQ(indexRegisterPrefix(kRegHl), 0);
    EXPECT_EQ(indexRegisterPrefix(kRegIx), 0xDD);
    EXPECT_EQ(indexRegisterPrefix(kRegIy), 0xFD);
}

TEST_F(AsmEncodingTest, HlGuardOpcodes)
{
    // These read or write memory through HL: loads such as 7E and 46, stores such as 70 and 77,
    // inc and dec (34, 35), and the eight arithmetic forms from 86 to BE.
    for (uint8_t opcode : {0x7E, 0x46, 0x70, 0x77, 0x34, 0x35, 0x86, 0x8E, 0x96,
                           0x9E, 0xA6, 0xAE, 0xB6, 0xBE, 0x66})
        EXPECT_TRUE(opcodeAccessesHlMemory(opcode)) << int(opcode);
    // 78, 47 and 80 work between registers, C6 takes its operand from the instruction, and 2A
    // reads from an address in the instruction, so HL is not the pointer.
    for (uint8_t opcode : {0x00, 0x78, 0x47, 0x36, 0x2A, 0xED, 0x80, 0xC6})
        EXPECT_FALSE(opcodeAccessesHlMemory(opcode)) << int(opcode);
}

}  // namespace
