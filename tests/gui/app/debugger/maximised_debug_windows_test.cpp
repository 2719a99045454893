// A debug window the user maximised, beside the program's editor: it stays
// maximised at a stop, and closing it hands MDI's maximise to no window the
// user did not maximise. Judged by the windows' state and rectangles, the
// menu bar's items and the pixels the next window shows.
#include "gui/app/shell/main_frame.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/gui/app/debugger/window_layout_checks.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class MaximisedDebugWindowTest : public ExecutionViewTest {
protected:
    void TearDown() override
    {
        if (frame) {
            frame->Destroy();
            delete frame;
            frame = nullptr;
        }
        ExecutionViewTest::TearDown();
    }
    int menuBarItems() const { return GetMenuItemCount(GetMenu(frame_->GetHandle())); }
    // The MDI client's children shown maximised.
    std::vector<HWND> zoomed() const
    {
        std::vector<HWND> found;
        for (HWND child = GetWindow(window_->GetHandle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child) && IsZoomed(child))
                found.push_back(child);
        return found;
    }
    HWND debugWindow(DebugWindow which) const
    {
        cFrame* debug = window_->debugFrame(which);
        return debug ? debug->GetHandle() : nullptr;
    }
    // How many colours the editor's text area shows: a painted source shows
    // its text over the background, a window left blank one colour.
    static size_t coloursShown(HWND window)
    {
        const WindowCapture picture(window, false, false);
        std::set<COLORREF> colours;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                colours.insert(picture.pixel(x, y));
        return colours.size();
    }
};

// The user maximises the stdio window to read the output; the program stops
// again: the window stays maximised, its newest row seen, the menu bar that
// of a maximised window; Restore gives it its place before.
TEST_F(MaximisedDebugWindowTest, TheStdioWindowTheUserMaximisedStaysMaximisedAtTheNextStop)
{
    for (const SIZE size : {SIZE{800, 600}, SIZE{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        screen(size.cx, size.cy);
        const int barAlone = menuBarItems();
        openDebugEditor();
        watchAndOutput("hello 0\r\nhello 1\r\n");
        window_->openRegisterWindow(kCreateWindow);
        stopAt(30);
        HWND stdio = debugWindow(kStdioWindow);
        const RECT before = placeInParent(stdio);
        ::SendMessageA(stdio, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        pump();
        ASSERT_TRUE(IsZoomed(stdio));
        for (int line : {40, 41}) {
            SCOPED_TRACE("stop at line " + std::to_string(line));
            stopAt(line);
            EXPECT_TRUE(IsZoomed(stdio)) << "the stdio window restored at the stop";
            EXPECT_EQ(zoomed().size(), 1u);
            EXPECT_EQ(menuBarItems(), barAlone + 4);
            EXPECT_TRUE(outputSeen());
            // The stop is marked in the program's editor, waiting under it.
            EXPECT_EQ(positionLine(window_->executionPos), line - 1);
        }
        ::SendMessageA(stdio, WM_SYSCOMMAND, SC_RESTORE, 0);
        pump();
        const RECT back = placeInParent(stdio);
        EXPECT_TRUE(EqualRect(&back, &before)) << describe(back) << " not " << describe(before);
        EXPECT_EQ(menuBarItems(), barAlone);
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (HWND debug = debugWindow(static_cast<DebugWindow>(which)))
                ::SendMessageA(debug, WM_CLOSE, 0, 0);
        pump();
        frame->Destroy();
        delete frame;
        frame = nullptr;
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
    }
}

// Closing a maximised stdio window (its close box in the menu bar or its
// system menu's Close, or WM_CLOSE as the program closes it) at a stop, with or without other
// debug windows: no window the user did not maximise comes up maximised,
// the program's editor shows its text at its place before, and the menu
// bar has its own items alone.
TEST_F(MaximisedDebugWindowTest, ClosingAMaximisedStdioWindowMaximisesNoOtherWindow)
{
    screen(1024, 768);
    const int barAlone = menuBarItems();
    const struct {
        const char* name;
        bool watch;
        UINT message;
        WPARAM command;
    } paths[] = {{"close box, stdio alone", false, WM_SYSCOMMAND, SC_CLOSE},
                 {"close box, beside the watches", true, WM_SYSCOMMAND, SC_CLOSE},
                 {"closed by the program", true, WM_CLOSE, 0}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        openDebugEditor();
        if (path.watch)
            window_->openWatchWindow(kCreateWindow);
        resetStdioSession();
        const char output[] = "hello 0\r\n";
        putStdioText(reinterpret_cast<const std::uint8_t*>(output), sizeof output - 1);
        pump();
        stopAt(30);
        const RECT editorBefore = placeInParent(frame->GetHandle());
        HWND stdio = debugWindow(kStdioWindow);
        ::SendMessageA(stdio, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        pump();
        ASSERT_TRUE(IsZoomed(stdio));
        ::SendMessageA(stdio, path.message, path.command, 0);
        pump();
        ASSERT_FALSE(IsWindow(stdio));
        for (HWND left : zoomed())
            ADD_FAILURE() << describeWindow(left) << " came up maximised";
        EXPECT_EQ(menuBarItems(), barAlone);
        const RECT editorNow = placeInParent(frame->GetHandle());
        EXPECT_TRUE(EqualRect(&editorNow, &editorBefore))
            << "the editor at " << describe(editorNow) << ", before " << describe(editorBefore);
        EXPECT_GT(coloursShown(view->GetHandle()), 1u) << "the program's editor shows nothing";
        EXPECT_TRUE(lineSeen());
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (HWND debug = debugWindow(static_cast<DebugWindow>(which)))
                ::SendMessageA(debug, WM_CLOSE, 0, 0);
        pump();
        frame->Destroy();
        delete frame;
        frame = nullptr;
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
    }
}

// An editor maximised beside the debug windows fills the part they leave
// and, while it is the active window, shows Restore on its caption and
// system menu as a maximised window does, without taking MDI's maximise:
// another window brought forward (a click, Ctrl+F6) is not maximised, and
// Restore (a double-click) gives the place before.
TEST_F(MaximisedDebugWindowTest, AnEditorFilledBesideTheDebugWindowsShowsRestoreWhileActive)
{
    screen(1024, 768);
    const int barAlone = menuBarItems();
    openDebugEditor();
    watchAndOutput("hello 0\r\n");
    stopAt(30);
    const RECT users{20, 10, 420, 300};
    ::MoveWindow(frame->GetHandle(), users.left, users.top, users.right - users.left, users.bottom - users.top, TRUE);
    pump();
    ::SendMessageA(frame->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    const RECT filled = placeInParent(frame->GetHandle());
    ASSERT_FALSE(EqualRect(&filled, &users)) << "not filled";
    EXPECT_TRUE(IsZoomed(frame->GetHandle())) << "the caption and system menu offer Maximise, not Restore";
    EXPECT_EQ(menuBarItems(), barAlone) << "MDI's maximise taken";
    const auto nothingMaximised = [&](const char* after) {
        EXPECT_EQ(menuBarItems(), barAlone) << after;
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (HWND debug = debugWindow(static_cast<DebugWindow>(which))) {
                EXPECT_FALSE(IsZoomed(debug)) << describeWindow(debug) << " maximised " << after;
            }
        const RECT now = placeInParent(frame->GetHandle());
        EXPECT_TRUE(EqualRect(&now, &filled)) << after << ": the editor at " << describe(now);
    };
    ::SendMessageA(window_->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(debugWindow(kStdioWindow)), 0);
    pump();
    nothingMaximised("a click into the stdio window");
    ::SendMessageA(window_->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    pump();
    EXPECT_TRUE(IsZoomed(frame->GetHandle())) << "active again, Maximise on its caption";
    ::SendMessageA(frame->GetHandle(), WM_SYSCOMMAND, SC_NEXTWINDOW, 0);
    pump();
    nothingMaximised("Ctrl+F6");
    ::SendMessageA(window_->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    pump();
    const RECT strip = captionStrip(frame->GetHandle());
    POINT middle{(strip.left + strip.right) / 2, (strip.top + strip.bottom) / 2};
    MapWindowPoints(window_->GetHandle(), nullptr, &middle, 1);
    ::SendMessageA(frame->GetHandle(), WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(middle.x, middle.y));
    pump();
    const RECT back = placeInParent(frame->GetHandle());
    EXPECT_TRUE(EqualRect(&back, &users)) << "at " << describe(back) << ", not " << describe(users);
    EXPECT_FALSE(IsZoomed(frame->GetHandle()));
    EXPECT_EQ(menuBarItems(), barAlone);
}

} // namespace
