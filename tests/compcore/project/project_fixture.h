// Test support for the project object: a temporary installation folder with
// the factory and default project paths in it, message boxes answered by
// script, and a fake main window with editor frames.
#pragma once

#include "compcore/project/project_main_window.h"
#include "tests/compcore/project/ini_lines.h"

#include <windows.h>

#include <string>
#include <vector>

// Makes a fresh folder the installation folder for the test's lifetime.
class ProjectFolder {
public:
    ProjectFolder();
    ~ProjectFolder();
    std::string file(const char* name) const { return folder_.file(name); }
    const std::string& path() const { return folder_.path(); }

private:
    TempFolder folder_;
};

struct ShownBox {
    std::string text;
    std::string caption;
    UINT style;
};

// Answers every message box with the given answer and records it.
class ScriptedBoxes {
public:
    explicit ScriptedBoxes(int answer);
    ~ScriptedBoxes();
    const std::vector<ShownBox>& shown() const;
};

// Collects the progress lines handed to the busy box.
class BusyLineLog {
public:
    BusyLineLog();
    ~BusyLineLog();
    const std::vector<std::string>& lines() const;
};

// One editor frame (or other child) of the fake main window.
struct FakeChild : ProjectChildWindow {
    bool editFrame = true;
    bool untitled = false;
    std::string name;
    RECT rect{10, 20, 310, 220};
    int32_t shown = 0;
    int32_t caret = 0;
    int captures = 0;

    bool isEditFrame() const override { return editFrame; }
    bool isUntitled() const override { return untitled; }
    const char* fileName() const override { return name.c_str(); }
    RECT position() const override { return rect; }
    void capturePlacement() override { ++captures; }
    int32_t firstShownPosition() const override { return shown; }
    int32_t cursor() const override { return caret; }
};

// The fake main window: installed for its lifetime.
class FakeMainWindow : public ProjectMainWindow {
public:
    FakeMainWindow();
    ~FakeMainWindow() override;
    void visitChildren(const std::function<void(ProjectChildWindow&)>& visit) override;
    bool clientZoomed() const override { return zoomed; }
    void openProjectFile(const RecentFileEntry& entry) override { opened.push_back(entry); }

    std::vector<FakeChild> children;
    bool zoomed = false;
    std::vector<RecentFileEntry> opened;

private:
    ProjectMainWindow* previous_;
};

// A profile value of the file as text ("<missing>" when absent).
std::string profileValue(const std::string& path, const char* section, const char* key);
