// STAND-INS: the operations of later parts of the system that the reading
// head calls, in their least form. Each replacing part deletes its entries
// here and in cc_in_standins.cpp (a duplicate left behind fails the link).
#pragma once

#include "compcore/input/expandable_buffer.h"

#include "compcore/base/addr24.h"
#include "compcore/base/qn_string.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// --- Map file ------------------------------------------------------------
// Records a macro definition attempt for the map file's macro list.
// Stand-in: nothing.
void mapAddMacro(const char* name);

// --- Source input: what the line supplier and the library master need ------
// Several later parts each replace their own group below.

// The text windows and main window (later wave): the debug editor of a watch
// compile and the "modified in an editor" check. Stand-in: an in-memory editor.
class SourceEditorView {
public:
    virtual ~SourceEditorView() = default;
    virtual uint16_t lineCount() const = 0;            // cTextDisplay::lineCount
    virtual const char* lockLine(uint16_t line) = 0;   // cTextDisplay::lockLine
    virtual void unlockLine(uint16_t line) = 0;        // cTextDisplay::unlockLine
    virtual const char* fileName() const = 0;          // cTextEdit::fileName
};
// cMainWindow::findEditor without a name: the active text view, or null.
SourceEditorView* findActiveEditor();
// cMainWindow::findEditor of the execution file with flags 2 (activates it).
SourceEditorView* findExecutionEditor();
// An editor window holds the file and its buffer is modified.
bool isModifiedInEditor(const char* path);
// Tests: the in-memory editor (a null name removes it) and the modified file.
void setStandInEditor(const char* fileName, const std::vector<std::string>& lines);
void setStandInModifiedFile(const char* path);

// The compile driver, front end and shell (later waves). Stand-ins: plain
// globals.
extern FILE* gProgramStream;              // the program, opened by the compile pass
extern uint8_t gFunctionFlags[3];         // the current function's attributes

// --- Emit caches, origin directives and the image log ---------------------
// "CompileBIOS" empties the table of named emit caches. Stand-in: nothing.
void clearNamedEmitCaches();

// --- Expression compiler --------------------------------------------------
// Type code and 32-bit value of the last constant expression.
extern int16_t gConstantType;
extern int32_t gConstantValue;
// Evaluates the constant expression at the cursor; message 427 and 0 when
// it is not constant. Returns the low 16 bits. Stand-in: a 32-bit integer
// evaluator of literals, parentheses, unary and binary C operators.
uint16_t evalConstantExpression();
// The same, returning the whole 32-bit value (0 when not constant).
int32_t evalConstantValue();

// --- Directive handlers of the statement compiler -------------------------
// "#use": reads the name, quoted or bare (at most 259 characters), and
// calls useLibrary.
void parseUseDirective();
// Stand-ins: consume the rest of the line.
void parseFuncchainDirective();
void parseMakechainDirective();
void parseMemmapDirective();
void parseClassDirective();
