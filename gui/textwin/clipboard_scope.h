// Holds the clipboard open for one scope and closes it on every way out.
#pragma once

#include <windows.h>

class ClipboardScope {
public:
    explicit ClipboardScope(HWND owner) : open_(openPatiently(owner)) {}
    ~ClipboardScope()
    {
        if (open_)
            CloseClipboard();
    }
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;
    bool isOpen() const { return open_; }

private:
    // Another program may hold the clipboard for a moment after each change
    // (a clipboard viewer, or the bridge that hands it to the X display
    // under Wine): it is asked again for a while before the caller says the
    // clipboard could not be used.
    static constexpr int kTries = 20;
    static constexpr DWORD kPauseMs = 25;
    static bool openPatiently(HWND owner)
    {
        for (int attempt = 1;; ++attempt) {
            if (OpenClipboard(owner))
                return true;
            if (attempt == kTries)
                return false;
            Sleep(kPauseMs);
        }
    }

    bool open_;
};
