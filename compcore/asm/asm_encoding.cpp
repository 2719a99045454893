// The byte-level rules the instruction encoders share.
#include "compcore/asm/asm_encoding.h"

#include <algorithm>
#include <array>

namespace {

// Each opcode is 0xC7 with the vector in bits 3 to 5, so vector 0x28 gives 0xC7 | 0x28 = 0xEF.
struct VectorRow {
    int32_t vector;
    uint8_t opcode;
    bool z180Only;
};

// The restart vectors; the maker's CPU uses 00h, 08h and 30h for other
// instructions (ljp/lcall and mul).
constexpr VectorRow kRestartRows[] = {
    {0x00, 0xC7, true},  {0x08, 0xCF, true},  {0x10, 0xD7, false}, {0x18, 0xDF, false},
    {0x20, 0xE7, false}, {0x28, 0xEF, false}, {0x30, 0xF7, true},  {0x38, 0xFF, false},
};

constexpr std::array<uint8_t, 3> kInterruptModeOpcodes = {0x46, 0x56, 0x5E};
// Indexed by level. The bytes do not rise with it (level 1 is 0x56, level 2 is 0x4E), so the order
// of the entries matters.
constexpr std::array<uint8_t, 4> kIpsetOpcodes = {0x46, 0x56, 0x4E, 0x5E};

// The byte after ED for ld between a and the interrupt registers, indexed by
// [maker CPU][register code - 8][toA].
constexpr uint8_t kInterruptRegisterLoads[2][2][2] = {
    {{0x47, 0x57}, {0x4F, 0x5F}},   // Z180: i, r
    {{0x4F, 0x5F}, {0x47, 0x57}},   // maker's CPU: iir, eir
};

// Arithmetic through (hl), and inc/dec (hl).
constexpr std::array<uint8_t, 10> kHlAccessOpcodes = {0x8E, 0x86, 0xA6, 0xBE, 0xB6,
                                                      0x9E, 0x96, 0xAE, 0x35, 0x34};

// The count in each FixedBytes says how many bytes are real; with a count of 1 the second byte is
// filler.
struct DirectLoadRow {
    int registerCode;
    FixedBytes load;
    FixedBytes store;
};

constexpr DirectLoadRow kDirectLoads[] = {
    {kRegA, {{0x3A, 0}, 1}, {{0x32, 0}, 1}},
    {kRegHl, {{0x2A, 0}, 1}, {{0x22, 0}, 1}},
    {kRegIx, {{0xDD, 0x2A}, 2}, {{0xDD, 0x22}, 2}},
    {kRegIy, {{0xFD, 0x2A}, 2}, {{0xFD, 0x22}, 2}},
    {kRegBc, {{0xED, 0x4B}, 2}, {{0xED, 0x43}, 2}},
    {kRegDe, {{0xED, 0x5B}, 2}, {{0xED, 0x53}, 2}},
    {kRegSp, {{0xED, 0x7B}, 2}, {{0xED, 0x73}, 2}},
};

}  // namespace

// Any token other than kTokFixed1 yields two bytes, so the entry must belong to the fixed family.
FixedBytes fixedInstructionBytes(const MnemonicEntry& entry)
{
    if (entry.token == kTokFixed1)
        return FixedBytes{{entry.opcode1, 0}, 1};
    return FixedBytes{{entry.opcode1, entry.opcode2}, 2};
}

bool fixedInstructionPermitsIoPrefix(const MnemonicEntry& entry)
{
    return entry.token == kTokFixedMem;
}

// The range joins the signed and the unsigned reading of a byte: -1 and 255 are both accepted and
// give 0xFF, while -129 and 256 are refused.
bool fitsByteOperand(int32_t value)
{
    return value >= -128 && value <= 255;
}

bool fitsWordOperand(int32_t value)
{
    return value >= -32768 && value <= 65535;
}

bool fitsDisplacement(int32_t value, bool stackOffset)
{
    return stackOffset ? value >= 0 && value <= 255 : value >= -128 && value <= 127;
}

// The distance counts from the byte after the two-byte instruction. A jump at 0x1000 to itself
// gives 0x1000 - 0x1002 = -2, and one at 0xFFFE to 0x0005 gives 5, because address + 2 wraps to 0.
std::optional<int8_t> relativeDisplacement(uint16_t address, uint16_t target)
{
    // The program counter wraps at 64K, so the distance does too.
    const int32_t distance = int16_t(uint16_t(target - uint16_t(address + 2)));
    if (distance < -128 || distance > 127)
        return std::nullopt;
    return int8_t(distance);
}

std::optional<uint8_t> rstOpcode(int32_t vector, bool makerCpu)
{
    for (const VectorRow& row : kRestartRows) {
        // A Z180-only row is passed over for the maker's CPU, and as no vector has a second row
        // the search then ends empty: vector 0x08 gives 0xCF on the Z180 and nothing on the other.
        if (row.vector == vector && !(makerCpu && row.z180Only))
            return row.opcode;
    }
    return std::nullopt;
}

std::optional<uint8_t> imOpcode(int32_t mode)
{
    // Negative modes must be refused before the cast to size_t, which would turn them into huge
    // indexes.
    if (mode < 0 || mode >= int32_t(kInterruptModeOpcodes.size()))
        return std::nullopt;
    return kInterruptModeOpcodes[size_t(mode)];
}

std::optional<uint8_t> ipsetOpcode(int32_t level)
{
    if (level < 0 || level >= int32_t(kIpsetOpcodes.size()))
        return std::nullopt;
    return kIpsetOpcodes[size_t(level)];
}

uint8_t interruptRegisterLoadOpcode(int registerCode, bool toA, bool makerCpu)
{
    // Any code other than kRegR selects the first pair. For example, kRegR with toA gives 0x5F on
    // the Z180 and 0x57 on the maker's CPU.
    const int index = registerCode == kRegR ? 1 : 0;
    return kInterruptRegisterLoads[makerCpu ? 1 : 0][index][toA ? 1 : 0];
}

uint8_t indexRegisterPrefix(int registerCode)
{
    if (registerCode == kRegIx)
        return 0xDD;
    if (registerCode == kRegIy)
        return 0xFD;
    return 0;
}

std::optional<FixedBytes> directLoadOpcode(int registerCode, bool store)
{
    for (const DirectLoadRow& row : kDirectLoads) {
        if (row.registerCode == registerCode)
            return store ? row.store : row.load;
    }
    return std::nullopt;
}

bool opcodeAccessesHlMemory(uint8_t opcode)
{
    if (opcode >= 0x70 && opcode <= 0x77)
        return true;
    // The mask drops bits 3 to 5, which hold the destination register of ld r, (hl): 0x7E, ld a,
    // (hl), becomes 0x46.
    if ((opcode & 0xC7) == 0x46)
        return true;
    return std::find(kHlAccessOpcodes.begin(), kHlAccessOpcodes.end(), opcode) !=
           kHlAccessOpcodes.end();
}
