// References to code labels and routines by name from generated code, and
// the small opcode questions they ask.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/codegen/jump_fixups.h"

#include <cstdint>

// The address of a code label for an instruction operand; when it is not
// known yet a label reference is recorded and the placeholder answered.
ADDR24 referenceCodeLabel(const char* name, uint16_t fixupFlags, uint8_t extraByte);
// Emits a call of the routine; answers the address of the call's operand. A
// name declared as a C function always gets the room for a later lcall.
ADDR24 emitCallByName(const char* name, CallRoom room = CallRoom::None);
// The byte already emitted at an address.
uint8_t readCodeByte(ADDR24 address);
uint16_t fixupFlagsForOpcode(uint8_t opcode);
int operandOffsetFromFlags(uint8_t opcode, uint16_t fixupFlags);
