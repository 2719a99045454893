// The names the dialect keeps for itself: the run-time routines the
// generated code calls by name, the bit built-ins, the routines and symbols
// of the start-up code and the BIOS that the compile places or calls, and
// the macros the compiler predefines or reads from the BIOS. A program that
// takes one of them for its own function, variable or macro would capture
// the compiler's own calls (or lose its value to the BIOS's), so the
// compile refuses it at the program's definition.
#pragma once

#include <string>
#include <vector>

enum class DialectNameKind {
    Routine,   // a routine or symbol that generated code or the start-up code names
    Macro,     // a macro the compiler defines or reads
};

struct DialectName {
    const char* name;
    DialectNameKind kind;
    const char* role;   // what it is, completing "'name' is ..."
};

// The entry of the name, or null when the program may take it.
const DialectName* dialectName(const char* name);
// The entry of a macro of the dialect's own, or null.
const DialectName* dialectMacro(const char* name);
// The entry of a routine or symbol of the dialect's own, or null.
const DialectName* dialectRoutine(const char* name);

// The names a compile refused for the program: their uses say nothing more.
// Forgotten at each compile's start.
void noteRefusedDialectName(const char* name);
bool wasRefusedDialectName(const char* name);
void forgetRefusedDialectNames();

// Every entry (the README and the tests walk them).
const std::vector<DialectName>& dialectNames();
