// STAND-INS of the front end for what later issues build. Each group names
// the issue whose work replaces it; delete the group then.
#pragma once

#include <cstdint>

// --- "Main frame, ..." / the compile commands: opens the compile busy box
// again with the board known. Stand-in: counts its calls.
void showCompileBusyBox();
extern int gShowCompileBusyBoxCalls;

// --- "Top-level loop, statement utilities and declaration specifiers"
// (the declaration specifiers, not built yet) and "Declarators,
// initialisers, structures, unions and enumerations": one top-level
// declaration. Stand-in: 0 when no identifier starts at the cursor; else
// skips to the ";" at bracket depth 0, or over a balanced "{...}", and
// answers 1. Each skipped declaration is recorded (tests).
int parseDeclaration(int topLevel);
extern int gSkippedDeclarations;

// --- "Function definitions, prototype records and the statement
// dispatcher": the data a function left for later. Stand-in: nothing.
void emitDeferredFunctionData();

// --- "Directive handlers, memory directives, xstring and xdata": the rest
// of a "#ximport" or "#precompile" line. Stand-ins: the line is dropped.
void compileXimportDirective();
void parsePrecompileDirective();

struct object;

// --- "Top-level loop, statement utilities and declaration specifiers": the
// type specifier at the cursor. Stand-in: the one-word base types "char",
// "int", "unsigned" (also before "long", "char", "int"), "long", "float",
// "void" (a type code, or 0 with the cursor kept).
int16_t parseTypeSpecifier();

// --- "Declarators, initialisers, structures, unions and enumerations": the
// abstract declarator of a type name into gDeclarator. Stand-in: "*" levels
// and "[N]" dimensions (outermost first), the sizes computed; kind 0.
int16_t parseTypeName(int16_t type);

// --- "Function definitions, prototype records and the statement
// dispatcher": the texts of the labelled string literals, keyed by the text,
// each with its "__STR" label, placed with the function's deferred data.
#include <map>
#include <string>
extern std::multimap<std::string, std::string> gPendingStrings;

// --- "Expressions: entry points, assignment, conditional operator, binary
// levels and conditions": the comma level. Stand-in: one unary-level
// operand.
class ConditionNode;
void compileCommaLevel(object& op, int16_t mode, const ConditionNode* node = nullptr);
// The assignment level. Stand-in: one unary-level operand.
void compileAssignmentLevel(object& op, int16_t mode, const ConditionNode* node);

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
