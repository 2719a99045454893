// STAND-IN of the disassembler for the global symbol table, which the issue
// "Compile state: limits file, compile tables, target addresses, symbols,
// breakpoint table" builds: walkGlobalSymbols runs over a plain list that
// tests fill. This unit goes away once gGlobalSymbols exists.
#pragma once

#include "compcore/asm/disasm_symbols.h"

// Appends an entry to the stand-in list (the name is copied).
void standinAddGlobalSymbol(const char* name, uint8_t kind, uint32_t modifier, ADDR24 address);
// Empties the stand-in list.
void standinClearGlobalSymbols();
