// What the editor asks of the shell and the debugger, through one
// registered host (the main window), so that the text windows never call the
// shell directly. Without a host the debug mode is 0, there are no
// breakpoints and nothing is done.
#pragma once

#include <windows.h>

#include <cstdint>

class cTextEdit;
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
    // The watch lists of the debug editor's source; null without one.
    virtual SourceWatchLists* debugWatchLists() { return nullptr; }
};

// Registers the host (null: none); returns the one registered before.
EditorHost* setEditorHost(EditorHost* host);
EditorHost* editorHost();
