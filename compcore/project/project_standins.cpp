// STAND-INS of the project area (see project_standins.h).
#include "compcore/project/project_standins.h"


// ---- Busy box.
uint8_t gBusyBoxOpen = 0;

namespace {
void ignoreBusyBox(bool) {}
// Starts as the no-op, and setBusyBoxObserver puts the no-op in for a null, so open and close call
// it without a test.
BusyBoxObserver gBusyBoxObserver = ignoreBusyBox;
} // namespace

void closeBusyBox()
{
    gBusyBoxOpen = 0;
    gBusyBoxObserver(false);
}

// Both texts are ignored. The flag changes before the observer runs, so an observer that reads it
// sees the new state.
void openBusyBox(const char*, const char*)
{
    gBusyBoxOpen = 1;
    gBusyBoxObserver(true);
}

BusyBoxObserver setBusyBoxObserver(BusyBoxObserver observer)
{
    BusyBoxObserver old = gBusyBoxObserver;
    gBusyBoxObserver = observer ? observer : ignoreBusyBox;
    return old;
}

// ---- Main window.
namespace {
class NoMainWindow : public ProjectMainWindow {
public:
    void visitChildren(const std::function<void(ProjectChildWindow&)>&) override {}
    bool clientZoomed() const override { return false; }
    void openProjectFile(const RecentFileEntry&) override {}
};
NoMainWindow gNoMainWindow;
// A null passed to the setter brings back the window-less object, so projectMainWindow
// dereferences this without a test.
ProjectMainWindow* gProjectMainWindow = &gNoMainWindow;
} // namespace

ProjectMainWindow& projectMainWindow()
{
    return *gProjectMainWindow;
}

// Only the address is kept; the window must outlive its use here.
ProjectMainWindow* setProjectMainWindow(ProjectMainWindow* window)
{
    ProjectMainWindow* old = gProjectMainWindow;
    gProjectMainWindow = window ? window : &gNoMainWindow;
    return old;
}
