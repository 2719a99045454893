// The last guard of every command that reaches a frame or the main window:
// nothing a command throws may reach the message loop, which would end the
// program with every unsaved editor.
#pragma once

#include <windows.h>

#include <functional>

// Runs one command. A cancel ends it quietly; an error of the system's family
// is shown in its error box, owned by the window; any other exception is
// shown as an internal error. In each case the busy box is closed and the
// windows stay as they are.
void runGuardedCommand(HWND owner, const std::function<void()>& command);
