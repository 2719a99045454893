// STAND-INS of the front end for what later issues build. Each group names
// the issue whose work replaces it; delete the group then.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/frontend/costatement.h"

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

// --- "Costatements, slices, cofunction calls and waitfordone" (waitfordone
// and the cofunction steps of a call). Stand-in: an int constant 0.
void compileWaitfordone(object& op, int16_t firstDone);

// The cofunction steps inside a call; for ordinary functions they do
// nothing. The guards of a call (2049 outside waitfordone, the scofunc lock).
void guardCofunctionCall(object& callee);
// The jump over the arguments of a cofunction already running (operand 0:
// none).
JumpFixup cofunctionArgumentSkip(object& callee);
// The instance preamble before a named cofunction's call.
void emitCofunctionPreamble(object& callee);
// The clean-up around the release of the argument bytes: the result-flag
// test (beforeRelease) and the release of the extra words (after).
void cofunctionCallCleanUp(object& callee, bool beforeRelease);
