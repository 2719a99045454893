// The compile tables' set-up and the resets of compiler state: once per
// compile set-up (allocating the tables on the first call), once per compile
// pass, and the counter reset both end with.
#pragma once

#include <cstdint>

// The source cursor's first line area.
constexpr int kFirstLineAreaSize = 512;

// Function-prototype records: 7 bytes each, as many as the setting "Function
// Prototype Table Size" gives (2 to 9362, so every offset fits 16 bits).
constexpr uint16_t kPrototypeRecordSize = 7;
constexpr uint16_t kMinPrototypeRecords = 2;
constexpr uint16_t kMaxPrototypeRecords = 9362;
constexpr uint16_t kDefaultPrototypeRecords = 8192;
extern uint8_t* gPrototypeRecords;
extern uint16_t gPrototypeRecordCount;
// Offset of the next free record; the first record is never handed out.
extern uint16_t gNextPrototypeOffset;

// The generated-label prefix: makeUniqueLabel of "_" at every reset.
extern char gGeneratedLabelPrefix[33];

// Allocates the tables on the first call (sized from the limits), then resets
// the compiler's state for a compile set-up.
void initCompilerTables();
// Frees every compile table and the label tables (at program end); the next
// initCompilerTables allocates them again from the limits then in force.
void releaseCompileTables();
// True between the first initCompilerTables and the release.
bool compileTablesAllocated();
// Resets what one compile pass leaves behind.
void resetCompileState();
// The counter reset both end with: floating-point control, error counters,
// macro nesting, the statement compiler's pending state, the source index.
void resetCompileCounters();
