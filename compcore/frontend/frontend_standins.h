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

// --- "Loops, switch, jumps and function calls": the call of the callee
// operand, "(" consumed. Stand-in: the argument text is skipped to the
// matching ")" and the callee is called by name.
void compileFunctionCall(object& callee);
// The argument check of a bit built-in. Stand-in: nothing.
void checkBuiltinArguments(object& op, uint32_t code);

// --- "Costatements, slices, cofunction calls and waitfordone".
// Stand-in: an int constant 0.
void compileWaitfordone(object& op, int16_t firstDone);
// A slice body is being compiled. Stand-in: 0.
extern int16_t gSliceBody;

// --- "Condition lexer and parser with PCCTS, and the sizeof expression
// parser": the operand of "sizeof (...)" read without emitting code.
// Stand-in: one identifier built as the primary level does, else 452.
void parseExpressionList(object& op, int16_t mode);

