// The constant tables the disassembler reads: per CPU the mnemonic list, the
// opcode pages, the instruction-length tables and the condition names, and the
// operand name lists both CPUs share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Operand kinds (low 12 bits of an operand code).
enum DisasmOperandKind : uint16_t {
    kOpNone = 0x00,
    kOpAf = 0x01,             // "af"
    kOpAfAlt = 0x02,          // "af'"
    kOpDe = 0x03,             // "de"
    kOpIndexReg = 0x04,       // hl, ix or iy by the index prefix
    kOpA = 0x05,              // "a"
    kOpSpInd = 0x06,          // "(sp)"
    kOpCInd = 0x07,           // "(c)"
    kOpImm8 = 0x08,           // immediate byte
    kOpPort = 0x09,           // "(n)"
    kOpRelative = 0x0A,       // jr/djnz target
    kOpImm16 = 0x0B,          // 16-bit value or jump target
    kOpInd16 = 0x0C,          // "(nn)"
    kOpIr = 0x0D,             // "eir" / "iir"
    kOpReg35 = 0x0E,          // 8-bit register in bits 3-5
    kOpReg02 = 0x0F,          // 8-bit register in bits 0-2
    kOpPair = 0x10,           // register pair in bits 4-5
    kOpPushPair = 0x11,       // push/pop pair in bits 4-5
    kOpPairInd = 0x12,        // "(bc)", "(de)", "(hl)"
    kOpRestart = 0x13,        // rst vector
    kOpCond8 = 0x14,          // condition in bits 3-5
    kOpCond4 = 0x15,          // condition in bits 3-4
    kOpBit = 0x16,            // bit number in bits 3-5
    kOpIntMode = 0x17,        // interrupt mode in bits 3-4
    kOpPageAddress = 0x18,    // "pp:nnnn" of the three bytes after the opcode
    kOpSp = 0x19,             // "sp"
    kOpDeAlt = 0x1A,          // "de'", or "(sp)" under an index prefix
    kOpIpLevel = 0x1B,        // ipset level by the opcode
    kOpIp = 0x1C,             // "ip"
    kOpXpc = 0x1D,            // "xpc"
    kOpIndexDisp = 0x1E,      // "(ix+d)"
    kOpSpDisp = 0x1F,         // "(sp+n)"
    kOpHl = 0x20,             // "hl" whatever the prefix
    kOpIndexInd = 0x21,       // "(hl)", "(ix)", "(iy)"
    kOpPairAlt = 0x22,        // register pair in bits 4-5 followed by "'"
    kOpBc = 0x23,             // "bc"
    kOpSwappedDisp = 0x24,    // swaps no prefix and IX, then "(ix+d)"
};

// Operand code flags (upper 4 bits).
constexpr uint16_t kOpKindMask = 0x0FFF;
constexpr uint16_t kOpNoMarkFirst = 0x1000;   // first of two: never takes the mark
constexpr uint16_t kOpSymbol = 0x2000;        // a 16-bit address may show as a name
constexpr uint16_t kOpHlSelect = 0x4000;      // (hl) becomes (ix+d) under a prefix
constexpr uint16_t kOpNoMark = 0x8000;        // single or second: never takes the mark

// One opcode-page entry: mnemonic index and two operand codes (0 = none).
struct OpcodeEntry {
    uint8_t mnemonic;
    uint16_t first;
    uint16_t second;
};

// In the index page: the main page entry applies.
constexpr uint8_t kUseMainPage = 78;
constexpr size_t kMnemonicCount = 78;
constexpr size_t kMnemonicWidth = 6;

using OpcodePage = std::array<OpcodeEntry, 256>;
using LengthTable = std::array<uint8_t, 256>;
// Cells of 6 characters, the mnemonic padded with blanks, no terminating zero.
using MnemonicList = std::array<std::array<char, kMnemonicWidth>, kMnemonicCount>;
using ConditionNames = std::array<const char*, 8>;

// Main length table codes above a plain length.
constexpr uint8_t kLengthEdPrefix = 7;
constexpr uint8_t kLengthDdPrefix = 8;
constexpr uint8_t kLengthFdPrefix = 9;

// The opcode pages and mnemonic list of one CPU.
struct DisasmCpuTables {
    bool makerCpu;   // the maker's CPU with its prefixes and changed opcodes
    const MnemonicList* mnemonics;
    const OpcodePage* mainPage;
    const OpcodePage* edPage;
    const OpcodePage* cbPage;
    const OpcodePage* indexPage;
    const ConditionNames* conditions;
};

// The three instruction-length tables of one CPU.
struct LengthCpuTables {
    const LengthTable* main;
    const LengthTable* indexExtra;
    const LengthTable* ed;
};

extern const DisasmCpuTables kZ180DisasmTables;
extern const DisasmCpuTables kMakerDisasmTables;
extern const LengthCpuTables kZ180LengthTables;
extern const LengthCpuTables kMakerLengthTables;

// The eight condition names of each CPU.
extern const ConditionNames kZ180ConditionNames;
extern const ConditionNames kMakerConditionNames;

// Operand names shared by both CPUs.
extern const std::array<const char*, 8> kRegisterNames;          // b c d e h l (hl) a
extern const std::array<std::array<const char*, 4>, 3> kPairNames;  // by index kind
extern const std::array<const char*, 4> kPushPairNames;          // bc de hl af
extern const std::array<const char*, 2> kIrNames;                // eir iir
extern const std::array<const char*, 8> kRestartNames;           // 00h .. 38h
extern const std::array<const char*, 8> kBitNames;               // 0 .. 7
extern const std::array<const char*, 4> kInterruptModeNames;     // 0, "", 1, 2
