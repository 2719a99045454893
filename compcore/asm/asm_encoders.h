// The instruction encoders: one per encoder family of the mnemonic tables,
// each reading its operands and putting the instruction's bytes.
#pragma once

#include "compcore/asm/assemble.h"

// Runs the encoder family of the instruction's mnemonic entry. The data
// directives (db, dw, align) and equ are not encoders; the line assembler
// handles them.
void encodeInstruction(Assemble& instruction);
