// The main window the project talks to (see project_main_window.h).
#include "compcore/project/project_main_window.h"

namespace {
// Keeps the one pointer through which project code reaches the main window. It starts at a window
// that does nothing and returns to it when null is set, so callers need no null test.
class NoMainWindow : public ProjectMainWindow {
public:
    void visitChildren(const std::function<void(ProjectChildWindow&)>&) override {}
    bool clientZoomed() const override { return false; }
    void openProjectFile(const RecentFileEntry&) override {}
};
NoMainWindow gNoMainWindow;
ProjectMainWindow* gProjectMainWindow = &gNoMainWindow;
} // namespace

ProjectMainWindow& projectMainWindow()
{
    return *gProjectMainWindow;
}

ProjectMainWindow* setProjectMainWindow(ProjectMainWindow* window)
{
    ProjectMainWindow* old = gProjectMainWindow;
    gProjectMainWindow = window ? window : &gNoMainWindow;
    return old;
}
