// STAND-INS of the compile tables for services that later parts of the system
// build: the memory map's code bounds, the code-origin address rule, the
// symbol tables and the statement
// compiler's state. Everything here goes away once those exist.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <vector>

// Stand-in for the memory map record: only the code-bound fields.
struct MemoryMap {
    uint16_t codeBoundLow;    // first code address - 1
    uint16_t codeBoundHigh;   // last code address + 1
};
extern MemoryMap gMemoryMap;

// Stand-in: an offset on the page of the root-variables origin. No origin is
// bound yet, so the result is the offset on page 0.
ADDR24 addr24InCodeOrigin(uint16_t offset);

// Stand-in for the symbol tables: a symbol entry with its name and address,
// and a global table that tests fill with defineStandinSymbol.
struct symbol {
    const char* name;
    ADDR24 address;
};
struct SymbolTable {
    std::vector<symbol> entries;
};
extern SymbolTable gGlobalSymbols;
symbol* lookupSymbol(const char* name, int functionOnly, SymbolTable* table);
void defineStandinSymbol(const char* name, ADDR24 address);
void clearStandinSymbols();

// Stand-ins for the compiler state recorded with each function: the statement
// compiler's 16-bit and 8-bit values and the default storage class. All 0.
uint16_t currentStatementWord();
uint8_t currentStatementByte();
uint8_t currentDefaultClass();
