// The editors as the compiler reads them: the active one, the debug editor
// of a watch compile, the editor of the execution point, and the "modified
// in an editor" check. The main window registers a finder; without one
// there is no editor.
#pragma once

#include <cstdint>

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
// function there), or null.
SourceEditorView* findExecutionEditor();
// An editor window holds the file (any case) and its buffer is modified.
bool isModifiedInEditor(const char* path);
