// The kit's library declarations giving way to the program's own: a
// function its headers declare (itoa, ltoa, abs, ...) that the program
// declares or defines itself, as a function of another type or as a
// variable, is the program's from there on.
#pragma once

struct symbol;

// When the program (not the BIOS, not a library) declares the name at file
// level and the name's global entry is a library header's declaration of a
// function without a body, that entry is withdrawn: the program's
// declaration makes a fresh one, checked against nothing of the library's.
// The library's module is then not linked, since the program defines the
// name. True when an entry was withdrawn.
bool yieldLibraryDeclaration(const char* name);

// The program defines the name (a function body, a variable definition):
// the library's module is not needed for it.
void noteProgramDefinition(const char* name);
// When the program withdrew the library's declaration of the name by a
// declaration of its own and never defined it, the library's module would be
// compiled against the program's declaration: the error goes to the
// program's declaration instead, and true says the module is not linked.
bool refuseModuleForProgramDeclaration(const char* name);
// The program, not yet at its end, may still define the name itself: it
// withdrew the library's declaration by one of its own, or the name's
// declaration is still a library header's (a definition below would
// withdraw it), and no #precompile asked for the library's body now.
bool programMayStillDefine(const char* name);
// A call of the program compiled against the entry's declaration: when the
// entry is a library header's and the program later declares the name
// unlike the library, the call's arguments were converted for the
// library's function, not the program's (see checkCallsAboveOwnDeclarations).
void noteCallUnderLibraryDeclaration(const symbol* entry);
// At the program's end: each name called under the library's declaration
// and then declared by the program unlike it gets one error at the
// program's declaration, which names the call's line.
void checkCallsAboveOwnDeclarations();
// A compile's start: nothing withdrawn.
void forgetWithdrawnDeclarations();
