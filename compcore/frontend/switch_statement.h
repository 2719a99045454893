// The switch statement's case table: the case labels of every open switch,
// nested switches taking the entries behind those of the enclosing one.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

struct CaseEntry {
    int16_t value;
    ADDR24 address;
    // The constant converted to the type of a switch on a long value.
    int32_t wideValue;
};
constexpr int kCaseTableSize = 4096;
// Cases of one switch.
constexpr int16_t gSwitchCaseLimit = 4096;

// The shared table (allocated with the compiler tables) and its write
// position.
extern CaseEntry* gCaseTable;
extern int gCaseTableUsed;
// The innermost switch: its first entry, its entry count and the address of
// its default label (0 while it has none; offset 0xFFFF outside any switch).
extern CaseEntry* gSwitchCases;
extern int16_t gSwitchCaseCount;
extern ADDR24 gSwitchDefault;

// Compile start: no switch open, the table empty.
void resetSwitchState();
// Compiler tables set-up: the case table.
void allocStatementCompilerRecords();
