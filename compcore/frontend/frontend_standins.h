// STAND-INS of the front end for what later issues build. Each group names
// the issue whose work replaces it; delete the group then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// --- "Main frame, ..." / the compile commands: opens the compile busy box
// again with the board known. Stand-in: counts its calls.
void showCompileBusyBox();
extern int gShowCompileBusyBoxCalls;

// --- "Declarators, initialisers, structures, unions and enumerations".
// The declarator list of a declaration (mode 1 file level, 0 local, -1
// old-style parameters, -2 one prototype parameter): 1 when a function
// definition was compiled, 2 after error 517, else the auto bytes (0 or
// negative). Stand-in: records its arguments and the first declarator's
// name; like the real list, an implicit-int declarator that is no function
// is error 517 (answer 2, the cursor behind the name); else skips to the ";"
// or "}" at bracket depth 0 (left for the caller, answer 0) or over a
// balanced "{...}" that is no initialiser (answer 1).
int16_t declareList(int16_t type, int16_t storage, int16_t mode, int16_t implicitInt, int16_t batteryBacked);
struct DeclareListCall {
    int16_t type;
    int16_t storage;
    int16_t mode;
    int16_t implicitInt;
    int16_t batteryBacked;
    std::string name;
};
extern std::vector<DeclareListCall> gDeclareListCalls;
// A struct (0) or union (1) specifier after its keyword: the tag's type code,
// or -1 when it failed. Stand-in: findTag of the name (-1 without one); a
// body is skipped, and a named body declares the tag when it is unknown.
int16_t parseStructOrUnion(int kind);
// An enum specifier after its keyword: 2. Stand-in: skips the name and a body.
int16_t parseEnum();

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
