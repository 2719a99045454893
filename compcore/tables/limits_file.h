// The compiler limits file "vrx.cfg": the table of its 24 rows, the limit
// variables that are not memory-map fields, and reading and writing the file.
#pragma once

#include <cstdint>

// One row: the sscanf pattern for reading and the fprintf pattern for writing
// ("%hd" rows decimal, "%hx" rows hexadecimal), the variable and its default.
struct LimitsRow {
    const char* format;
    uint16_t* variable;
    uint16_t defaultValue;
};

constexpr int kLimitsRowCount = 24;
// The 24 rows in file order, then a row whose variable is null.
extern const LimitsRow gLimitsTable[kLimitsRowCount + 1];

// The limits kept outside the memory map ("error" is the first compiler
// option word). Before the file is read, sym is 2500 and lit 10000.
extern uint16_t gLimitLit;
extern uint16_t gLimitMac;
extern uint16_t gLimitSym;
extern uint16_t gLimitRomc;
extern uint16_t gLimitCchexf;
extern uint16_t gLimitCcsvrm;

// Stores every row's default, then reads the file (a missing file leaves the
// defaults). A value outside its row's 16-bit range, or a "sym" below 1,
// keeps the default and is reported in one warning box for the file.
// Returns 0.
int readLimitsFile(const char* path);

// Writes one line per row with the variable's current value; failures are
// ignored.
void writeLimitsFile(const char* path);
