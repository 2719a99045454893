// STAND-INS of the compile tables and symbol tables for services that other
// issues build. Each group names the issue that replaces it; everything here
// goes away once those exist.
#pragma once

#include <cstdint>

struct symbol;

// --- "Source cursor, logical lines, directives and bracket matching" (issue 3)
// Character classes, one class word per byte value (0x01 lead byte, 0x02
// letter, 0x04 digit, 0x08 blank, 0x10 line end, 0x20 underscore, 0x40 dot).
// Stand-in: ASCII letters, digits and '_', and every byte from 128 up as a
// letter; no lead bytes.
extern uint32_t gCharClass[256];
constexpr uint32_t kIdentifierCharMask = 0x27;
// Diagnostics at the cursor. Stand-ins: errors and serious warnings go
// straight to the message list at the cursor's position, an error past the
// limit throws xCCErrOvflo; no watch-compile or enable switches.
void reportErrorAtCursor(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void reportSeriousWarning(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// The cursor's source position. Stand-in: line and column set by the tests
// (gStandinLine, gStandinColumn), 1 and 1 at start.
uint16_t currentSourceLine();
uint16_t currentSourceColumn();
extern uint16_t gStandinLine;
extern uint16_t gStandinColumn;
// Points the cursor, the line start and the map base at a text, and empties
// the current line. Stand-ins: keep the line start and empty its text.
char* setLineStart(char* text);
char* clearCurrentLine();
// Diagnostics switch and the preprocessor's source-counter index. Stand-ins:
// plain globals.
extern uint8_t gDiagnosticsEnabled;
extern uint16_t gSourceIndex;

// --- "Macro table, definitions and expansion" (issue 4). Stand-ins: nothing.
void predefineMacros();
void resetMacroNesting();

// --- "Line assembler for both CPUs, emission interface, label fixups and
// inline assembly". Stand-ins: nothing.
void clearAssemblerPassFlags();
void initFixupTables();
void reportUndefinedLabels(int scopeFlags);

// --- "Source input: line supplier, library master, enciphered libraries".
// Stand-ins: nothing.
void clearPendingLibraryNames();
void resetModuleMasterCompileFlags();
void setModuleRecording(bool on);
void clearRecordedModules();

// --- "Emit caches, origin directives and the image log". Stand-in: nothing.
void clearWrittenBlocks();

// --- Compile driver and front end (later wave). Stand-ins: nothing, except
// the compile-with-BIOS flag (a plain global) and the size rule (0).
extern uint8_t gCompileWithBios;
void allocStatementCompilerRecords();
void allocStatementCompilerStacks();
void resetStatementCompilerTables();
void recreateScopeRecord();
void openMapFile();
void resetFuncblkInitList();
void clearStringPairMap();
void resetCodeGeneratorFlags();
void resetStatementCompilerFlags();
void clearStatementPendingFlags();
void allocBiosCacheTables();
// The byte size of what a pointer to the symbol designates (buildObject and
// elementSize).
uint16_t symbolObjectSize(const symbol* entry);
// Reports message 491 with the name at the cursor.
void reportRedefinition(const char* name);

// The statement compiler's state recorded with each function: its 16-bit and
// 8-bit values and the default storage class (later wave). Stand-ins: all 0.
uint16_t currentStatementWord();
uint8_t currentStatementByte();
uint8_t currentDefaultClass();

// --- "Function chains" (later wave). Stand-in: nothing.
void resetFunctionChains();

// --- IDE shell settings: "Function Prototype Table Size" (8192 by default).
// Stand-in: a plain global.
extern uint16_t gFunctionPrototypeTableSize;
