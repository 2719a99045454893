// STAND-INS of the compile tables and symbol tables for services that other
// issues build. Each group names the issue that replaces it; everything here
// goes away once those exist.
#pragma once

#include <cstdint>

struct symbol;

// --- "Line assembler for both CPUs, emission interface, label fixups and
// inline assembly". Stand-ins: nothing.


// --- Compile driver and front end (later wave). Stand-ins: nothing.
void recreateScopeRecord();
void resetStatementCompilerFlags();
void clearStatementPendingFlags();

// The statement compiler's state recorded with each function: its 16-bit and
// 8-bit values (later wave; stand-ins 0).
uint16_t currentStatementWord();
uint8_t currentStatementByte();

