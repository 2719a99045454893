// STAND-INS for what the project needs from parts not built yet. Each group
// names the issue whose work replaces it; delete the group then.
#pragma once

#include "compcore/project/recent_files.h"
#include "platform/services/busy_lines.h"

#include <windows.h>

#include <cstdint>
#include <functional>

// The compiler option group comes from compcore/tables/compiler_options.h,
// the message list's showMessage from compcore/diag/cc_er.h, and the macro
// table's defineMacro/undefineMacro (with macroBody for tests) from
// compcore/input/macro_table.h; the busy box from
// platform/services/busy_lines.h.

// ---- Main window and editor frames (later wave's cMainWindow, cEditFrame,
// ---- cTextEdit, FramePlacement, cTextDisplay).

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
