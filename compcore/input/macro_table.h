// The preprocessor's macro table: one definition per name, the name hash,
// lookup, insertion and removal, and the define and undefine rules that the
// directives and the rest of the compiler go through.
#pragma once

#include "compcore/base/macro_symbol_table.h"

#include <cstdint>

// The most parameters a macro may have.
constexpr uint16_t kMaxMacroParameters = 32;
// Buckets of the macro table and of its snapshot copy.
constexpr uint16_t kMacroTableBuckets = 4001;

// One macro definition. The active count is non-zero while an expansion of
// the macro is being rescanned; at rest (and in every copy of a table at
// rest) it is 0.
struct macroinfo {
    macroinfo(uint16_t parameters, uint8_t isFunctionLike, const char* text);
    macroinfo(const macroinfo& other);
    macroinfo& operator=(const macroinfo&) = delete;
    ~macroinfo();

    uint16_t activeCount;
    uint16_t parameterCount;   // 0 to 32
    uint8_t functionLike;      // 1 when the definition had a parameter list
    uint8_t owner;             // the lines that see it (MacroOwner)
    char* body;                // new[]-allocated, terminated by 0
};

// Which lines see a macro. A program's own "#define"s are its own: a library
// module's body never sees them, whatever else the program links, as a
// library compiled apart would not; a module body's "#define"s are in turn
// its library's. Everything else (the compiler's definitions, the project's
// defines, the BIOS, DEFAULT.H and every library header) is seen by both.
enum MacroOwner : uint8_t { kMacroShared = 0, kMacroProgram = 1, kMacroLibraryBody = 2 };
// The owner of a "#define" on the line being read now.
uint8_t ownerOfDefinitionHere();

using MacroTable = MacroSymbolTable<macroinfo>;

// The preprocessor's table (4001 buckets), alive for the whole run.
extern MacroTable gMacroTable;

uint32_t macroHash(const char* name);
// The definition of the name that the line being read sees (see MacroOwner).
MacroSymbol<macroinfo>* lookupMacroEntry(MacroTable& table, const char* name);
macroinfo* findMacro(MacroTable& table, const char* name);
// Stores the name and record in the first free slot of its bucket (the
// caller makes sure the name is not defined yet).
void insertMacroEntry(MacroTable& table, const char* name, macroinfo* info);
// Frees the definition; the position macros are refused with error 2139.
void removeMacroName(MacroTable& table, const char* name);
void removeMacroEntry(MacroTable& table, const char* name);
// Defines the macro unless it is defined already. A different body is
// trivial warning 537 and false (the first definition stays); the same body
// is true with nothing changed. Every attempt is recorded for the map file.
bool defineMacroEntry(MacroTable& table, const char* name, const char* body, uint16_t parameterCount,
                      uint8_t functionLike, uint8_t owner = kMacroShared);
// Gives a defined macro a new body, parameter count and flag; false when the
// name is not defined.
bool replaceMacroBody(MacroTable& table, const char* name, const char* body, uint16_t parameterCount,
                      uint8_t functionLike);

// Object-like definitions of gMacroTable used by the rest of the compiler.
bool defineMacro(const char* name, const char* body);
void undefineMacro(const char* name);
// The body of a defined macro, or null.
const char* macroBody(const char* name);
// Defines an object-like macro, or replaces the body of a defined one.
void setMacro(const char* name, const char* body);
