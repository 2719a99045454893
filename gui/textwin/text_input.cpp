// The key-state and cursor-position seams of the text windows.
#include "gui/textwin/text_input.h"

namespace {
// Null means the system call answers. The setters swap these plain globals without any locking.
KeyStateFunction gKeyState = nullptr;
CursorPositionFunction gCursorPosition = nullptr;
} // namespace

bool isKeyDown(int virtualKey)
{
    SHORT state = gKeyState ? gKeyState(virtualKey) : GetKeyState(virtualKey);
    // The high bit of the key state says the key is held; the low bit is the toggle state (Caps
    // Lock on) and must not count.
    return (state & 0x8000) != 0;
}

KeyStateFunction setKeyStateFunction(KeyStateFunction function)
{
    KeyStateFunction old = gKeyState;
    gKeyState = function;
    return old;
}

bool cursorScreenPosition(POINT& point)
{
    return (gCursorPosition ? gCursorPosition(&point) : GetCursorPos(&point)) != 0;
}

CursorPositionFunction setCursorPositionFunction(CursorPositionFunction function)
{
    CursorPositionFunction old = gCursorPosition;
    gCursorPosition = function;
    return old;
}
