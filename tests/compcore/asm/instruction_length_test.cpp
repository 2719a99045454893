// Instruction lengths of both CPUs, and the bytes a length needs.
#include "disasm_fixture.h"

namespace {

struct LengthCase {
    std::vector<uint8_t> bytes;
    int length;
};

void expectLengths(const std::vector<LengthCase>& cases)
{
    for (const LengthCase& c : cases) {
        EXPECT_EQ(instructionLength(c.bytes.data(), c.bytes.size()), c.length)
            << std::hex << int(c.bytes[0]) << " " << (c.bytes.size() > 1 ? int(c.bytes[1]) : -1);
    }
}

TEST_F(DisasmTest, Z180Lengths)
{
    selectTargetCpu(kZ180Cpu);
    expectLengths({
        {{0xDD, 0x36}, 4}, {{0xDD, 0x21}, 4}, {{0xDD, 0xCB}, 4}, {{0xDD, 0x00}, 1},
        {{0xF7}, 4}, {{0x00}, 1}, {{0xC4}, 3}, {{0xD3}, 2}, {{0xFD, 0xE9}, 2},
        {{0xED, 0x43}, 4}, {{0xED, 0x44}, 2}, {{0xED, 0x64}, 3}, {{0xED, 0x00}, 3},
        {{0xED, 0xFF}, 1},
        // The ED forms of ld (nn),hl and ld hl,(nn) carry their address.
        {{0xED, 0x63}, 4}, {{0xED, 0x6B}, 4},
    });
}

TEST_F(DisasmTest, MakerLengths)
{
    selectTargetCpu(kMakerCpu);
    expectLengths({
        {{0xC7}, 4}, {{0xCF}, 4}, {{0xC4}, 2}, {{0xD4}, 2}, {{0xE4}, 2}, {{0xF4}, 2},
        {{0xDD, 0x65}, 4}, {{0xED, 0x63}, 4}, {{0xF7}, 1}, {{0x76}, 1}, {{0xD3}, 1},
        {{0xDB}, 1}, {{0xDD, 0xE4}, 3}, {{0xFD, 0x7C}, 2}, {{0xED, 0x54}, 2},
        {{0xDD, 0xCB}, 4}, {{0xDD, 0x36}, 4},
    });
}

TEST_F(DisasmTest, IndexPrefixBeforeAnotherPrefixStandsAlone)
{
    // FD has an index-extra count on the maker's CPU, but a prefix code after
    // DD is no instruction of its own length: DD counts alone.
    for (int cpu : {kZ180Cpu, kMakerCpu}) {
        selectTargetCpu(cpu);
        expectLengths({{{0xDD, 0xFD}, 1}, {{0xDD, 0xDD}, 1}, {{0xFD, 0xED}, 1}, {{0xDD, 0xCB}, 4}});
    }
}

TEST_F(DisasmTest, LengthNeedsTheByteThatDecidesIt)
{
    selectTargetCpu(kMakerCpu);
    const uint8_t bytes[] = {0xDD, 0x21, 0xED, 0x43, 0xC7};
    EXPECT_EQ(instructionLength(bytes, 0), 0);
    EXPECT_EQ(instructionLength(bytes, 1), 0);       // DD, second byte missing
    EXPECT_EQ(instructionLength(bytes + 2, 1), 0);   // ED, second byte missing
    EXPECT_EQ(instructionLength(bytes + 4, 1), 4);   // the first byte decides
    EXPECT_EQ(instructionLength(bytes, 2), 4);
}

}  // namespace
