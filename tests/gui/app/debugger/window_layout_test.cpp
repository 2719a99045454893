// The layout of the main window's children as the user sees it: Tile and
// Cascade with many editors beside every debug window, the icons of
// minimised editors, the lower third shared, editors' places across
// screens, a file opened while debugging, and the maximised state, judged
// by the windows' rectangles, their stacking and the menu bar's items.
#include "gui/app/shell/main_frame.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/gui/app/debugger/window_layout_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr unsigned kCascade = 24361;
constexpr unsigned kTileHorizontally = 99;
constexpr unsigned kTileVertically = 100;
constexpr unsigned kArrangeIcons = 102;
constexpr unsigned kMessagesCommand = 103;
constexpr unsigned kWatchesCommand = 104;

bool overlap(const RECT& a, const RECT& b)
{
    RECT common{};
    return IntersectRect(&common, &a, &b) != 0;
}

class WindowLayoutTest : public ExecutionViewTest {
protected:
    void TearDown() override
    {
        closeEditors();
        ExecutionViewTest::TearDown();
    }
    // More editors on files of their own, opened as File > Open opens them.
    std::vector<cEditFrame*> openFiles(int count)
    {
        std::vector<cEditFrame*> opened;
        for (int index = 0; index < count; ++index) {
            const std::string name = "more" + std::to_string(opened_.size()) + ".c";
            folder.addFile(name, longSource().c_str());
            window_->openFile(folder.file(name).c_str(), 1);
            pump();
            cEditFrame* frame = cEditFrame::findByFileName(folder.file(name).c_str());
            EXPECT_NE(frame, nullptr);
            opened_.push_back(frame);
            opened.push_back(frame);
        }
        return opened;
    }
    void closeEditors()
    {
        for (cEditFrame* editor : opened_)
            if (editor) {
                editor->Destroy();
                delete editor;
            }
        opened_.clear();
        if (frame) {
            frame->Destroy();
            delete frame;
            frame = nullptr;
        }
    }
    void openEveryDebugWindow()
    {
        watchAndOutput("hello 0\r\nhello 1\r\n");
        window_->openRegisterWindow(kCreateWindow);
        window_->openStackWindow(kCreateWindow);
        window_->openAssemblyWindow(kCreateWindow);
        window_->openDumpWindow(kCreateWindow);
        pump();
    }
    void command(unsigned id)
    {
        ::SendMessageA(window_->GetHandle(), WM_COMMAND, id, 0);
        pump();
    }
    std::vector<HWND> handles(const std::vector<cEditFrame*>& editors) const
    {
        std::vector<HWND> found;
        for (cEditFrame* editor : editors)
            found.push_back(editor->GetHandle());
        return found;
    }
    int menuBarItems() const
    {
        return GetMenuItemCount(GetMenu(frame_->GetHandle()));
    }
    // The rectangle (MDI client coordinates) is inside the client and no
    // shown window above `window` lies over it.
    testing::AssertionResult seenAt(HWND window, const RECT& rect) const
    {
        RECT area{};
        GetClientRect(window_->GetHandle(), &area);
        if (rect.left < area.left || rect.top < area.top || rect.right > area.right || rect.bottom > area.bottom)
            return testing::AssertionFailure() << describe(rect) << " outside the client " << describe(area);
        for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
            if (IsWindowVisible(above) && overlap(placeInParent(above), rect))
                return testing::AssertionFailure() << describe(rect) << " covered by " << describeWindow(above);
        return testing::AssertionSuccess();
    }
    // The rectangle (MDI client coordinates) is inside the client and no
    // shown debug window lies over it, whatever the stacking: at a stop
    // they come above the editors.
    testing::AssertionResult clearOfDebugWindows(const RECT& rect) const
    {
        RECT area{};
        GetClientRect(window_->GetHandle(), &area);
        if (rect.left < area.left || rect.top < area.top || rect.right > area.right || rect.bottom > area.bottom)
            return testing::AssertionFailure() << describe(rect) << " outside the client " << describe(area);
        for (int which = 0; which < kDebugWindowCount; ++which) {
            cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which));
            if (debug && debug->GetHandle() && debug->IsWindowVisible() &&
                overlap(rect, placeInParent(debug->GetHandle())))
                return testing::AssertionFailure() << describe(rect) << " under " << describeWindow(debug->GetHandle());
        }
        return testing::AssertionSuccess();
    }
    // Every editor shows a band of its caption wide enough to grab and read
    // its start: no window above lies over it (with `debugWindowsOnly`, no
    // debug window: other editors may lie over it as the user left them).
    testing::AssertionResult captionsSeen(const std::vector<cEditFrame*>& editors, bool debugWindowsOnly = false) const
    {
        for (cEditFrame* editor : editors) {
            RECT strip = captionStrip(editor->GetHandle());
            strip.bottom = strip.top + std::max<LONG>(4, (strip.bottom - strip.top) / 3);
            strip.right = std::min(strip.right, strip.left + 48);
            testing::AssertionResult seen =
                debugWindowsOnly ? clearOfDebugWindows(strip) : seenAt(editor->GetHandle(), strip);
            if (!seen)
                return seen << " (the caption of " << describeWindow(editor->GetHandle()) << ")";
        }
        return testing::AssertionSuccess();
    }

    static bool clearOfEachOther(const std::vector<cEditFrame*>& editors)
    {
        for (size_t a = 0; a < editors.size(); ++a)
            for (size_t b = a + 1; b < editors.size(); ++b)
                if (overlap(placeInParent(editors[a]->GetHandle()), placeInParent(editors[b]->GetHandle())))
                    return false;
        return true;
    }

    std::vector<cEditFrame*> opened_;
};

// ---- Tile: no two editors over each other, none below its least size.

struct Crowd {
    SIZE screen;
    int files;
};

class TileCrowdTest : public WindowLayoutTest, public testing::WithParamInterface<Crowd> {};

TEST_P(TileCrowdTest, TiledEditorsNeverOverlapAndFillTheirPart)
{
    const Crowd crowd = GetParam();
    screen(crowd.screen.cx, crowd.screen.cy);
    openDebugEditor();
    openEveryDebugWindow();
    stopAt(30);
    std::vector<cEditFrame*> editors = openFiles(crowd.files - 1);
    editors.push_back(frame);
    for (unsigned how : {kTileVertically, kTileHorizontally}) {
        SCOPED_TRACE(how == kTileVertically ? "tile vertically" : "tile horizontally");
        command(how);
        // A part too small for a tile at the editors' least size takes them
        // cascaded.
        if (!clearOfEachOther(editors))
            EXPECT_TRUE(captionsSeen(editors));
        else
            EXPECT_TRUE(editorsTiled(window_->GetHandle(), handles(editors), how == kTileHorizontally));
        stopAt(40);
        frame = cEditFrame::findByFileName(path.c_str());
        view = frame->editor();
        EXPECT_TRUE(allSeen());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TileCrowdTest,
                         testing::Values(Crowd{{1024, 768}, 6}, Crowd{{1280, 1024}, 10}));

// ---- Cascade: every caption seen, none over an earlier editor.

class CascadeCrowdTest : public WindowLayoutTest, public testing::WithParamInterface<Crowd> {};

TEST_P(CascadeCrowdTest, CascadeShowsEveryCaptionAndNeverStartsAgain)
{
    const Crowd crowd = GetParam();
    screen(crowd.screen.cx, crowd.screen.cy);
    openDebugEditor();
    watchAndOutput("hello 0\r\n");
    stopAt(30);
    std::vector<cEditFrame*> editors = openFiles(crowd.files - 1);
    editors.push_back(frame);
    command(kCascade);
    EXPECT_TRUE(captionsSeen(editors));
    for (size_t a = 0; a < editors.size(); ++a)
        for (size_t b = a + 1; b < editors.size(); ++b) {
            const RECT first = placeInParent(editors[a]->GetHandle());
            const RECT second = placeInParent(editors[b]->GetHandle());
            EXPECT_FALSE(first.left == second.left && first.top == second.top)
                << "two editors at " << describe(first);
        }
}

INSTANTIATE_TEST_SUITE_P(Screens, CascadeCrowdTest,
                         testing::Values(Crowd{{800, 600}, 6}, Crowd{{1024, 768}, 10}, Crowd{{1024, 768}, 12}));

// ---- Icons of minimised editors lie where they are seen.

TEST_F(WindowLayoutTest, IconsOfMinimisedEditorsAreSeenAboveTheLowerThird)
{
    screen(1024, 768);
    openDebugEditor();
    watchAndOutput("hello 0\r\n");
    stopAt(30);
    std::vector<cEditFrame*> editors = openFiles(4);
    const auto iconsSeen = [&](const char* when) {
        SCOPED_TRACE(when);
        for (size_t index = 0; index < 3; ++index) {
            HWND icon = editors[index]->GetHandle();
            ASSERT_TRUE(IsIconic(icon));
            EXPECT_TRUE(clearOfDebugWindows(placeInParent(icon))) << "icon " << index;
        }
    };
    for (size_t index = 0; index < 3; ++index)
        ::SendMessageA(editors[index]->GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    pump();
    iconsSeen("after minimising");
    stopAt(40);
    iconsSeen("at the next stop");
    command(kArrangeIcons);
    iconsSeen("after Arrange Icons");
    command(kTileVertically);
    iconsSeen("after Tile");
    stopAt(50);
    iconsSeen("at the stop after Tile");
}

// ---- The lower third shared.

class LowerThirdTest : public WindowLayoutTest, public testing::WithParamInterface<SIZE> {};

TEST_P(LowerThirdTest, TheMessageWindowTakesAPartOfTheLowerThirdBesideWatchAndStdio)
{
    const SIZE size = GetParam();
    screen(size.cx, size.cy);
    openDebugEditor();
    watchAndOutput("hello 0\r\nhello 1\r\n");
    stopAt(30);
    command(kMessagesCommand);
    cFrame* message = window_->debugFrame(kMessageWindow);
    ASSERT_TRUE(message && message->IsWindowVisible());
    EXPECT_TRUE(outputSeen());
    EXPECT_TRUE(watchesSeen());
    EXPECT_TRUE(windowSeen(kMessageWindow, screenClientRect(message->textClient()->GetHandle())));
    stopAt(40);
    EXPECT_TRUE(allSeen());
    // Closed, it leaves the watch and stdio windows their halves again.
    ::SendMessageA(message->GetHandle(), WM_CLOSE, 0, 0);
    pump();
    RECT area{};
    GetClientRect(window_->GetHandle(), &area);
    const RECT watch = placeInParent(window_->debugFrame(kWatchWindow)->GetHandle());
    const RECT half = lowerThirdPlace(LowerThird::kLeftHalf, area);
    EXPECT_TRUE(EqualRect(&watch, &half)) << describe(watch);
}

INSTANTIATE_TEST_SUITE_P(Screens, LowerThirdTest, testing::Values(SIZE{1024, 768}, SIZE{800, 600}, SIZE{1280, 1024}));

// ---- Editors' places across screens.

TEST_F(WindowLayoutTest, AnEditorMovedInForASmallerScreenComesBackOnTheLarger)
{
    screen(1024, 768);
    std::vector<cEditFrame*> editors = openFiles(1);
    const RECT users{300, 200, 1000, 700};
    ::MoveWindow(editors[0]->GetHandle(), users.left, users.top, users.right - users.left,
                 users.bottom - users.top, TRUE);
    pump();
    const std::string name = editors[0]->editor()->fileName();
    const auto closeAndReopen = [&](SIZE size) {
        ASSERT_TRUE(opened_.back()->CanClose());
        opened_.back()->Destroy();
        delete opened_.back();
        opened_.pop_back();
        screen(size.cx, size.cy);
        window_->openFile(name.c_str(), 1);
        pump();
        opened_.push_back(cEditFrame::findByFileName(name.c_str()));
        ASSERT_NE(opened_.back(), nullptr);
    };
    closeAndReopen(SIZE{800, 600});
    RECT area{};
    GetClientRect(window_->GetHandle(), &area);
    const RECT small = placeInParent(opened_.back()->GetHandle());
    EXPECT_TRUE(small.right <= area.right && small.bottom <= area.bottom) << describe(small);
    closeAndReopen(SIZE{1024, 768});
    const RECT back = placeInParent(opened_.back()->GetHandle());
    EXPECT_TRUE(EqualRect(&back, &users)) << "at " << describe(back) << ", the user's " << describe(users);
    // A place the user gives on the smaller screen is kept.
    closeAndReopen(SIZE{800, 600});
    const RECT moved{20, 30, 500, 400};
    ::MoveWindow(opened_.back()->GetHandle(), moved.left, moved.top, moved.right - moved.left,
                 moved.bottom - moved.top, TRUE);
    pump();
    closeAndReopen(SIZE{1024, 768});
    const RECT kept = placeInParent(opened_.back()->GetHandle());
    EXPECT_TRUE(EqualRect(&kept, &moved)) << "at " << describe(kept) << ", the user's " << describe(moved);
}

// ---- A file opened while debugging stays reachable.

TEST_F(WindowLayoutTest, AFileOpenedWhileDebuggingShowsItsCaptionAtTheNextStop)
{
    screen(1024, 768);
    openDebugEditor();
    openEveryDebugWindow();
    stopAt(30);
    std::vector<cEditFrame*> editors = openFiles(1);
    stopAt(40);
    EXPECT_TRUE(captionsSeen(editors, true));
    EXPECT_TRUE(allSeen());
}

TEST_F(WindowLayoutTest, AtTheSmallestScreenCascadeAndTileLeaveEveryEditorsCaptionSeen)
{
    screen(800, 600);
    openDebugEditor();
    openEveryDebugWindow();
    stopAt(30);
    std::vector<cEditFrame*> editors = openFiles(3);
    editors.push_back(frame);
    for (unsigned how : {kCascade, kTileVertically, kTileHorizontally}) {
        SCOPED_TRACE(how);
        command(how);
        EXPECT_TRUE(captionsSeen(editors));
        // At the stop the stopped line's editor comes above the others.
        stopAt(40);
        frame = cEditFrame::findByFileName(path.c_str());
        view = frame->editor();
        EXPECT_TRUE(captionsSeen(editors, true));
        EXPECT_TRUE(lineSeen());
    }
}

// ---- The maximised state is MDI's own.

class MaximisedStateTest : public WindowLayoutTest {
protected:
    // Whether the menu bar's buttons belong to the window MDI keeps
    // maximised: it is the active child, on top of the editors, and the bar
    // is longer by its system menu and three buttons; with none maximised
    // the bar has its own items alone.
    testing::AssertionResult menuBarBelongsToTheMaximised(int barAlone) const
    {
        HWND client = window_->GetHandle();
        HWND active = reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
        std::vector<HWND> zoomed;
        for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child) && IsZoomed(child))
                zoomed.push_back(child);
        const int items = menuBarItems();
        if (zoomed.empty())
            return items == barAlone ? testing::AssertionSuccess()
                                     : testing::AssertionFailure() << "no window maximised, the bar has " << items
                                                                   << " items, not " << barAlone;
        if (zoomed.size() > 1)
            return testing::AssertionFailure() << zoomed.size() << " windows maximised";
        if (zoomed.front() != active)
            return testing::AssertionFailure() << describeWindow(zoomed.front()) << " is maximised under the active "
                                               << describeWindow(active);
        if (items != barAlone + 4)
            return testing::AssertionFailure() << "a window maximised, the bar has " << items << " items";
        return testing::AssertionSuccess();
    }
    void clickInto(cFrame* debug)
    {
        ::SendMessageA(window_->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(debug->GetHandle()), 0);
        pump();
    }
};

TEST_F(MaximisedStateTest, AnEditorChosenFromTheWindowMenuIsNotLeftOverAMaximisedOne)
{
    screen(1024, 768);
    const int barAlone = menuBarItems();
    openDebugEditor();
    std::vector<cEditFrame*> editors = openFiles(1);
    watchAndOutput("hello 0\r\n");
    ::SendMessageA(frame->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    stopAt(30);
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
    clickInto(window_->debugFrame(kStdioWindow));
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
    ::SendMessageA(window_->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(editors[0]->GetHandle()), 0);
    pump();
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
    EXPECT_TRUE(captionsSeen(editors));
    // Ctrl+F6 from a debug window gives the same.
    clickInto(window_->debugFrame(kWatchWindow));
    ::SendMessageA(window_->debugFrame(kWatchWindow)->GetHandle(), WM_SYSCOMMAND, SC_NEXTWINDOW, 0);
    pump();
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
}

TEST_F(MaximisedStateTest, ClosingTheMaximisedEditorLeavesTheMenuBarAsBefore)
{
    screen(1024, 768);
    const int barAlone = menuBarItems();
    openDebugEditor();
    std::vector<cEditFrame*> editors = openFiles(1);
    watchAndOutput("hello 0\r\n");
    stopAt(30);
    ::SendMessageA(editors[0]->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    clickInto(window_->debugFrame(kStdioWindow));
    // The menu bar's close button.
    ::SendMessageA(editors[0]->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    pump();
    opened_.clear();
    EXPECT_EQ(menuBarItems(), barAlone);
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
    std::vector<cEditFrame*> later = openFiles(1);
    EXPECT_FALSE(later[0]->IsZoomed()) << "a file opened after it came up maximised";
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
}

TEST_F(MaximisedStateTest, ADebugWindowTheUserMaximisedShowsItsRowsAtTheNextStop)
{
    screen(1024, 768);
    const int barAlone = menuBarItems();
    openDebugEditor();
    watchAndOutput("hello 0\r\nhello 1\r\n");
    stopAt(30);
    ::SendMessageA(window_->debugFrame(kStdioWindow)->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    command(kWatchesCommand);
    stopAt(40);
    EXPECT_TRUE(allSeen());
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
}

// While a debug window is shown, an editor's maximise fills the part the
// debug windows leave, its caption kept; with none shown, it is MDI's.
TEST_F(MaximisedStateTest, MaximiseBesideTheDebugWindowsFillsTheirPartAndIsMdisWithoutThem)
{
    screen(1024, 768);
    const int barAlone = menuBarItems();
    std::vector<cEditFrame*> editors = openFiles(2);
    ::SendMessageA(editors[0]->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    EXPECT_TRUE(editors[0]->IsZoomed());
    EXPECT_EQ(menuBarItems(), barAlone + 4);
    // Debugging starts: the maximised editor takes the part left at the stop.
    openDebugEditor();
    ::SendMessageA(frame->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    watchAndOutput("hello 0\r\n");
    stopAt(30);
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
    EXPECT_FALSE(frame->IsZoomed());
    EXPECT_TRUE(captionsSeen({frame}));
    EXPECT_TRUE(allSeen());
    const RECT filled = placeInParent(frame->GetHandle());
    for (DebugWindow which : {kWatchWindow, kStdioWindow})
        EXPECT_FALSE(overlap(filled, placeInParent(window_->debugFrame(which)->GetHandle())));
    ::SendMessageA(editors[1]->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    EXPECT_FALSE(editors[1]->IsZoomed());
    const RECT second = placeInParent(editors[1]->GetHandle());
    EXPECT_TRUE(EqualRect(&second, &filled)) << describe(second) << " not " << describe(filled);
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
}

} // namespace
