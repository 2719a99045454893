// The state of the function being compiled that the statement compiler, the
// code generator and the assembler read: its frame, its return, its
// cofunction clauses and the code starts of every function body so far.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <vector>

struct symbol;

// The function addresses its frame through IX.
extern uint8_t gIxFrame;
// Bytes of the parameters (each at least 2).
extern int16_t gParameterBytes;
// Non-zero: the function returns with "ret" also in the xmem window.
extern uint8_t gNoLongReturn;
// The start of the static area of the register locals.
extern uint16_t gRegisterVariableArea;
// The function's result: its type code (12 void) and modifier word.
extern int16_t gFunctionReturnType;
extern uint32_t gFunctionReturnModifier;
// The frame offset, just past the parameters, of a returned structure.
extern int16_t gStructReturnOffset;
// The function's epilog, once emitted; non-zero after it was.
extern ADDR24 gEpilogAddress;
extern int16_t gEpilogEmitted;
// A function body is being compiled.
extern int16_t gInFunctionBody;
// The cofunction's "everytime" and "abandon" blocks, and whether the
// statements of the first are being compiled.
extern ADDR24 gEverytimeAddress;
extern ADDR24 gAbandonAddress;
extern int16_t gInEverytimeBlock;
// Numbers the cofunctions of a compile (their "cofr" labels).
extern uint32_t gCofunctionCounter;
// Set while the scope of the watch function is read (its code is not kept).
extern uint8_t gWatchScopeOnly;
// Set by the watch compiler from the function that holds the stop address:
// whether that function's declarations default to an IX frame (1), and its
// "#class" default (2 auto, 3 static).
extern uint8_t gWatchScopeUseix;
extern uint8_t gWatchScopeClass;
// The code start of each function body of the compile, in compile order.
extern std::vector<ADDR24> gFunctionStartTable;
// The xmem functions whose address is used as a value and that still need a
// root stub ("No Bouncers").
extern std::vector<symbol*> gPendingRootStubs;
// The Z180 bouncer "_b_all" has been referenced in this compile.
extern uint8_t gBouncerReferenced;

// How the last statement ended: 2 normally, 3 return, 4 goto.
constexpr int16_t kStatementNormal = 2;
constexpr int16_t kStatementReturn = 3;
constexpr int16_t kStatementGoto = 4;
extern int16_t gStatementEnd;

// The previous statement mark: its position, the code address when its call
// ended, and the address of its "rst 0x28".
extern uint16_t gLastMarkLine;
extern uint16_t gLastMarkColumn;
extern ADDR24 gLastMarkEnd;
extern ADDR24 gLastMarkRst;

// The current function's attribute questions.
// 629 for the function being compiled: said once, at its declaration's
// line, where nouseix (or the #nouseix above it) is the cause; the uses
// of its frame after it say nothing. A function's start clears it. Code
// generated outside a function body says it at the cursor.
void reportFrameWithoutIx();
void clearFrameWithoutIxSaid();

bool functionIsCofunction();
uint16_t functionInstanceCount();
bool functionIsSingleUser();
bool functionIsXmem();
bool functionHasStep();

// The statement compiler's marks and return state, and the pending strings,
// back to their compile-start state (every compile).
void resetStatementCompilerTables();
void clearStringPairMap();
