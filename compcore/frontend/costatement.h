// Costatements, slices and the statements that wait in them: the state
// record being compiled, the code that tests and sets it (resume points
// stored twice so that they name the code behind their own store), and the
// list of state records that the start-up code initialises.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

struct symbol;

// The innermost costatement, slice body or cofunction being compiled.
struct FuncblkRecord {
    uint32_t label;   // number of its "fba"/"fbb" (or "cofr") labels
    ADDR24 state;     // address of its state record (null when it is reached by name)
    symbol* named;    // the named state when it is reached through the symbol, else null
};
extern FuncblkRecord* gCurrentFuncblk;

// One state record the start-up code initialises (kind: 0 stopped,
// 1 init_on, 3 always_on). Written to the target byte by byte.
struct FuncblkInitEntry {
    ADDR24 state;
    uint8_t kind;
};
constexpr int kFuncblkInitLimit = 255;
extern FuncblkInitEntry gFuncblkInitList[kFuncblkInitLimit];
// Entries made directly inside a cofunction body land here and are never
// emitted; the real write pointer then waits in gFuncblkSavedWrite.
extern FuncblkInitEntry gFuncblkDiscardSlot;
extern FuncblkInitEntry* gFuncblkWrite;
extern FuncblkInitEntry* gFuncblkSavedWrite;
// Appends an entry at the write pointer (the discard slot is overwritten);
// a full list refuses it with error 2164.
void appendFuncblkInit(ADDR24 state, uint8_t kind);
// Compile start: the list empty, no record current.
void resetFuncblkInitList();

// The costatement being compiled is a slice body.
extern int16_t gSliceBody;
// Costatements open around the cursor, and the number of the next one.
extern int16_t gFuncblkDepth;
extern uint32_t gFuncblkCounter;

// After "costate" or "funcblk" (slice mode 0), or from the slice statement
// (slice mode 1, with the state inside its buffer); answers the previous
// gSliceBody.
int16_t compileCostatement(int16_t sliceMode, ADDR24 sliceState);
// After "slice", "waitfor", "yield" and "abort".
void compileSliceStatement();
void compileWaitfor();
void compileYield();
void compileAbort();

// Code that leaves the current state record's address in HL.
void loadStateRecordAddress();
// Code that stores count bytes into the current state record from offset.
void storeStateBytes(uint16_t offset, int count, const uint8_t* bytes);
// Stores the resume point (address plus addend, page, check byte and, with
// the flag, the waitfor byte 1): 1, or 0 after error 481 with the name.
int storeResumePoint(const char* statement, ADDR24 address, uint16_t addend, bool withFlag);

// The table "funcblk_init" reads, behind its call at the end of the
// "_GLOBAL_INIT" chain (or in the root constants with separate I&D).
void emitFuncblkInitTable();
