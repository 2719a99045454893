// The main window as the project sees it: the project walks its editor
// frames when it saves their places and opens the files it remembers through
// it. The main window registers itself; without one a window-less stand
// answers (tests and the command-line tools).
#pragma once

#include "compcore/project/recent_files.h"
#include "platform/services/busy_lines.h"

#include <windows.h>

#include <cstdint>
#include <functional>

// One MDI child as the project sees it.
class ProjectChildWindow {
public:
    virtual ~ProjectChildWindow() = default;
    virtual bool isEditFrame() const = 0;
    virtual bool isUntitled() const = 0;          // cTextEdit::isUntitled
    virtual const char* fileName() const = 0;     // cTextEdit::fileName
    virtual RECT position() const = 0;            // the frame's position rectangle
    virtual void capturePlacement() = 0;          // FramePlacement::capture when it has one
    virtual int32_t firstShownPosition() const = 0;   // line << 16 | column
    virtual int32_t cursor() const = 0;           // cTextDisplay::getCursor
};

// The main window as the project sees it.
class ProjectMainWindow {
public:
    virtual ~ProjectMainWindow() = default;
    virtual void visitChildren(const std::function<void(ProjectChildWindow&)>& visit) = 0;
    virtual bool clientZoomed() const = 0;        // IsZoomed of the MDI client
    virtual void openProjectFile(const RecentFileEntry& entry) = 0;
};

// The main window in use (a window-less one by default); set returns the old.
ProjectMainWindow& projectMainWindow();
ProjectMainWindow* setProjectMainWindow(ProjectMainWindow* window);
