// The one failure policy of every command that may talk to the target,
// compile or otherwise fail: a cancel ends quietly; any other error resets
// and closes the link, marks the BIOS stale, closes the busy box, shows the
// error and leaves debug mode; a close refused while the link was busy is
// retried when the command ends.
#pragma once

#include <windows.h>

#include <cstdint>

// Set when the main window was asked to close while the link was connected.
extern uint8_t gDeferredClose;

class CommandHandler {
public:
    using Action = void (*)();
    explicit CommandHandler(Action action) : action_(action) {}

    // Runs the action under the policy. No exception of the xErr family
    // leaves it; others pass through unchanged.
    void run() const;

private:
    Action action_;
};

// What the policy does to the rest of the shell; the main window installs its
// own, tests install recorders. Null members do nothing.
struct CommandShell {
    HWND (*ownerWindow)();             // owns the error boxes
    int (*debugMode)();
    void (*leaveDebugMode)();          // the debug mode back to 0
    void (*closeMainWindow)();         // a close attempt that asks CanClose
};
const CommandShell* setCommandShell(const CommandShell* shell);
