// What the text windows read of the input devices besides their messages: the
// state of a key (Ctrl, Shift) and the mouse cursor's screen position. Tests
// replace both.
#pragma once

#include <windows.h>

// True while the key is held (GetKeyState by default).
bool isKeyDown(int virtualKey);
using KeyStateFunction = SHORT (*)(int virtualKey);
// Installs the key-state function (null: GetKeyState); returns the old one.
KeyStateFunction setKeyStateFunction(KeyStateFunction function);

// The cursor's position in screen coordinates (GetCursorPos by default).
bool cursorScreenPosition(POINT& point);
using CursorPositionFunction = BOOL (*)(POINT* point);
// Installs the cursor-position function (null: GetCursorPos); returns the old one.
CursorPositionFunction setCursorPositionFunction(CursorPositionFunction function);
