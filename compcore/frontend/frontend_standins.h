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
