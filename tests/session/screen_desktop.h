// A screen of its own size for a program started on it: a desktop the
// program is started on (IdeProcess's desktop) that Wine shows as a screen
// of the size registered for the desktop's name, with its own work area and
// monitor. The test's thread looks at that desktop's windows while the
// object lives (finding the program's windows, the desktop's rectangle).
//
// Wine keeps the size of the screen last made for every program of its
// server: at the end the screen the test started on is made again, so that
// the tests after this one meet the display they were given.
#pragma once

#include <windows.h>

#include <string>

class ScreenDesktop {
public:
    ScreenDesktop(const std::string& name, SIZE size);
    ~ScreenDesktop();
    ScreenDesktop(const ScreenDesktop&) = delete;
    ScreenDesktop& operator=(const ScreenDesktop&) = delete;

    const std::string& name() const { return name_; }
    // Whether the calling thread now looks at the desktop (it has no window
    // of its own on its first desktop).
    bool looking() const { return looking_; }

private:
    std::string name_;
    HDESK desktop_ = nullptr;
    HDESK previous_ = nullptr;
    bool looking_ = false;
};

// The size of the screen the test program started on, read once before any
// ScreenDesktop changes it.
SIZE startScreenSize();
