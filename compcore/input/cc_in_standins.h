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

// --- Source input: what the line supplier and the library master need ------
// Several later parts each replace their own group below.

// The text windows and main window: the editors as the compiler reads them
// (the active one, the debug editor of a watch compile, the "modified in an
// editor" check). The main window registers a finder; without one an
// in-memory editor answers (the compiler's tests set it).
class SourceEditorView {
public:
    virtual ~SourceEditorView() = default;
    virtual uint16_t lineCount() const = 0;            // cTextDisplay::lineCount
    virtual const char* lockLine(uint16_t line) = 0;   // cTextDisplay::lockLine
    virtual void unlockLine(uint16_t line) = 0;        // cTextDisplay::unlockLine
    virtual const char* fileName() const = 0;          // cTextEdit::fileName
    virtual bool isModified() const { return false; }  // the buffer has unsaved changes
};
class SourceEditorFinder {
public:
    virtual ~SourceEditorFinder() = default;
    virtual SourceEditorView* activeEditor() = 0;
    virtual SourceEditorView* debugEditor() = 0;
    // The editor of the file that holds the execution point.
    virtual SourceEditorView* executionEditor() = 0;
    virtual bool isModifiedInEditor(const char* path) = 0;
};
// Registers the finder (null: none); returns the one registered before.
SourceEditorFinder* setSourceEditorFinder(SourceEditorFinder* finder);
// The debug editor's view, else the most recent editor's; null when none.
SourceEditorView* findActiveEditor();
// The debug editor's view, or null.
SourceEditorView* findDebugEditor();
// The editor of the execution file (a watch compile reads the scope of its
// function there); without a finder the in-memory editor.
SourceEditorView* findExecutionEditor();
// An editor window holds the file (any case) and its buffer is modified.
bool isModifiedInEditor(const char* path);
// Tests: the in-memory editor (a null name removes it) and the modified file.
void setStandInEditor(const char* fileName, const std::vector<std::string>& lines);
// Tests: the in-memory editor also serves as the debug editor, modified or not.
void setStandInDebugEditor(bool modified);
void setStandInModifiedFile(const char* path);


// --- Emit caches, origin directives and the image log ---------------------
// "CompileBIOS" empties the table of named emit caches. Stand-in: nothing.
void clearNamedEmitCaches();

