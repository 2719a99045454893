// Holds back a window's repainting while a block of lines is put in, then
// repaints it whole (also when an exception leaves the block).
#pragma once

#include "platform/owl/window.h"

#include <windows.h>

class RedrawHold {
public:
    explicit RedrawHold(TWindow& window) : window_(window)
    {
        if (window_.GetHandle())
            window_.SendMessage(WM_SETREDRAW, FALSE);
    }
    ~RedrawHold()
    {
        if (!window_.GetHandle())
            return;
        window_.SendMessage(WM_SETREDRAW, TRUE);
        InvalidateRect(window_.GetHandle(), nullptr, TRUE);
    }
    RedrawHold(const RedrawHold&) = delete;
    RedrawHold& operator=(const RedrawHold&) = delete;

private:
    TWindow& window_;
};
