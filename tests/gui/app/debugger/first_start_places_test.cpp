// The debug windows' places on a screen other than the last one's: a window
// the system placed takes the new screen's own first-start place, whatever
// screen the last session had; one the user placed keeps his place. Judged
// by the windows' rectangles against those of a first start on the screen.
#include "gui/app/shell/window_layout.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/gui/app/debugger/window_layout_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

struct ScreenChange {
    SIZE last;
    SIZE next;
};

class FirstStartPlacesTest : public ExecutionViewTest, public testing::WithParamInterface<ScreenChange> {
protected:
    using Places = std::array<RECT, kDebugWindowCount>;

    void openEveryDebugWindow()
    {
        watchAndOutput("hello 0\r\nhello 1\r\n");
        window_->openRegisterWindow(kCreateWindow);
        window_->openStackWindow(kCreateWindow);
        window_->openAssemblyWindow(kCreateWindow);
        window_->openDumpWindow(kCreateWindow);
        pump();
    }
    // A session's end: every window closed, its place captured.
    void closeEveryWindow()
    {
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        pump();
    }
    void forgetPlaces()
    {
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
    }
    // Every debug window opened on the screen and the program stopped.
    Places session(SIZE size)
    {
        screen(size.cx, size.cy);
        openEveryDebugWindow();
        stopAt(30);
        Places places{};
        for (int which = kWatchWindow; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                places[which] = placeInParent(debug->GetHandle());
        return places;
    }
};

TEST_P(FirstStartPlacesTest, WindowsTheSystemPlacedTakeTheNewScreensPlacesAndTheUsersKeepHis)
{
    const ScreenChange change = GetParam();
    openDebugEditor();
    forgetPlaces();
    const Places firstStart = session(change.next);
    closeEveryWindow();

    forgetPlaces();
    session(change.last);
    // The user puts the register window at a place of his.
    const RECT users{40, 30, 340, 200};
    ::MoveWindow(window_->debugFrame(kRegisterWindow)->GetHandle(), users.left, users.top,
                 users.right - users.left, users.bottom - users.top, TRUE);
    pump();
    closeEveryWindow();

    const Places next = session(change.next);
    for (int which = kWatchWindow; which < kDebugWindowCount; ++which) {
        const RECT& expected = which == kRegisterWindow ? users : firstStart[which];
        EXPECT_TRUE(EqualRect(&next[which], &expected))
            << "window " << which << " at " << describe(next[which]) << ", "
            << (which == kRegisterWindow ? "the user's " : "a first start's ") << describe(expected);
    }
    closeEveryWindow();
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstStartPlacesTest,
                         testing::Values(ScreenChange{{800, 600}, {1920, 1080}}, ScreenChange{{1920, 1080}, {800, 600}},
                                         ScreenChange{{1024, 768}, {1600, 900}},
                                         ScreenChange{{1366, 768}, {1280, 1024}}),
                         [](const testing::TestParamInfo<ScreenChange>& info) {
                             const ScreenChange& c = info.param;
                             return std::to_string(c.last.cx) + "x" + std::to_string(c.last.cy) + "To" +
                                    std::to_string(c.next.cx) + "x" + std::to_string(c.next.cy);
                         });

} // namespace
