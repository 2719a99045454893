// The line assembler's constant tables: the mnemonic table of each CPU, the
// register names both share, the condition names of each CPU, the indexed CB
// pattern texts, and the selection and lookups over them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Token codes the lexer reports for a mnemonic; the encoders compare them to
// tell the members of a family apart (out from out0, jp from ljp ...).
enum AsmToken : uint8_t {
    kTokFixed1 = 0xC0,     // fixed one-byte instruction (opcode1)
    kTokFixed2 = 0xC1,     // fixed two-byte instruction (opcode1 opcode2)
    kTokFixedMem = 0xC2,   // fixed two-byte memory access (block moves) and bit
    kTokSet = 0xC3,
    kTokRes = 0xC4,
    kTokLd = 0xC5,
    kTokPush = 0xC6,
    kTokPop = 0xC7,
    kTokEx = 0xC8,
    kTokSub = 0xC9,
    kTokAnd = 0xCA,
    kTokOr = 0xCB,
    kTokXor = 0xCC,
    kTokCp = 0xCD,
    kTokAdd = 0xCE,
    kTokAdc = 0xCF,
    kTokSbc = 0xD0,
    kTokInc = 0xD1,
    kTokDec = 0xD2,
    kTokIm = 0xD3,
    kTokRlc = 0xD4,
    kTokRl = 0xD5,
    kTokRrc = 0xD6,
    kTokRr = 0xD7,
    kTokSla = 0xD8,
    kTokSra = 0xD9,
    kTokSrl = 0xDA,
    kTokJp = 0xDB,
    kTokJr = 0xDC,
    kTokDjnz = 0xDD,
    kTokCall = 0xDE,
    kTokRet = 0xDF,
    kTokRst = 0xE0,
    kTokIn = 0xE1,
    kTokOut = 0xE2,
    kTokIn0 = 0xE3,
    kTokOut0 = 0xE4,
    kTokMlt = 0xE5,
    kTokTst = 0xE6,
    kTokTstio = 0xE7,
    kTokBool = 0xE8,
    kTokIpset = 0xE9,
    kTokEqu = 0xF0,
    kTokDb = 0xF1,
    kTokDw = 0xF2,
    kTokLdp = 0xF5,
    kTokLcall = 0xF6,
    kTokLjp = 0xF7,
    kTokSjp = 0xF8,
    kTokAlign = 0xF9,
};

// The encoder family of a mnemonic; the encoder runner dispatches on it.
enum class AsmEncoder : uint8_t {
    kNone,         // equ: handled by the label step
    kFixed,        // the opcode bytes alone
    kBlockMove,    // the maker's ldi/ldd/ldir/lddr (may become run-time calls)
    kLd,
    kPushPop,
    kIncDec,
    kArith8,
    kArith16,      // 16-bit arithmetic and the maker's 16-bit logic
    kRotate,
    kBitResSet,
    kEx,
    kJp,
    kJr,
    kCall,
    kRet,
    kRst,
    kIm,
    kIpset,
    kIn,
    kOut,
    kMlt,
    kTst,
    kTstio,
    kLdp,
    kDb,
    kDw,
    kAlign,
};

// Bits of MnemonicEntry::flags.
constexpr uint8_t kMnemonicAltdMask = 0x03;     // ALTD may prefix the instruction
constexpr uint8_t kMnemonicIndexAltd = 0x02;    // an index register may carry the mark

struct MnemonicEntry {
    const char* text;      // lower case; nullptr only in an unfilled slot
    uint8_t token;         // AsmToken
    uint8_t opcode1;       // first opcode byte or the encoder's first base value
    uint8_t opcode2;       // second opcode byte or second base value
    AsmEncoder encoder;
    int32_t reserved1;     // 0 in every entry; read by the encoder runner
    int32_t reserved2;     // 0 in every entry
    uint8_t flags;
};

constexpr size_t kZ180MnemonicCount = 80;
constexpr size_t kMakerMnemonicCount = 61;

// Each mnemonic in the slot its hash gives, or the next free one upward.
extern const std::array<MnemonicEntry, kZ180MnemonicCount> z180MnemonicTable;
extern const std::array<MnemonicEntry, kMakerMnemonicCount> kx5MnemonicTable;

struct RegisterName {
    const char* name;   // empty text ends the table
    int8_t code;
};

// Register codes.
constexpr int kRegB = 0;
constexpr int kRegC = 1;
constexpr int kRegD = 2;
constexpr int kRegE = 3;
constexpr int kRegH = 4;
constexpr int kRegL = 5;
constexpr int kRegA = 7;
constexpr int kRegI = 8;     // i, iir
constexpr int kRegR = 9;     // r, eir
constexpr int kRegBc = 10;
constexpr int kRegDe = 11;
constexpr int kRegHl = 12;
constexpr int kRegSp = 13;
constexpr int kRegIx = 14;
constexpr int kRegIy = 15;
constexpr int kRegAf = 16;
constexpr int kRegXpc = 17;

// Lower-case names first, then the same in upper case; ended by an empty name.
extern const std::array<RegisterName, 39> registerNameTable;

// 16 fields of four characters: each condition in lower and then upper case.
extern const char kZ180ConditionNameList[];
extern const char kMakerConditionNameList[];

// The trivial warning's texts for indexed CB instructions, in the order bit,
// res, set, rl, rlc, rr, rrc, sla, sra, srl, each for ix then iy.
constexpr size_t kIndexedCbPatternCount = 20;
extern const std::array<const char*, kIndexedCbPatternCount> kIndexedCbPatterns;

// The selected table set (the Z180's until a CPU is selected).
extern const MnemonicEntry* gAsmMnemonicTable;
extern size_t gAsmMnemonicCount;
extern const char* gConditionNameList;

// Selects the tables of the CPU in gTargetCpuFlag (0 the Z180, 1 the maker's
// CPU) and points the disassembler's condition names at the same set; any
// other flag value changes nothing.
void selectAssemblerTables();

// The entry of the selected table whose text equals text in any case, or
// nullptr; "asm" is never a mnemonic. The lexer makes the answer its current
// mnemonic entry and the entry's token its token.
const MnemonicEntry* lookupMnemonic(std::string_view text);

// The register code of a name (case-sensitive: "hl" and "HL", not "Hl"), or -1.
int lookupRegisterName(std::string_view name);

// The condition code 0-7 of a name in the selected list, or -1. "nv" and "v"
// (in any case) are read as "lz" and "lo" first; names longer than two
// characters are refused.
int lookupConditionCode(std::string_view name);

// The pattern text for an indexed CB operation byte (the byte after the
// displacement) on ix (useIy false) or iy; nullptr for an operation that has
// no pattern.
const char* indexedCbPattern(uint8_t operation, bool useIy);
