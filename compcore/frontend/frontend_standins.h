// STAND-INS of the front end for what later issues build. Each group names
// the issue whose work replaces it; delete the group then.
#pragma once

#include <cstdint>

// --- "Main frame, ..." / the compile commands: opens the compile busy box
// again with the board known. Stand-in: counts its calls.
void showCompileBusyBox();
extern int gShowCompileBusyBoxCalls;

// --- "Function definitions, prototype records and the statement
// dispatcher": the data a function left for later. Stand-in: nothing.
void emitDeferredFunctionData();

// --- "Directive handlers, memory directives, xstring and xdata": the rest
// of a "#ximport" or "#precompile" line. Stand-ins: the line is dropped.
void compileXimportDirective();
void parsePrecompileDirective();
// An "xdata" or "xstring" declaration at the cursor: 1 when one was
// compiled. Stand-in: 0.
int compileXdataDeclaration();
// The placement on top of the "#memmap" stack. Stand-in: 4 (anymem), the
// value every compile pass starts with.
uint8_t currentDefaultMemmap();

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

// --- "Expressions: entry points, assignment, conditional operator, binary
// levels and conditions".
struct object;
// One assignment expression. Stand-in: an integer constant (the constant
// evaluator's) as an int or long constant, or a name, with or without "&",
// as its symbol's operand.
object& compileAssignmentExpression(object& out, int16_t mode, bool noLabel, bool preParse);
// Stand-ins: 0, and nothing.
int16_t classifyAssignmentTypes(int16_t leftType, int16_t rightType, uint32_t leftModifier, uint32_t rightModifier);
void reportTypeMismatch(int16_t code, const object& left, const object& right);

// --- "Expressions: unary, postfix and primary levels, literals and operand
// records". A string literal after blanks: its length plus one, or 0 when
// none stands there. Stand-in: a quoted text with the common escapes,
// labelled "__STR..." when asked.
int16_t compileStringLiteral(object& op, bool labelled);
