// The one place the text buffers tell the main window about modification.
#include "gui/textstore/buffer_notice.h"

namespace {
HWND gNoticeWindow = nullptr;
} // namespace

void setBufferNoticeWindow(HWND window)
{
    gNoticeWindow = window;
}

HWND bufferNoticeWindow()
{
    return gNoticeWindow;
}

void postBufferModified(bool modified)
{
    if (gNoticeWindow)
        PostMessageA(gNoticeWindow, WM_BUFFERMODIFIED, modified ? 1 : 0, 0);
}
