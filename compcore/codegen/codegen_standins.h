// STAND-INS of the code generator for what later issues build: the
// initialisation table of the costatements, the root-bouncer list and the
// function definition's state.
// Everything here goes away once those exist.
#pragma once

#include "compcore/base/addr24.h"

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

// The function-definition compiler: set while the watch function itself is
// compiled (its patches go to the watch code). Stand-in: 0; tests set it.
extern uint8_t gWatchScopeOnly;

// --- "Function definitions, prototype records and the statement dispatcher".
struct symbol;
// The xmem functions whose address is used as a value and that still need a
// root bouncer. Stand-in: a plain stack; nothing takes them off yet.
extern std::vector<symbol*> gPendingRootStubs;
// The function uses an (ix+d) frame. Stand-in: a plain global tests set.
extern uint8_t gIxFrame;
// Non-zero: the function returns with "ret" also in the xmem window.
// Stand-in: a plain global tests set.
extern uint8_t gNoLongReturn;
// The start of the static area of the register variables. Stand-in: a
// plain global tests set.
extern uint16_t gRegisterVariableArea;


