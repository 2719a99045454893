// The byte-level rules the instruction encoders share: fixup flags, the
// fixed-instruction bytes, the operand ranges and the small opcode tables
// that depend on a value or on the CPU (rst, im, ipset, the interrupt
// register loads), and the opcodes the HL guard watches.
#pragma once

#include "compcore/asm/asm_tables.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// Fixup flags the encoders pass with a label reference.
constexpr uint16_t kFixupAddress16 = 0x0000;   // a 16-bit address
constexpr uint16_t kFixupRelative8 = 0x0010;   // an 8-bit relative displacement
constexpr uint16_t kFixupByte = 0x0020;        // an 8-bit value
constexpr uint16_t kFixupCaptured = 0x0100;    // jump/call operand, opcode captured
constexpr uint16_t kFixupCapturedPage = 0x0180; // the same with a page byte (ljp, lcall)
constexpr uint16_t kFixupEquate = 0x8000;      // an equate's value

// Where the encoder's bytes go: at most kMaxFixedBytes from a fixed family.
constexpr size_t kMaxFixedBytes = 2;
struct FixedBytes {
    uint8_t bytes[kMaxFixedBytes];
    uint8_t count;
};

// The bytes of a fixed-family entry: one byte for token 0xC0, both for 0xC1
// and 0xC2 (which also permits an I/O prefix).
FixedBytes fixedInstructionBytes(const MnemonicEntry& entry);
// Whether a fixed-family entry accesses memory and so permits IOI/IOE.
bool fixedInstructionPermitsIoPrefix(const MnemonicEntry& entry);

// An 8-bit immediate, port or ld-to-memory value: -128 to 255 everywhere
// (else 765).
bool fitsByteOperand(int32_t value);
// A 16-bit immediate or data word: -32768 to 65535 (else 765).
bool fitsWordOperand(int32_t value);
// The displacement of (ix+d), (iy+d) and (hl+d): -128 to 127; that of the
// maker's (sp+n): 0 to 255 (else 765).
bool fitsDisplacement(int32_t value, bool stackOffset);
// A relative jump's displacement from the instruction at address (two bytes
// long) to target, counted modulo 64K; empty when it lies outside -128..127
// (771).
std::optional<int8_t> relativeDisplacement(uint16_t address, uint16_t target);

// "rst n": the opcode, or empty when the vector is not allowed on the CPU
// (770). 10h, 18h, 20h, 28h and 38h on both; 00h, 08h and 30h on the Z180.
std::optional<uint8_t> rstOpcode(int32_t vector, bool makerCpu);
// "im n": the byte after ED, or empty for a mode other than 0-2 (772).
std::optional<uint8_t> imOpcode(int32_t mode);
// "ipset n": the byte after ED, or empty for a level other than 0-3 (765).
std::optional<uint8_t> ipsetOpcode(int32_t level);
// "ld i/r, a" (toA false) and "ld a, i/r" (toA true) by register code (8 for
// i and iir, 9 for r and eir): the byte after ED, chosen by code and CPU.
uint8_t interruptRegisterLoadOpcode(int registerCode, bool toA, bool makerCpu);

// The prefix of an index register: 0 for hl, DD for ix, FD for iy.
uint8_t indexRegisterPrefix(int registerCode);
// "ld r, (nn)" (store false) and "ld (nn), r" (store true) for a, hl, ix,
// iy, bc, de and sp: the bytes before nn; empty for any other register (761).
std::optional<FixedBytes> directLoadOpcode(int registerCode, bool store);

// Whether an opcode reads or writes memory through (hl): the guard before
// an opcode that follows an I/O-prefixed instruction watches these.
bool opcodeAccessesHlMemory(uint8_t opcode);
