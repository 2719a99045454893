// STAND-INS of the code generator for what later issues build: the
// initialisation table of the costatements.
// Everything here goes away once those exist. (The function's own state,
// which the code generator reads, is in compcore/frontend/function_state.h.)
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/frontend/function_state.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class EmitCache;

// "Costatements, slices, cofunction calls and waitfordone": the start-up
// initialisation table at the end of the "_GLOBAL_INIT" chain. Stand-in:
// emits nothing and counts its calls (tests).
void emitFuncblkInitTable();
extern int gFuncblkInitTableCalls;


