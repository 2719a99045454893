// The modification notice of the text buffers: WM_BUFFERMODIFIED posted to the
// main window once that window has registered its handle.
#pragma once

#include <windows.h>

constexpr UINT WM_BUFFERMODIFIED = 0x466;   // wParam 1: first change; 0: clean again

// The window that receives the notices (null: none, the notices are dropped).
void setBufferNoticeWindow(HWND window);
HWND bufferNoticeWindow();

// Posts WM_BUFFERMODIFIED with wParam 1 (modified) or 0 (clean).
void postBufferModified(bool modified);
