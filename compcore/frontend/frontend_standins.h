// STAND-INS of the front end for what later issues build. Each group names
// the issue whose work replaces it; delete the group then.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/codegen/jump_fixups.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct object;

// --- "Main frame, ..." / the compile commands: opens the compile busy box
// again with the board known. Stand-in: counts its calls.
void showCompileBusyBox();
extern int gShowCompileBusyBoxCalls;

// --- The debugger's watch compiler: the function that holds the stop
// address uses an IX frame (1), and its "#class" default (2 or 3).
// Stand-ins: plain globals.
extern uint8_t gWatchScopeUseix;
extern uint8_t gWatchScopeClass;

// --- "Costatements, slices, cofunction calls and waitfordone".
// A slice body is being compiled. Stand-in: 0.
extern int16_t gSliceBody;

// --- "Costatements, slices, cofunction calls and waitfordone". Stand-ins:
// the statements skip their text (recorded in costatementStandinCalls()).
int16_t compileCostatement(int16_t sliceMode, ADDR24 sliceState);
void compileSliceStatement();
void compileWaitfor();
void compileYield();
void compileAbort();
std::vector<std::string>& costatementStandinCalls();
// The costatement or cofunction being compiled.
struct symbol;
struct FuncblkRecord {
    uint32_t label;
    ADDR24 state;
    symbol* named;
};
extern FuncblkRecord* gCurrentFuncblk;
// The start-up list of state records (kind: 0 stopped, 1 init_on,
// 3 always_on), its write pointer, the pointer saved while a cofunction body
// is compiled, and the discard slot.
struct FuncblkInitEntry {
    ADDR24 state;
    uint8_t kind;
};
constexpr int kFuncblkInitLimit = 255;
extern FuncblkInitEntry gFuncblkInitList[kFuncblkInitLimit];
extern FuncblkInitEntry gFuncblkDiscardSlot;
extern FuncblkInitEntry* gFuncblkWrite;
extern FuncblkInitEntry* gFuncblkSavedWrite;
// Appends an entry at the write pointer (the discard slot is overwritten).
void appendFuncblkInit(ADDR24 state, uint8_t kind);
// The current state record's address into HL; stand-in: "ld hl, address".
void loadStateRecordAddress();
// Stores the resume point (the address plus the addend, its page, the check
// byte and, withFlag, the byte 1) into bytes 1 to 4 (5) of the current state
// record; 0 after error 481 (no record). Stand-in: direct stores.
int storeResumePoint(const char* statement, ADDR24 address, uint16_t addend, bool withFlag);

