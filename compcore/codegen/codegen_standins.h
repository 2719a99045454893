// STAND-INS of the code generator for what later issues build: the program's
// entry and parameter block of the compile driver, and the initialisation
// table of the costatements. Everything here goes away once those exist.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class EmitCache;

// "Compile entry, compiler set-up, compile-and-load driver and compile pass":
// the program's entry routine (stand-in: null) and the 96-byte program
// parameter block (stand-in: zeros) that the start-up code calls and copies.
extern ADDR24 gProgramEntry;
extern uint8_t gProgramParameterBlock[96];

// "Costatements, slices, cofunction calls and waitfordone": the start-up
// initialisation table at the end of the "_GLOBAL_INIT" chain. Stand-in:
// emits nothing and counts its calls (tests).
void emitFuncblkInitTable();
extern int gFuncblkInitTableCalls;

// The function-definition compiler: set while the watch function itself is
// compiled (its patches go to the watch code). Stand-in: 0; tests set it.
extern uint8_t gWatchScopeOnly;

// flushPendingPush (code_labels.h), the code generator's pending push:
// stand-in, nothing is ever pending.
