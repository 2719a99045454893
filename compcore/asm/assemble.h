// The context of one instruction being encoded: where it starts, its
// mnemonic entry, and the line's byte buffer it appends to (shared with the
// nested instruction under a prefix).
#pragma once

#include "compcore/asm/asm_operands.h"
#include "compcore/asm/asm_tables.h"
#include "compcore/base/addr24.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Assemble : AsmOperandContext {
    ADDR24 address;              // the instruction's first byte
    int16_t token;               // the mnemonic's token code
    uint16_t operandBytes;       // the entry's opcode bytes: first low, second high
    const MnemonicEntry* entry;
    size_t start;                // index of the instruction's first byte in *bytes
    bool* emittedDirectly;       // set when the bytes went out through the jump and call emitters

    Assemble(ADDR24 address, const MnemonicEntry& entry, std::vector<uint8_t>& bytes, bool& emittedDirectly);
    ~Assemble();
    Assemble(const Assemble&) = delete;
    Assemble& operator=(const Assemble&) = delete;

    // Bytes the instruction has put so far (prefix marks included).
    size_t count() const { return bytes->size() - start; }
    // The address the next byte of the instruction will have.
    ADDR24 here() const;
    void put(uint8_t byte) { bytes->push_back(byte); }
};

// How deeply instructions nest (a prefix assembles the rest of the line as a
// nested instruction); 0 outside any instruction.
extern int gAssembleDepth;
