// The disassembler: turns the bytes of one target instruction into its
// assembly text, its length and the answer the code generator's HL reload
// check reads, for the CPU the compiler has selected.
#pragma once

#include "compcore/asm/disasm_tables.h"
#include "compcore/base/addr24.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Decoder state of the instruction being decoded (GUI thread only).
// 0 no index prefix, 1 after 0xDD (IX), 2 after 0xFD (IY).
extern int16_t gDisasmIndexKind;
// The displacement or stack offset of the instruction.
extern int16_t gDisasmDisplacement;
// Set while the instruction after an "altd" prefix is decoded, until its
// alternate-register mark is placed.
extern int16_t gDisasmAltdPending;

// The longest run of "altd", "ioi" and "ioe" prefixes decoded in front of one
// instruction.
constexpr int kMaxPrefixChain = 16;

// Select the opcode pages and mnemonic list, and the length tables, of the CPU
// in gTargetCpuFlag (1 the maker's CPU, 0 the Z180; other values change nothing).
void selectDisasmTables();
void selectInstructionLengthTables();
// Points the decoder's condition names at a CPU's list of eight (the
// assembler's table selection calls it).
void setDisasmConditionNames(const ConditionNames* names);

// Length of the instruction at bytes, counting a lone "altd", "ioi" or "ioe"
// prefix as an instruction of its own; 0 when count does not reach the byte
// that decides the length.
int16_t instructionLength(const uint8_t* bytes, size_t count);

// Decodes the instruction at address from count bytes. Never reads beyond
// bytes[count - 1]. Gives the text, the length (0 <= length <= count) and
// whether the instruction leaves HL, memory and the flow as the reload check
// needs. An instruction that does not fit in count bytes (or a prefix chain
// longer than kMaxPrefixChain) gives "???   ", length 1 and false; count 0
// gives an empty text, length 0 and false.
bool disassembleInstruction(ADDR24 address, const uint8_t* bytes, size_t count,
                            int16_t& length, std::string& text);
