// The line assembler: one line of assembly text (instructions separated by
// '$') to bytes at the current code address, with its labels, equates and
// data directives, and the questions other parts ask of it.
#pragma once

#include "compcore/asm/assemble.h"
#include "compcore/base/addr24.h"

#include <cstdint>
#include <string>
#include <vector>

// Assembles the next instruction of the line at *cursor at the current code
// address. True, with *cursor behind the separator, when the line goes on
// after a '$'.
bool assembleLine(char** cursor, bool debug);
// Assembles one instruction into bytes; true when it produced bytes or the
// encoder emitted them itself (emittedDirectly).
bool assembleOne(ADDR24 address, std::vector<uint8_t>& bytes, bool& emittedDirectly);
// Runs the entry's encoder (with the debug byte first in debug assembly).
void runEncoder(Assemble& instruction);

void defineAsmLabel(const char* name, ADDR24 address, bool global);
void defineEquate(const char* name, bool global);

// The body of a macro read as a C number into 16 bits; false when the macro
// is undefined or the number is followed by anything but a blank or the end.
bool numericMacroValue(const char* name, int16_t& value);
// The value or address of a global symbol; the null address when undefined.
ADDR24 symbolValue(const char* name);

// Asked by emitByte for every code byte: true once after an I/O-prefixed
// instruction when the opcode reads or writes memory through (hl).
bool hlGuardCheck(uint8_t opcode);

extern uint8_t gHlGuardPending;   // an I/O prefix was assembled in this line
extern uint8_t gHlGuardArmed;     // the next code byte is checked
extern uint8_t gAsmDebug;         // debug assembly of the current line
// The last global label of the assembly (the map file's current function).
extern std::string gMapCurrentFunction;

// In debug assembly, records the instruction about to be emitted as a
// statement span at the current code address (not while measuring or in a
// generated line).
void recordAsmSpan();

// Compile start: no generated line or measuring pass is in progress, C source
// is read, no prefix or HL guard is pending, no label is being resolved, data
// waits are off and no forward jump waits.
void clearAssemblerPassFlags();
