// The waitfordone and waitforfirstdone expressions: a header run once per
// pass, one entry per cofunction (or firsttime) call with an optional store
// of its result, and a tail that yields the enclosing costatement until the
// calls are done; and the cofunction steps inside a call.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/codegen/jump_fixups.h"

#include <cstdint>

struct object;

// Numbers the waitfordones (the first number of their labels); never reset.
extern int16_t gWfdCounter;
// The entry being compiled, from 1 (the second number of its labels and the
// entry number a cofunction receives in C).
extern int16_t gWfdSlot;
// The address behind the header's call of "__wfdheader" while a waitfordone
// is compiled, else the null address: cofunction calls are accepted only
// while it is set.
extern ADDR24 gWfdHeaderAddress;
// The operands of the header's two "ld hl" instructions, patched at the end
// with the last lock's address and the count of single-user calls.
extern ADDR24 gWfdHeaderWord1;
extern ADDR24 gWfdHeaderWord2;
// The lock byte of the last single-user cofunction call (null when none),
// the count of such calls, and the jump that skips the last one's entry.
extern ADDR24 gScofLockAddress;
extern int16_t gScofCallCount;
extern JumpFixup gScofSkipJump;

// After the word waitfordone (firstDone 0) or waitforfirstdone (1); leaves
// an int in the primary register.
void compileWaitfordone(object& op, int16_t firstDone);
void compileWfdHeader();
void compileWfdEntry(object& result, int16_t firstDone);
void compileWfdTail();

// The cofunction steps of a call; for other callees they do nothing.
// Before the call: 2049 outside a waitfordone, and the lock of a
// single-user cofunction.
void guardCofunctionCall(object& callee);
// Before the arguments: the jump over them once the callee runs (operand 0:
// none); the caller patches it behind the arguments.
JumpFixup cofunctionArgumentSkip(object& callee);
// After the arguments: instance, entry number, lock and state words.
void emitCofunctionPreamble(object& callee);
// Around the release of the argument bytes: the test whether they lie on
// the stack (beforeRelease), then the release of the preamble's words.
void cofunctionCallCleanUp(object& callee, bool beforeRelease);
// Releases the bytes of a call's arguments; a cofunction's answer in A
// outlives the release.
void releaseCallArguments(object& callee, int bytes, bool keepsHl);
