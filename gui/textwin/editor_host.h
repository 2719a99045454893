// What the editor asks of the shell and the debugger, through one
// registered host (the main window), so that the text windows never call the
// shell directly. Without a host the debug mode is 0, there are no
// breakpoints and nothing is done.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class cTextEdit;
class cTextMessage;
class cTextStdio;
class SourceWatchLists;

class EditorHost {
public:
    virtual ~EditorHost() = default;
    // 0 editing, 1 stopped, 2 running.
    virtual int debugMode() const = 0;
    virtual void setDebugMode(int mode) = 0;
    virtual void stopPolling() = 0;
    virtual void startPolling() = 0;
    // The BIOS must be compiled and loaded again.
    virtual void invalidateBios() = 0;
    virtual void showHelp(HWND window, uint32_t context) = 0;
    virtual bool targetCanBreak() = 0;
    // False when no further breakpoint can be added.
    virtual bool toggleSoftBreakpoint(cTextEdit& editor) = 0;
    virtual bool toggleHardBreakpoint(cTextEdit& editor) = 0;
    virtual void unmarkAllBreakpoints() = 0;
    virtual int targetBreakpointCount() = 0;
    // A key was refused by a read-only (debug) editor: the user is told why
    // and how to edit again, without repeating what is already shown.
    virtual void tellEditorReadOnly() {}
    // Whether the file is a source of the program being debugged (read-only
    // in every window until debugging ends).
    virtual bool isDebuggedSource(const char*) { return false; }
    // Whether the file's text here is not the one the compile of the program
    // being debugged read.
    virtual bool differsFromCompiled(const char*) { return false; }
    // A save wrote the file; asCompiled: the text written is the one the
    // compile read (the file's new state is then as compiled).
    virtual void sourceSaved(const char*, bool /*asCompiled*/) {}

    // ---- What the message and stdio windows ask; without a host nothing.
    // The window (flags: the main window's show flags); null when it is not
    // open and was not created.
    virtual cTextMessage* openMessageWindow(uint32_t) { return nullptr; }
    virtual cTextStdio* openStdioWindow(uint32_t) { return nullptr; }
    // The view of the file's edit frame, the file opened in a new frame when
    // none shows it; null when that fails.
    virtual cTextEdit* editorOfFile(const char*) { return nullptr; }
    // The debug editor's view when it has a window.
    virtual cTextEdit* debugEditorView() { return nullptr; }
    // Gives the editor's frame the focus and brings it to the top.
    virtual void bringEditorToTop(cTextEdit&) {}
    // Colours every target breakpoint of the editor's file.
    virtual void markEditorBreakpoints(cTextEdit&) {}
    // The execution point's source (full path) and statement start; false
    // when there is no execution file.
    virtual bool executionPoint(std::string&, uint32_t&) { return false; }
    // Activates the file's editor (opening it when needed); the view of its
    // edit frame when that has a window, else null.
    virtual cTextEdit* activateExecutionEditor(const char*) { return nullptr; }
    // The view of the file's open edit frame when it has a window; opens
    // nothing.
    virtual cTextEdit* openEditorView(const char*) { return nullptr; }
    // True while a character request of the target is answered.
    virtual bool sendingStdioChar() { return false; }
    // The watch lists of the debug editor's source; null without one.
    virtual SourceWatchLists* debugWatchLists() { return nullptr; }
};

// Registers the host (null: none); returns the one registered before.
EditorHost* setEditorHost(EditorHost* host);
EditorHost* editorHost();
