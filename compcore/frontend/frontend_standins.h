// STAND-INS of the front end for what later issues build. Each group names
// the issue whose work replaces it; delete the group then.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct object;

// --- "Main frame, ..." / the compile commands: opens the compile busy box
// again with the board known. Stand-in: counts its calls.
void showCompileBusyBox();
extern int gShowCompileBusyBoxCalls;

// --- "Function definitions, prototype records and the statement
// dispatcher": the data a function left for later. Stand-in: nothing.
void emitDeferredFunctionData();
// A 16-bit value as two code bytes, low byte first. Stand-in: two emitByte.
void emitCodeWord(uint16_t value);

// --- The debugger's watch compiler: the function that holds the stop
// address uses an IX frame (1), and its "#class" default (2 or 3).
// Stand-ins: plain globals.
extern uint8_t gWatchScopeUseix;
extern uint8_t gWatchScopeClass;

// --- "Function definitions, prototype records and the statement
// dispatcher". A function declarator at file level: 1 when a body was
// compiled, else 0. Stand-in: skips the parameter list (kind 2) and a
// balanced body.
int compileFunctionDefinition(int declaratorKind, int16_t baseType, int storageClass, int placement);
// Drops the literal's pending entry so that it is not placed again.
// Stand-in: nothing.
void forgetPendingString(const char* label);

// --- "Function definitions, prototype records and the statement
// dispatcher": the texts of the labelled string literals, keyed by the text,
// each with its "__STR" label, placed with the function's deferred data.
extern std::multimap<std::string, std::string> gPendingStrings;


// --- "Costatements, slices, cofunction calls and waitfordone".
// Stand-in: an int constant 0.
void compileWaitfordone(object& op, int16_t firstDone);
// A slice body is being compiled. Stand-in: 0.
extern int16_t gSliceBody;

// --- "Condition lexer and parser with PCCTS, and the sizeof expression
// parser": the operand of "sizeof (...)" read without emitting code.
// Stand-in: one identifier built as the primary level does, else 452.
void parseExpressionList(object& op, int16_t mode);

// === "Function definitions, prototype records and the statement
// dispatcher" (stand-ins of the loops and calls; delete the whole group).
#include "compcore/base/addr24.h"
#include "compcore/codegen/jump_fixups.h"
// One statement; its end code (2 normal, 3 return, 4 goto), 0 at the end of
// the input. Stand-in: blocks, case/default and statement labels, the
// control statements, ";" and expression statements, each after a mark.
int16_t compileStatement();
// The statements up to "}" ("{" consumed). Stand-in: compileStatement in a
// loop.
int16_t compileBlockBody();
constexpr int16_t kStatementNormal = 2;
constexpr int16_t kStatementReturn = 3;
constexpr int16_t kStatementGoto = 4;
extern int16_t gStatementEnd;
// The function being compiled. Stand-ins: plain globals the tests set.
extern int16_t gFunctionReturnType;
extern uint32_t gFunctionReturnModifier;
extern int16_t gStructReturnOffset;
extern ADDR24 gEpilogAddress;
extern int16_t gEpilogEmitted;
extern int16_t gInFunctionBody;
extern int16_t gInEverytimeBlock;
// From the function flags: the step attribute, a cofunction (stand-in:
// never), an interrupt function.
bool functionHasStep();
bool functionIsCofunction();
// The statement marks of step functions and their last position.
// Stand-in: "nop" when no code followed the previous mark, then "rst 0x28".
void emitStatementMark(uint16_t line, uint16_t column);
void emitStatementMarkAtCursor(uint16_t column);
extern uint16_t gLastMarkLine;
extern uint16_t gLastMarkColumn;
extern ADDR24 gLastMarkEnd;
extern ADDR24 gLastMarkRst;

// === "Costatements, slices, cofunction calls and waitfordone" (stand-ins
// of the calls; delete the whole group). The cofunction steps inside a
// call; for ordinary functions they do nothing.
// The guards of a call (2049 outside waitfordone, the scofunc lock).
void guardCofunctionCall(object& callee);
// The jump over the arguments of a cofunction already running (operand 0:
// none).
JumpFixup cofunctionArgumentSkip(object& callee);
// The instance preamble before a named cofunction's call.
void emitCofunctionPreamble(object& callee);
// The clean-up around the release of the argument bytes: the result-flag
// test (beforeRelease) and the release of the extra words (after).
void cofunctionCallCleanUp(object& callee, bool beforeRelease);
// The costatement or cofunction being compiled. Stand-in: none, ever.
struct FuncblkRecord;
extern FuncblkRecord* gCurrentFuncblk;
// The current state record's address into HL. Stand-in: nothing.
void loadStateRecordAddress();
