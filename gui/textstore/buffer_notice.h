// The notices of the child windows to the main window, and the buffers'
// modification notice: WM_BUFFERMODIFIED posted to the main window once that
// window has registered its handle.
#pragma once

#include <windows.h>

// The messages the child windows send to the main window.
constexpr UINT WM_CHILDCLOSED = 0x464;      // a child frame is going
constexpr UINT WM_CARETPOS = 0x465;         // wParam 0: no caret; else lParam line << 16 | column
constexpr UINT WM_BUFFERMODIFIED = 0x466;   // wParam 1: first change; 0: clean again
constexpr UINT WM_INSERTMODE = 0x467;       // wParam 1: insert; 0: overwrite
constexpr UINT WM_OPENPROJECT = 0x468;      // posted: replace the project by gProjectName's
constexpr UINT WM_CHILDPLACED = 0x469;      // posted: a child was minimised or maximised
constexpr UINT WM_CHECKFILES = 0x46A;       // posted: the IDE or an editor became active

// The window that receives the notices (null: none, the notices are dropped).
void setBufferNoticeWindow(HWND window);
HWND bufferNoticeWindow();

// Posts WM_BUFFERMODIFIED with wParam 1 (modified) or 0 (clean).
void postBufferModified(bool modified);
