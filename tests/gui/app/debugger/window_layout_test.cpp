// The layout of the main window's children as the user sees it: Tile and
// Cascade with many editors beside every debug window, the icons of
// minimised editors, the lower third shared, editors' places across
// screens, a file opened while debugging, and the maximised state, judged
// by the windows' rectangles, their stacking and the menu bar's items.
#include "compcore/diag/cc_er.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/window_layout.h"
#include "gui/app/targetprep/compile_outcome.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/gui/app/debugger/window_layout_checks.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <set>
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
    // Every editor shows the start of its caption (the icon and the first
    // letters of the title): no window above lies over it.
    // With `debugWindowsOnly`, every editor's caption shows a stretch wide
    // enough to grab that no debug window covers and that lies inside the
    // client: other editors may lie over it as the user left them.
    testing::AssertionResult captionsSeen(const std::vector<cEditFrame*>& editors, bool debugWindowsOnly = false) const
    {
        for (cEditFrame* editor : editors) {
            RECT strip = captionStrip(editor->GetHandle());
            if (debugWindowsOnly) {
                const LONG middle = (strip.top + strip.bottom) / 2;
                LONG run = 0;
                LONG longest = 0;
                for (LONG x = strip.left; x < strip.right; x += 4) {
                    run = clearOfDebugWindows(RECT{x, middle, x + 1, middle + 1}) ? run + 4 : 0;
                    longest = std::max(longest, run);
                }
                if (longest < 32)
                    return testing::AssertionFailure() << "the caption of " << describeWindow(editor->GetHandle())
                                                       << " shows " << longest << " pixels to grab";
                continue;
            }
            strip.bottom = strip.top + std::max<LONG>(4, (strip.bottom - strip.top) / 3);
            strip.right = std::min(strip.right, strip.left + 48);
            if (testing::AssertionResult seen = seenAt(editor->GetHandle(), strip); !seen)
                return seen << " (the caption of " << describeWindow(editor->GetHandle()) << ")";
        }
        return testing::AssertionSuccess();
    }
    bool anyDebugWindowShown() const
    {
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which));
                debug && debug->GetHandle() && debug->IsWindowVisible() && !debug->IsIconic())
                return true;
        return false;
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

// A cascade in a part narrower than the windows' room for steps across (the
// strip beside the register window at 800x600): windows no wider than the
// part stay inside it, each caption below the one under it.
TEST(CascadePlaces, WindowsNoWiderThanThePartStayInsideItWithEveryCaptionBelowTheLast)
{
    constexpr int kCaption = 23;
    for (const LONG width : {240L, 300L, 600L})
        for (const LONG leastWidth : {116L, 240L})
            for (const std::size_t count : {2u, 6u, 12u}) {
                SCOPED_TRACE(std::to_string(width) + " wide, least " + std::to_string(leastWidth) + ", " +
                             std::to_string(count) + " windows");
                const RECT area{555, 0, 555 + width, 500};
                const std::vector<RECT> places =
                    arrangedPlaces(Arrangement::kCascade, area, count, kCaption, SIZE{leastWidth, 90});
                ASSERT_EQ(places.size(), count);
                for (std::size_t index = 0; index < count; ++index) {
                    EXPECT_GE(places[index].left, area.left);
                    EXPECT_LE(places[index].right, area.right);
                    EXPECT_GE(places[index].right - places[index].left, leastWidth);
                    if (index > 0) {
                        EXPECT_GE(places[index].top - places[index - 1].top, kCaption / 3);
                    }
                }
            }
}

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

// Ten editors beside every debug window: after Tile and Cascade and at the
// stops after them every editor's caption can be grabbed and the stop is
// seen. With VIREON_LAYOUT_PICTURES naming a folder, a picture of the main
// window after each arrangement goes there.
class TenEditorsTest : public WindowLayoutTest, public testing::WithParamInterface<SIZE> {};

TEST_P(TenEditorsTest, TileAndCascadeBesideEveryDebugWindowKeepCaptionsAndStopSeen)
{
    const SIZE size = GetParam();
    screen(size.cx, size.cy);
    openDebugEditor();
    openEveryDebugWindow();
    stopAt(30);
    std::vector<cEditFrame*> editors = openFiles(9);
    editors.push_back(frame);
    const struct {
        unsigned command;
        const char* name;
    } arrangements[] = {{kTileVertically, "tile"}, {kCascade, "cascade"}};
    for (const auto& arrangement : arrangements) {
        SCOPED_TRACE(arrangement.name);
        command(arrangement.command);
        EXPECT_TRUE(captionsSeen(editors, true));
        stopAt(40);
        frame = cEditFrame::findByFileName(path.c_str());
        view = frame->editor();
        EXPECT_TRUE(captionsSeen(editors, true));
        EXPECT_TRUE(allSeen());
        if (const char* pictures = std::getenv("VIREON_LAYOUT_PICTURES"); pictures && *pictures)
            WindowCapture(frame_->GetHandle(), true)
                .save(std::string(pictures) + "\\" + std::to_string(size.cx) + "x" + std::to_string(size.cy) + "-" +
                      arrangement.name + ".bmp");
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TenEditorsTest, testing::Values(SIZE{800, 600}, SIZE{1024, 768}, SIZE{1280, 1024}));

// ---- The maximised state is MDI's own.

class MaximisedStateTest : public WindowLayoutTest {
protected:
    // Maximised as MDI maximises: the window's client area covers the MDI
    // client's. An editor filling the part beside the debug windows looks
    // maximised (its caption's Restore) without that.
    bool mdiMaximised(HWND child) const
    {
        const RECT inner = screenClientRect(child);
        const RECT client = screenClientRect(window_->GetHandle());
        return IsZoomed(child) && inner.left <= client.left && inner.top <= client.top &&
               inner.right >= client.right && inner.bottom >= client.bottom;
    }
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
            if (IsWindowVisible(child) && mdiMaximised(child))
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

// Every editor closed while one of them is maximised (no debug window
// shown, so MDI's own maximise), by the close button or as the program
// closes its windows, in either order: the bar ends with its own items.
TEST_F(MaximisedStateTest, ClosingEveryEditorWhileOneIsMaximisedLeavesTheMenuBarAsBefore)
{
    screen(1024, 768);
    const int barAlone = menuBarItems();
    for (const bool byButton : {false, true})
        for (const int maximised : {0, 1}) {
            SCOPED_TRACE(std::string(byButton ? "close button" : "closed by the program") + ", editor " +
                         std::to_string(maximised) + " maximised");
            openDebugEditor();
            std::vector<cEditFrame*> editors = openFiles(1);
            editors.insert(editors.begin(), frame);
            ::SendMessageA(editors[static_cast<size_t>(maximised)]->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            pump();
            EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
            for (cEditFrame* editor : editors) {
                if (byButton) {
                    ::SendMessageA(editor->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
                } else {
                    editor->Destroy();
                    delete editor;
                }
                pump();
            }
            opened_.clear();
            frame = nullptr;
            EXPECT_EQ(menuBarItems(), barAlone);
        }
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
    // The window MDI keeps maximised (the one the user went on to) stays so,
    // its rows seen.
    const bool watchMaximised = window_->debugFrame(kWatchWindow)->IsZoomed();
    ASSERT_TRUE(watchMaximised || window_->debugFrame(kStdioWindow)->IsZoomed());
    stopAt(40);
    EXPECT_TRUE(watchMaximised ? window_->debugFrame(kWatchWindow)->IsZoomed()
                               : window_->debugFrame(kStdioWindow)->IsZoomed());
    EXPECT_TRUE(watchMaximised ? watchesSeen() : outputSeen());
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
    // Filling the part it shows Restore, as a maximised window does.
    EXPECT_TRUE(frame->IsZoomed());
    EXPECT_FALSE(mdiMaximised(frame->GetHandle()));
    EXPECT_TRUE(captionsSeen({frame}));
    EXPECT_TRUE(allSeen());
    const RECT filled = placeInParent(frame->GetHandle());
    for (DebugWindow which : {kWatchWindow, kStdioWindow})
        EXPECT_FALSE(overlap(filled, placeInParent(window_->debugFrame(which)->GetHandle())));
    ::SendMessageA(editors[1]->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    EXPECT_TRUE(editors[1]->IsZoomed());
    EXPECT_FALSE(mdiMaximised(editors[1]->GetHandle()));
    EXPECT_FALSE(frame->IsZoomed()) << "the editor no longer active still shows Restore";
    const RECT second = placeInParent(editors[1]->GetHandle());
    EXPECT_TRUE(EqualRect(&second, &filled)) << describe(second) << " not " << describe(filled);
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
}

// ---- What users do beside the debug windows: a window moved over others,
// the main window made smaller, files opened while stopped, a maximise
// undone, a stop inside a statement, the Window menu's check marks.

// A debug window's rectangle in the client.
RECT debugPlace(cMainWindow& window, DebugWindow which)
{
    return placeInParent(window.debugFrame(which)->GetHandle());
}

struct MovedOver {
    SIZE screen;
    DebugWindow moved;    // the watch or the stdio window
    DebugWindow under;    // the window it is moved over
};

class MovedOverTest : public WindowLayoutTest, public testing::WithParamInterface<MovedOver> {};

// The user moves the watch (or stdio) window up beside the registers, over
// the upper windows: at every stop its rows stay seen.
TEST_P(MovedOverTest, TheWatchesAndTheOutputStaySeenOverTheUpperWindows)
{
    const MovedOver& c = GetParam();
    screen(c.screen.cx, c.screen.cy);
    openDebugEditor();
    openEveryDebugWindow();
    stopAt(30);
    RECT area{};
    GetClientRect(window_->GetHandle(), &area);
    const RECT moved = debugPlace(*window_, c.moved);
    const RECT target = debugPlace(*window_, c.under);
    const LONG width = moved.right - moved.left;
    const LONG height = moved.bottom - moved.top;
    const LONG left = std::max(area.left, std::min(target.left + 10, area.right - width));
    const LONG top = std::max(area.top, std::min(target.top + 10, area.bottom - height));
    ::MoveWindow(window_->debugFrame(c.moved)->GetHandle(), left, top, width, height, TRUE);
    pump();
    for (int line : {40, 41}) {
        SCOPED_TRACE("stop at line " + std::to_string(line));
        stopAt(line);
        EXPECT_TRUE(c.moved == kWatchWindow ? watchesSeen() : outputSeen());
        EXPECT_TRUE(lineSeen());
    }
}

INSTANTIATE_TEST_SUITE_P(Places, MovedOverTest,
                         testing::Values(MovedOver{{1024, 768}, kWatchWindow, kRegisterWindow},
                                         MovedOver{{1024, 768}, kWatchWindow, kAssemblyWindow},
                                         MovedOver{{800, 600}, kWatchWindow, kStackWindow},
                                         MovedOver{{1280, 1024}, kStdioWindow, kDumpWindow},
                                         MovedOver{{800, 600}, kStdioWindow, kRegisterWindow}));

// The Window menu's items of the debug windows carry a check mark exactly
// while their window is open; the register, stack and disassembly items
// close an open window.
TEST_F(WindowLayoutTest, TheWindowMenuChecksEveryDebugWindowThatIsOpen)
{
    screen(1024, 768);
    openDebugEditor();
    stopAt(30);
    const auto state = [&](unsigned id) {
        HMENU bar = GetMenu(frame_->GetHandle());
        for (int index = 0; index < GetMenuItemCount(bar); ++index)
            if (HMENU popup = GetSubMenu(bar, index); popup && GetMenuState(popup, id, MF_BYCOMMAND) != UINT(-1)) {
                ::SendMessageA(frame_->GetHandle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), index);
                return GetMenuState(popup, id, MF_BYCOMMAND);
            }
        return UINT(-1);
    };
    const struct {
        unsigned id;
        DebugWindow which;
    } items[] = {{103, kMessageWindow}, {104, kWatchWindow},    {105, kStdioWindow},
                 {106, kAssemblyWindow}, {107, kRegisterWindow}, {108, kStackWindow}};
    for (const auto& item : items) {
        SCOPED_TRACE("command " + std::to_string(item.id));
        ASSERT_NE(state(item.id), UINT(-1));
        EXPECT_FALSE(state(item.id) & MF_CHECKED);
        command(item.id);
        ASSERT_TRUE(window_->debugFrame(item.which) && window_->debugFrame(item.which)->GetHandle());
        EXPECT_TRUE(state(item.id) & MF_CHECKED);
        ::SendMessageA(window_->debugFrame(item.which)->GetHandle(), WM_CLOSE, 0, 0);
        pump();
        EXPECT_FALSE(state(item.id) & MF_CHECKED);
    }
}

// An instruction step with the disassembly open stops inside a statement:
// the statement is marked, and the debug windows come above the editor the
// user brought forward, as at a statement's start.
TEST_F(WindowLayoutTest, AStopInsideAStatementMarksItAndKeepsTheDebugWindowsSeen)
{
    screen(1024, 768);
    openDebugEditor();
    // The statements again, four bytes each.
    for (std::uint16_t line = 3; line <= 80; ++line)
        addStatementSpan(QnString(path.c_str()), line, 5, makeAddr24(0, static_cast<std::uint16_t>(0x6000 + 4 * line)));
    openEveryDebugWindow();
    stopAt(30);
    cEditFrame* other = openFiles(1).front();
    ::MoveWindow(other->GetHandle(), 0, 0, 1000, 700, TRUE);
    ::SendMessageA(window_->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other->GetHandle()), 0);
    pump();
    gTargetRegisters.pc = makeAddr24(0, 0x6000 + 4 * 40 + 2);
    onTargetStopped(0);
    pump();
    EXPECT_EQ(positionLine(window_->executionPos), 39);
    bool marked = false;
    for (const ColouredStretch& stretch : colouredStretches(*view))
        marked |= positionLine(stretch.start) == 39 && stretch.background == gExecutionBg.colour;
    EXPECT_TRUE(marked) << "no mark on line 40";
    EXPECT_TRUE(allSeen());
}

struct Shrunk {
    SIZE from;
    SIZE to;
};

class ShrunkMainWindowTest : public WindowLayoutTest, public testing::WithParamInterface<Shrunk> {};

// The main window made smaller while stopped (its border dragged, or
// un-maximised): every debug window comes inside, the lower third's rows
// seen; made larger again, each is where it was.
TEST_P(ShrunkMainWindowTest, EveryDebugWindowComesInsideAndBackWhenItGrowsAgain)
{
    const Shrunk& c = GetParam();
    screen(c.from.cx, c.from.cy);
    openDebugEditor();
    openEveryDebugWindow();
    command(kMessagesCommand);
    stopAt(30);
    RECT before[kDebugWindowCount]{};
    for (int which = 0; which < kDebugWindowCount; ++which)
        before[which] = debugPlace(*window_, static_cast<DebugWindow>(which));
    const auto everyWindowInside = [&]() {
        RECT area{};
        GetClientRect(window_->GetHandle(), &area);
        for (int which = 0; which < kDebugWindowCount; ++which) {
            const RECT place = debugPlace(*window_, static_cast<DebugWindow>(which));
            EXPECT_TRUE(inside(place, area)) << "window " << which << " at " << describe(place) << " outside "
                                             << describe(area);
        }
    };
    screen(c.to.cx, c.to.cy);
    everyWindowInside();
    stopAt(40);
    everyWindowInside();
    EXPECT_TRUE(allSeen());
    screen(c.from.cx, c.from.cy);
    for (int which = 0; which < kDebugWindowCount; ++which) {
        const RECT place = debugPlace(*window_, static_cast<DebugWindow>(which));
        EXPECT_TRUE(EqualRect(&place, &before[which]))
            << "window " << which << " at " << describe(place) << ", before " << describe(before[which]);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ShrunkMainWindowTest,
                         testing::Values(Shrunk{{1024, 768}, {800, 600}}, Shrunk{{1920, 1080}, {1024, 700}},
                                         Shrunk{{1280, 1024}, {900, 650}}));

// Files opened while stopped lie apart, each caption seen beside the debug
// windows; without debug windows the eleventh editor does not lie over the
// first.
TEST_F(WindowLayoutTest, FilesOpenedWhileStoppedOrEditingLieApartWithEveryCaptionSeen)
{
    screen(800, 600);
    std::vector<cEditFrame*> editing = openFiles(11);
    EXPECT_TRUE(captionsSeen(editing));
    closeEditors();
    screen(1024, 768);
    openDebugEditor();
    openEveryDebugWindow();
    stopAt(30);
    std::vector<cEditFrame*> editors = openFiles(3);
    EXPECT_TRUE(captionsSeen(editors));
    stopAt(40);
    EXPECT_TRUE(captionsSeen(editors, true));
    // None of them lies over another's caption.
    for (cEditFrame* editor : editors) {
        RECT strip = captionStrip(editor->GetHandle());
        strip.right = std::min(strip.right, strip.left + 48);
        for (HWND above = GetWindow(editor->GetHandle(), GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
            for (cEditFrame* other : editors)
                if (other->GetHandle() == above) {
                    EXPECT_FALSE(overlap(placeInParent(above), strip))
                        << describeWindow(above) << " over the caption of " << describeWindow(editor->GetHandle());
                }
    }
    std::set<std::pair<LONG, LONG>> corners;
    for (cEditFrame* editor : editors) {
        const RECT place = placeInParent(editor->GetHandle());
        EXPECT_TRUE(corners.insert({place.left, place.top}).second) << "two editors at " << describe(place);
    }
}

// A maximise beside the debug windows (filling the part they leave) is
// undone by each path a user takes back, to the place before; after Leave
// Debugging the editor is MDI's maximised one.
TEST_F(MaximisedStateTest, AMaximiseBesideTheDebugWindowsIsUndoneByEveryPathBack)
{
    screen(1024, 768);
    const int barAlone = menuBarItems();
    openDebugEditor();
    watchAndOutput("hello 0\r\n");
    stopAt(30);
    const RECT users{20, 10, 420, 300};
    const struct {
        const char* name;
        WPARAM restore;   // 0: a second double-click on the caption
    } paths[] = {{"double-click", 0}, {"system menu's Restore", SC_RESTORE}, {"Maximise again", SC_MAXIMIZE}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        ::MoveWindow(frame->GetHandle(), users.left, users.top, users.right - users.left, users.bottom - users.top,
                     TRUE);
        pump();
        ::SendMessageA(frame->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        pump();
        const RECT filled = placeInParent(frame->GetHandle());
        EXPECT_FALSE(EqualRect(&filled, &users)) << "not filled";
        if (path.restore) {
            ::SendMessageA(frame->GetHandle(), WM_SYSCOMMAND, path.restore, 0);
        } else {
            const RECT strip = captionStrip(frame->GetHandle());
            POINT middle{(strip.left + strip.right) / 2, (strip.top + strip.bottom) / 2};
            MapWindowPoints(window_->GetHandle(), nullptr, &middle, 1);
            ::SendMessageA(frame->GetHandle(), WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(middle.x, middle.y));
        }
        pump();
        const RECT back = placeInParent(frame->GetHandle());
        EXPECT_TRUE(EqualRect(&back, &users)) << "at " << describe(back) << ", not " << describe(users);
        EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
    }
    ::SendMessageA(frame->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    window_->setDebugMode(0);
    pump();
    EXPECT_TRUE(frame->IsZoomed()) << "not maximised after Leave Debugging";
    EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone));
    ::SendMessageA(frame->GetHandle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    pump();
    const RECT back = placeInParent(frame->GetHandle());
    EXPECT_TRUE(EqualRect(&back, &users)) << "at " << describe(back) << ", not " << describe(users);
}

// The debug windows' places across screens: the places the layout gave them
// are not kept as the user's, so another screen gives them its own; no
// debug window lies over another, the lower third's at its bottom.
class AnotherScreenTest : public WindowLayoutTest, public testing::WithParamInterface<Shrunk> {};

TEST_P(AnotherScreenTest, TheDebugWindowsTakeTheNewScreensPlaces)
{
    const Shrunk& c = GetParam();
    const auto session = [&](SIZE size) {
        screen(size.cx, size.cy);
        openEveryDebugWindow();
        command(kMessagesCommand);
        stopAt(30);
    };
    const auto endSession = [&]() {
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        pump();
    };
    openDebugEditor();
    session(c.from);
    endSession();
    session(c.to);
    RECT area{};
    GetClientRect(window_->GetHandle(), &area);
    for (int a = 0; a < kDebugWindowCount; ++a) {
        const RECT first = debugPlace(*window_, static_cast<DebugWindow>(a));
        EXPECT_TRUE(inside(first, area)) << "window " << a << " at " << describe(first);
        for (int b = a + 1; b < kDebugWindowCount; ++b)
            EXPECT_FALSE(overlap(first, debugPlace(*window_, static_cast<DebugWindow>(b))))
                << "window " << a << " at " << describe(first) << " over window " << b << " at "
                << describe(debugPlace(*window_, static_cast<DebugWindow>(b)));
    }
    const LONG lowerTop = lowerThirdPlace(LowerThird::kWhole, area).top;
    for (DebugWindow which : {kWatchWindow, kStdioWindow, kMessageWindow})
        EXPECT_EQ(debugPlace(*window_, which).top, lowerTop) << "window " << which;
    EXPECT_TRUE(allSeen());
}

INSTANTIATE_TEST_SUITE_P(Screens, AnotherScreenTest,
                         testing::Values(Shrunk{{800, 600}, {1600, 900}}, Shrunk{{1024, 768}, {800, 600}},
                                         Shrunk{{1920, 1080}, {1024, 768}}));

// Leaving debug mode hands the program's window its own place again: a
// place kept on a larger screen comes back inside the main window (and
// stays the user's for that screen).
TEST_F(WindowLayoutTest, LeavingDebuggingBringsTheEditorsOwnPlaceInside)
{
    screen(1920, 1080);
    window_->openFile(path.c_str(), 1);
    pump();
    frame = cEditFrame::findByFileName(path.c_str());
    ASSERT_NE(frame, nullptr);
    const RECT users{1300, 650, 1860, 1030};
    ::MoveWindow(frame->GetHandle(), users.left, users.top, users.right - users.left, users.bottom - users.top, TRUE);
    pump();
    ASSERT_TRUE(frame->CanClose());
    frame->Destroy();
    delete frame;
    frame = nullptr;
    gDebugEditor = nullptr;
    screen(1024, 700);
    window_->openFile(path.c_str(), 1);
    pump();
    frame = cEditFrame::findByFileName(path.c_str());
    ASSERT_NE(frame, nullptr);
    gDebugEditor = frame;
    view = frame->editor();
    window_->setDebugMode(1);
    watchAndOutput("hello 0\r\n");
    stopAt(30);
    window_->setDebugMode(0);
    pump();
    RECT area{};
    GetClientRect(window_->GetHandle(), &area);
    const RECT place = placeInParent(frame->GetHandle());
    RECT common{};
    EXPECT_TRUE(IntersectRect(&common, &place, &area) && captionStrip(frame->GetHandle()).top >= area.top &&
                inside(captionStrip(frame->GetHandle()), area))
        << describe(place) << " outside " << describe(area);
    // Given back on the larger screen.
    ASSERT_TRUE(frame->CanClose());
    frame->Destroy();
    delete frame;
    frame = nullptr;
    screen(1920, 1080);
    window_->openFile(path.c_str(), 1);
    pump();
    frame = cEditFrame::findByFileName(path.c_str());
    ASSERT_NE(frame, nullptr);
    const RECT back = placeInParent(frame->GetHandle());
    EXPECT_TRUE(EqualRect(&back, &users)) << describe(back);
}

// ---- Generated layouts: a screen, a number of editors (some minimised), a
// set of debug windows and a run of placing events in an order drawn from a
// seed, each step checked against the layout's rules.

constexpr SIZE kLayoutScreens[] = {{800, 600}, {1024, 768}, {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080}};
constexpr int kEditorCounts[] = {1, 2, 3, 6, 10, 12};
constexpr int kMinimisedCounts[] = {0, 1, 3};
constexpr DebugWindow kLayoutWindows[] = {kRegisterWindow, kStackWindow, kAssemblyWindow, kDumpWindow,
                                          kWatchWindow,    kStdioWindow, kMessageWindow};
constexpr int kWindowKinds = 7;
constexpr int kSeeds = 3;
constexpr int kEventsPerCase = 10;

// The dimensions of a case: screen, editors, minimised, one per debug
// window (shown or not), seed.
enum LayoutDimension { kLayoutScreen, kLayoutEditors, kLayoutMinimised, kLayoutFirstWindow,
                       kLayoutSeed = kLayoutFirstWindow + kWindowKinds, kLayoutDimensions };
constexpr int kLevels[kLayoutDimensions] = {6, 6, 3, 2, 2, 2, 2, 2, 2, 2, kSeeds};
using LayoutCase = std::array<int, kLayoutDimensions>;

std::string layoutCaseName(const LayoutCase& c)
{
    std::string name = std::to_string(kLayoutScreens[c[kLayoutScreen]].cx) + "x" +
                       std::to_string(kLayoutScreens[c[kLayoutScreen]].cy) + " editors " +
                       std::to_string(kEditorCounts[c[kLayoutEditors]]) + " minimised " +
                       std::to_string(kMinimisedCounts[c[kLayoutMinimised]]) + " windows";
    for (int kind = 0; kind < kWindowKinds; ++kind)
        name += c[kLayoutFirstWindow + kind] ? "1" : "0";
    return name + " seed " + std::to_string(c[kLayoutSeed]);
}

// A small generator of its own, so that a case is the same on every run.
class CaseRandom {
public:
    explicit CaseRandom(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    int below(int bound)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(bound));
    }

private:
    std::uint32_t state_;
};

// The whole: every screen, count of editors and of minimised ones and every
// set of debug windows, each with a seed of its own.
std::vector<LayoutCase> wholeLayouts()
{
    std::vector<LayoutCase> all;
    for (int screen = 0; screen < kLevels[kLayoutScreen]; ++screen)
        for (int editors = 0; editors < kLevels[kLayoutEditors]; ++editors)
            for (int minimised = 0; minimised < kLevels[kLayoutMinimised]; ++minimised)
                for (int set = 0; set < 1 << kWindowKinds; ++set) {
                    LayoutCase c{};
                    c[kLayoutScreen] = screen;
                    c[kLayoutEditors] = editors;
                    c[kLayoutMinimised] = minimised;
                    for (int kind = 0; kind < kWindowKinds; ++kind)
                        c[kLayoutFirstWindow + kind] = (set >> kind) & 1;
                    c[kLayoutSeed] = static_cast<int>(all.size() % kSeeds);
                    all.push_back(c);
                }
    return all;
}

// Cases that hold every pair of levels of every two dimensions: each new case
// the one of a set of drawn candidates that holds the most pairs not yet held.
std::vector<LayoutCase> pairwiseLayouts()
{
    std::set<std::array<int, 4>> missing;
    for (int a = 0; a < kLayoutDimensions; ++a)
        for (int b = a + 1; b < kLayoutDimensions; ++b)
            for (int la = 0; la < kLevels[a]; ++la)
                for (int lb = 0; lb < kLevels[b]; ++lb)
                    missing.insert({a, la, b, lb});
    const auto held = [&](const LayoutCase& c) {
        int count = 0;
        for (int a = 0; a < kLayoutDimensions; ++a)
            for (int b = a + 1; b < kLayoutDimensions; ++b)
                count += static_cast<int>(missing.count({a, c[a], b, c[b]}));
        return count;
    };
    CaseRandom random(7);
    std::vector<LayoutCase> spread;
    while (!missing.empty()) {
        // A candidate starts from a pair still missing, the rest drawn.
        const std::array<int, 4> first = *missing.begin();
        LayoutCase best{};
        int bestHeld = -1;
        for (int candidate = 0; candidate < 60; ++candidate) {
            LayoutCase c{};
            for (int d = 0; d < kLayoutDimensions; ++d)
                c[d] = random.below(kLevels[d]);
            c[first[0]] = first[1];
            c[first[2]] = first[3];
            if (const int count = held(c); count > bestHeld) {
                best = c;
                bestHeld = count;
            }
        }
        for (int a = 0; a < kLayoutDimensions; ++a)
            for (int b = a + 1; b < kLayoutDimensions; ++b)
                missing.erase({a, best[a], b, best[b]});
        spread.push_back(best);
    }
    return spread;
}

class GeneratedLayoutTest : public MaximisedStateTest {
protected:
    enum Event { kStop, kCascadeEvent, kTileHEvent, kTileVEvent, kIconsEvent, kMaximise, kRestore, kMinimise,
                 kOpenFile, kOpenWindow, kCloseEditor, kCloseWindow, kNewScreen, kMoveWindow, kResizeMain,
                 kUndoMaximise, kCompileErrors, kLeaveDebugging, kInstructionStep, kCloseAny, kWindowState,
                 kEventKinds };

    static int failures()
    {
        return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }
    // A case from a main window without debug windows or editors.
    void freshCase()
    {
        closeEditors();
        // A second view of the program's file goes too: a case starts from
        // the same main window whichever case ran before it.
        std::vector<cEditFrame*> left;
        for (cEditFrame* open = gEditFrames.head; open; open = open->nextEditor())
            left.push_back(open);
        for (cEditFrame* editor : left) {
            editor->Destroy();
            delete editor;
        }
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        pump();
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
        wanted_.clear();
        openedWhileDebugging_.clear();
        outputs_ = 0;
        clearErrorList();
        debugging_ = true;
    }

public:
    // Runs the case; false when a step broke a rule (the rest of its steps
    // are left out).
    bool runCase(const LayoutCase& c)
    {
        SCOPED_TRACE(layoutCaseName(c));
        freshCase();
        const int before = failures();
        CaseRandom random(static_cast<std::uint32_t>(c[kLayoutSeed]) * 7919u + 17u);
        screenIndex_ = c[kLayoutScreen];
        screen(kLayoutScreens[screenIndex_].cx, kLayoutScreens[screenIndex_].cy);
        barAlone_ = menuBarItems();
        openDebugEditor();
        // The statements again further up, four bytes each: an instruction
        // step stops inside them.
        if (!insideSpans_) {
            for (std::uint16_t line = 3; line <= 80; ++line)
                addStatementSpan(QnString(path.c_str()), line, 5,
                                 makeAddr24(0, static_cast<std::uint16_t>(kInsideBase + 4 * line)));
            insideSpans_ = true;
        }
        openFiles(kEditorCounts[c[kLayoutEditors]] - 1);
        const int minimised = std::min(kMinimisedCounts[c[kLayoutMinimised]], static_cast<int>(opened_.size()));
        for (int index = 0; index < minimised; ++index)
            ::SendMessageA(opened_[index]->GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        pump();
        for (int kind = 0; kind < kWindowKinds; ++kind)
            if (c[kLayoutFirstWindow + kind])
                wanted_.push_back(kLayoutWindows[kind]);
        for (DebugWindow which : wanted_)
            openWindow(which);
        stop(random);
        check("the first stop", kStop);
        for (int step = 0; step < kEventsPerCase && failures() == before; ++step) {
            const Event event = static_cast<Event>(random.below(kEventKinds));
            const std::string what = carryOut(event, random);
            check("step " + std::to_string(step) + ": " + what, event);
        }
        // With VIREON_LAYOUT_PICTURES naming a folder, a picture of the main
        // window as the failing step left it goes there.
        if (const char* pictures = std::getenv("VIREON_LAYOUT_PICTURES"); pictures && *pictures && failures() != before) {
            std::string name = layoutCaseName(c);
            std::replace(name.begin(), name.end(), ' ', '-');
            WindowCapture(frame_->GetHandle(), true).save(std::string(pictures) + "\\" + name + ".bmp");
        }
        freshCase();
        return failures() == before;
    }

protected:
    void openWindow(DebugWindow which)
    {
        switch (which) {
        case kWatchWindow: window_->openWatchWindow(kCreateWindow); break;
        case kStdioWindow: output(); break;
        case kMessageWindow: window_->openMessageWindow(kCreateWindow); break;
        case kRegisterWindow: window_->openRegisterWindow(kCreateWindow); break;
        case kStackWindow: window_->openStackWindow(kCreateWindow); break;
        case kAssemblyWindow: window_->openAssemblyWindow(kCreateWindow); break;
        case kDumpWindow: window_->openDumpWindow(kCreateWindow); break;
        default: break;
        }
        pump();
    }
    bool shown(DebugWindow which) const
    {
        cFrame* debug = window_->debugFrame(which);
        return debug && debug->GetHandle() && debug->IsWindowVisible() && !debug->IsIconic();
    }
    void output()
    {
        const std::string line = "output " + std::to_string(outputs_++) + "\r\n";
        if (outputs_ == 1)
            resetStdioSession();
        putStdioText(reinterpret_cast<const std::uint8_t*>(line.data()), static_cast<std::uint16_t>(line.size()));
        pump();
    }

private:
    // After Leave Debugging the program is started again: debug mode, the
    // program's editor its debug editor, the debug windows the case wants
    // opened as a new session opens them.
    void debugAgain()
    {
        if (debugging_)
            return;
        frame = cEditFrame::findByFileName(path.c_str());
        gDebugEditor = frame;
        debugging_ = true;
        for (DebugWindow which : wanted_)
            if (!shown(which))
                openWindow(which);
    }
    void stop(CaseRandom& random)
    {
        debugAgain();
        if (shown(kStdioWindow))
            output();
        stopAt(3 + random.below(78));
        frame = cEditFrame::findByFileName(path.c_str());
        view = frame ? frame->editor() : nullptr;
    }
    // The shown children of the MDI client (icons and maximised ones too)
    // but the program's own editor.
    std::vector<HWND> children() const
    {
        std::vector<HWND> found;
        for (HWND child = GetWindow(window_->GetHandle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child) && (!frame || child != frame->GetHandle()))
                found.push_back(child);
        return found;
    }
    void forget(HWND closed)
    {
        const auto gone = [&](cEditFrame* editor) { return editor->GetHandle() == closed; };
        opened_.erase(std::remove_if(opened_.begin(), opened_.end(), gone), opened_.end());
        openedWhileDebugging_.erase(
            std::remove_if(openedWhileDebugging_.begin(), openedWhileDebugging_.end(), gone),
            openedWhileDebugging_.end());
    }
    // Maximise, restore or minimise a window by one of the user's paths: a
    // double-click on its caption (or icon), its system menu (the menu
    // bar's buttons and the keyboard's Alt+- lead there too), its item in
    // the Window menu (an icon comes back), the program's own MDI message.
    // The path's name.
    std::string changeState(HWND window, WPARAM state, int path)
    {
        switch (path) {
        case 0: {
            if (!(IsZoomed(window) ? state == SC_RESTORE : IsIconic(window) ? state == SC_RESTORE
                                                                           : state == SC_MAXIMIZE))
                break;
            const RECT strip = captionStrip(window);
            POINT middle{(strip.left + strip.right) / 2, (strip.top + strip.bottom) / 2};
            if (IsIconic(window)) {
                const RECT icon = placeInParent(window);
                middle = POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
            }
            MapWindowPoints(window_->GetHandle(), nullptr, &middle, 1);
            ::SendMessageA(window, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(middle.x, middle.y));
            pump();
            return "a double-click on the caption";
        }
        case 2:
            if (state != SC_RESTORE || !IsIconic(window))
                break;
            ::SendMessageA(frame_->GetHandle(), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)), 0);
            pump();
            return "the Window menu";
        case 3:
            if (state == SC_MINIMIZE)
                break;
            ::SendMessageA(window_->GetHandle(), state == SC_MAXIMIZE ? WM_MDIMAXIMIZE : WM_MDIRESTORE,
                           reinterpret_cast<WPARAM>(window), 0);
            pump();
            return "the MDI message";
        default: break;
        }
        ::SendMessageA(window, WM_SYSCOMMAND, state, 0);
        pump();
        return "the system menu";
    }
    std::vector<cEditFrame*> editors(bool iconic) const
    {
        std::vector<cEditFrame*> found;
        for (cEditFrame* open = gEditFrames.head; open; open = open->nextEditor())
            if (open->GetHandle() && open->IsWindowVisible() && (open->IsIconic() == iconic))
                found.push_back(open);
        return found;
    }
    cEditFrame* anyOf(const std::vector<cEditFrame*>& from, CaseRandom& random) const
    {
        return from.empty() ? nullptr : from[static_cast<size_t>(random.below(static_cast<int>(from.size())))];
    }
    std::string carryOut(Event event, CaseRandom& random)
    {
        switch (event) {
        case kStop: stop(random); return "a stop";
        case kCascadeEvent: command(kCascade); return "Cascade";
        case kTileHEvent: command(kTileHorizontally); return "Tile horizontally";
        case kTileVEvent: command(kTileVertically); return "Tile vertically";
        case kIconsEvent: command(kArrangeIcons); return "Arrange Icons";
        case kMaximise:
            if (cEditFrame* editor = anyOf(editors(false), random)) {
                ::SendMessageA(editor->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
                pump();
            }
            return "maximise an editor";
        case kRestore:
            if (cEditFrame* editor = anyOf(editors(true), random)) {
                ::SendMessageA(editor->GetHandle(), WM_SYSCOMMAND, SC_RESTORE, 0);
                pump();
            }
            return "restore an icon";
        case kMinimise:
            if (cEditFrame* editor = anyOf(editors(false), random); editor && editor != frame) {
                ::SendMessageA(editor->GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
                pump();
            }
            return "minimise an editor";
        case kOpenFile:
            if (gEditFramesCount() < 12) {
                const bool debugging = anyDebugWindowShown();
                openFiles(1);
                if (debugging)
                    openedWhileDebugging_.push_back(opened_.back());
            }
            return "open a file";
        case kOpenWindow:
            for (DebugWindow which : wanted_)
                if (!shown(which)) {
                    openWindow(which);
                    return "open window " + std::to_string(which);
                }
            return "open a window (all open)";
        case kCloseEditor:
            if (!opened_.empty()) {
                cEditFrame* editor = opened_[static_cast<size_t>(random.below(static_cast<int>(opened_.size())))];
                opened_.erase(std::find(opened_.begin(), opened_.end(), editor));
                openedWhileDebugging_.erase(
                    std::remove(openedWhileDebugging_.begin(), openedWhileDebugging_.end(), editor),
                    openedWhileDebugging_.end());
                ::SendMessageA(editor->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
                pump();
            }
            return "close an editor";
        case kCloseWindow:
            if (!wanted_.empty()) {
                const DebugWindow which = wanted_[static_cast<size_t>(random.below(static_cast<int>(wanted_.size())))];
                if (shown(which)) {
                    ::SendMessageA(window_->debugFrame(which)->GetHandle(), WM_CLOSE, 0, 0);
                    pump();
                    return "close window " + std::to_string(which);
                }
            }
            return "close a window (none)";
        case kNewScreen: {
            // The session ends, the main window goes to another screen and
            // the windows open again at their kept places.
            for (DebugWindow which : wanted_)
                if (shown(which))
                    ::SendMessageA(window_->debugFrame(which)->GetHandle(), WM_CLOSE, 0, 0);
            pump();
            screenIndex_ = random.below(static_cast<int>(std::size(kLayoutScreens)));
            screen(kLayoutScreens[screenIndex_].cx, kLayoutScreens[screenIndex_].cy);
            for (DebugWindow which : wanted_)
                openWindow(which);
            stop(random);
            return "a new screen " + std::to_string(kLayoutScreens[screenIndex_].cx);
        }
        case kMoveWindow: {
            // The user drags a window (a debug window or an editor) anywhere,
            // over others and partly outside the main window, its size kept.
            std::vector<HWND> movable;
            for (HWND child = GetWindow(window_->GetHandle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                if (IsWindowVisible(child) && !IsIconic(child) && !IsZoomed(child))
                    movable.push_back(child);
            if (movable.empty())
                return "move a window (none)";
            HWND moved = movable[static_cast<size_t>(random.below(static_cast<int>(movable.size())))];
            RECT area{};
            GetClientRect(window_->GetHandle(), &area);
            const RECT place = placeInParent(moved);
            const LONG width = place.right - place.left;
            const LONG height = place.bottom - place.top;
            const LONG left = -width / 4 + random.below(static_cast<int>(std::max<LONG>(1, area.right - width / 2)));
            const LONG top = random.below(static_cast<int>(std::max<LONG>(1, area.bottom - height / 2)));
            ::MoveWindow(moved, left, top, width, height, TRUE);
            pump();
            return "move " + describeWindow(moved);
        }
        case kResizeMain: {
            // The main window's border dragged (or un-maximised): no new
            // session, the windows stay open.
            screenIndex_ = random.below(static_cast<int>(std::size(kLayoutScreens)));
            screen(kLayoutScreens[screenIndex_].cx, kLayoutScreens[screenIndex_].cy);
            stop(random);
            return "the main window made " + std::to_string(kLayoutScreens[screenIndex_].cx) + " wide";
        }
        case kCompileErrors: {
            // The Messages window comes up as a failed compile shows it,
            // its first message long enough to need more than a row.
            clearErrorList();
            setErrorFile(path.c_str(), 1);
            const int line = 3 + random.below(70);
            reportError(line, 1, "undeclared identifier 'k%d': declare it before the statement that uses it, "
                                 "or include the header that declares it", line);
            showCompileFailed(*window_);
            pump();
            if (std::find(wanted_.begin(), wanted_.end(), kMessageWindow) == wanted_.end())
                wanted_.push_back(kMessageWindow);
            return "a compile with errors";
        }
        case kLeaveDebugging:
            if (debugging_) {
                window_->setDebugMode(0);
                pump();
                debugging_ = false;
            }
            return "Leave Debugging";
        case kInstructionStep: {
            // An instruction step with the disassembly open stops inside a
            // statement.
            debugAgain();
            if (!shown(kAssemblyWindow)) {
                openWindow(kAssemblyWindow);
                if (std::find(wanted_.begin(), wanted_.end(), kAssemblyWindow) == wanted_.end())
                    wanted_.push_back(kAssemblyWindow);
            }
            const int line = 3 + random.below(78);
            gTargetRegisters.pc = makeAddr24(0, static_cast<std::uint16_t>(kInsideBase + 4 * line + 2));
            onTargetStopped(0);
            pump();
            frame = cEditFrame::findByFileName(path.c_str());
            view = frame ? frame->editor() : nullptr;
            return "an instruction step inside line " + std::to_string(line);
        }
        case kCloseAny: {
            // Any window but the program's editor, maximised or minimised
            // ones too, by its close box.
            const std::vector<HWND> shownNow = children();
            if (shownNow.empty())
                return "close any window (none)";
            HWND closed = shownNow[static_cast<size_t>(random.below(static_cast<int>(shownNow.size())))];
            const std::string name = describeWindow(closed) + (IsZoomed(closed) ? " (maximised)" : "");
            forget(closed);
            ::SendMessageA(closed, WM_SYSCOMMAND, SC_CLOSE, 0);
            pump();
            return "close " + name;
        }
        case kWindowState: {
            // Maximise, restore or minimise any window by any path; half of
            // the maximises are undone at once by a Restore, which gives
            // the window its place before.
            std::vector<HWND> shownNow = children();
            if (frame && frame->GetHandle() && frame->IsWindowVisible())
                shownNow.push_back(frame->GetHandle());
            if (shownNow.empty())
                return "change a window's state (none)";
            HWND window = shownNow[static_cast<size_t>(random.below(static_cast<int>(shownNow.size())))];
            static const WPARAM kStates[] = {SC_MAXIMIZE, SC_RESTORE, SC_MINIMIZE};
            WPARAM state = kStates[random.below(3)];
            if (state == SC_MINIMIZE && frame && window == frame->GetHandle())
                state = SC_MAXIMIZE;
            const bool wasRestored = !IsZoomed(window) && !IsIconic(window);
            const RECT before = placeInParent(window);
            const std::string name = describeWindow(window);
            std::string what = changeState(window, state, random.below(4));
            what = (state == SC_MAXIMIZE ? "maximise " : state == SC_RESTORE ? "restore " : "minimise ") + name +
                   " by " + what;
            if (state == SC_MAXIMIZE && wasRestored && random.below(2)) {
                what += ", restored by " + changeState(window, SC_RESTORE, random.below(4));
                const RECT back = placeInParent(window);
                EXPECT_TRUE(EqualRect(&back, &before))
                    << what << ": at " << describe(back) << ", before " << describe(before);
            }
            return what;
        }
        case kUndoMaximise:
            // Restore by the system menu (or a second double-click) of any
            // editor shown: a maximise beside the debug windows is undone.
            if (cEditFrame* editor = anyOf(editors(false), random)) {
                ::SendMessageA(editor->GetHandle(), WM_SYSCOMMAND, random.below(2) ? SC_RESTORE : SC_MAXIMIZE, 0);
                pump();
            }
            return "restore or maximise again an editor";
        default: return "nothing";
        }
    }
    static int gEditFramesCount()
    {
        int count = 0;
        for (cEditFrame* open = gEditFrames.head; open; open = open->nextEditor())
            ++count;
        return count;
    }
    void check(const std::string& step, Event event)
    {
        SCOPED_TRACE(step);
        EXPECT_TRUE(menuBarBelongsToTheMaximised(barAlone_));
        if (anyDebugWindowShown()) {
            for (cEditFrame* editor : editors(false))
                EXPECT_FALSE(mdiMaximised(editor->GetHandle()))
                    << "an editor in MDI's maximised state beside the debug windows";
        }
        for (cEditFrame* icon : editors(true)) {
            EXPECT_TRUE(clearOfDebugWindows(placeInParent(icon->GetHandle())))
                << "the icon of " << describeWindow(icon->GetHandle());
            // Named by its file.
            const std::string name = icon->editor()->fileName();
            char title[300] = "";
            GetWindowTextA(icon->GetHandle(), title, sizeof title);
            EXPECT_EQ(std::string(title), name.substr(name.find_last_of("\\/") + 1));
        }
        if (event == kCompileErrors) {
            cFrame* message = window_->debugFrame(kMessageWindow);
            ASSERT_TRUE(message && message->textClient()) << "no Messages window after a compile with errors";
            EXPECT_TRUE(windowSeen(kMessageWindow, screenClientRect(message->textClient()->GetHandle())));
        }
        const std::vector<cEditFrame*> restored = editors(false);
        if (event == kCascadeEvent || ((event == kTileHEvent || event == kTileVEvent) && !clearOfEachOther(restored))) {
            EXPECT_TRUE(captionsSeen(restored));
        }
        // A debug window the user keeps maximised shows its own rows alone.
        DebugWindow maximised = kDebugWindowCount;
        for (DebugWindow which : wanted_)
            if (shown(which) && window_->debugFrame(which)->IsZoomed())
                maximised = which;
        if (maximised != kDebugWindowCount && (event == kStop || event == kInstructionStep)) {
            if (maximised == kStdioWindow) {
                EXPECT_TRUE(outputSeen());
            }
            if (maximised == kWatchWindow) {
                EXPECT_TRUE(watchesSeen());
            }
        } else if (event == kStop || event == kNewScreen || event == kResizeMain || event == kInstructionStep) {
            RECT area{};
            GetClientRect(window_->GetHandle(), &area);
            for (DebugWindow which : wanted_)
                if (shown(which) && !window_->debugFrame(which)->IsZoomed()) {
                    EXPECT_TRUE(inside(placeInParent(window_->debugFrame(which)->GetHandle()), area))
                        << describeWindow(window_->debugFrame(which)->GetHandle()) << " outside the client";
                }
            if (view) {
                EXPECT_TRUE(lineSeen());
            }
            if (shown(kStdioWindow)) {
                EXPECT_TRUE(outputSeen());
            }
            if (shown(kWatchWindow)) {
                EXPECT_TRUE(watchesSeen());
            }
            std::vector<cEditFrame*> reachable;
            for (cEditFrame* editor : openedWhileDebugging_)
                if (!editor->IsIconic())
                    reachable.push_back(editor);
            EXPECT_TRUE(captionsSeen(reachable, true));
        }
    }

    static constexpr std::uint16_t kInsideBase = 0x6000;
    bool insideSpans_ = false;
    bool debugging_ = true;
    int screenIndex_ = 0;
    int barAlone_ = 0;
    int outputs_ = 0;
    std::vector<DebugWindow> wanted_;
    std::vector<cEditFrame*> openedWhileDebugging_;
};

const std::vector<LayoutCase>& layoutSpread()
{
    static const std::vector<LayoutCase> spread = pairwiseLayouts();
    return spread;
}

constexpr int kLayoutShards = 36;

class GeneratedLayoutShard : public GeneratedLayoutTest, public testing::WithParamInterface<int> {};

TEST_P(GeneratedLayoutShard, EveryPairOfDimensionsKeepsTheLayoutsRules)
{
    const std::vector<LayoutCase>& spread = layoutSpread();
    for (size_t index = static_cast<size_t>(GetParam()); index < spread.size(); index += kLayoutShards)
        if (!runCase(spread[index]))
            break;
}

INSTANTIATE_TEST_SUITE_P(Shards, GeneratedLayoutShard, testing::Range(0, kLayoutShards));

// The spread holds every pair of levels; its size and the whole's are
// recorded for the closing figures.
TEST(GeneratedLayoutSpreadTest, HoldsEveryPairOfLevels)
{
    const std::vector<LayoutCase>& spread = layoutSpread();
    RecordProperty("WholeLayouts", static_cast<int>(wholeLayouts().size()));
    RecordProperty("Spread", static_cast<int>(spread.size()));
    for (int a = 0; a < kLayoutDimensions; ++a)
        for (int b = a + 1; b < kLayoutDimensions; ++b)
            for (int la = 0; la < kLevels[a]; ++la)
                for (int lb = 0; lb < kLevels[b]; ++lb)
                    EXPECT_TRUE(std::any_of(spread.begin(), spread.end(),
                                            [&](const LayoutCase& c) { return c[a] == la && c[b] == lb; }))
                        << "dimensions " << a << " and " << b << " levels " << la << " " << lb;
}

// The whole, run by bench/layout_matrix (VIREON_WHOLE_LAYOUTS=1;
// VIREON_LAYOUTS_FROM and VIREON_LAYOUTS_COUNT take a part of it): each
// failing case is reported and the run goes on.
TEST_F(GeneratedLayoutTest, TheWholeKeepsTheLayoutsRules)
{
    const char* whole = std::getenv("VIREON_WHOLE_LAYOUTS");
    if (!whole || std::string(whole) != "1")
        GTEST_SKIP() << "the whole runs from bench/layout_matrix";
    const std::vector<LayoutCase> all = wholeLayouts();
    const char* fromText = std::getenv("VIREON_LAYOUTS_FROM");
    const char* countText = std::getenv("VIREON_LAYOUTS_COUNT");
    const size_t from = fromText ? std::strtoul(fromText, nullptr, 10) : 0;
    const size_t count = countText ? std::strtoul(countText, nullptr, 10) : all.size();
    int failed = 0;
    for (size_t index = from; index < std::min(all.size(), from + count); ++index)
        if (!runCase(all[index]))
            ++failed;
    RecordProperty("FailedCases", failed);
}

// ---- An editor the user left under the debug windows (dragged there, or
// where the system put a new window after many others): at every stop the
// stopped line, the watches and the newest output are all seen, and a
// minimised editor's icon lies clear of the debug windows.

struct EditorUnder {
    SIZE screen;
    RECT editor;        // in the MDI client
    unsigned windows;   // bits in the order of kLayoutWindows
};

class EditorUnderTheDebugWindowsTest : public GeneratedLayoutTest, public testing::WithParamInterface<EditorUnder> {};

TEST_P(EditorUnderTheDebugWindowsTest, EveryStopShowsTheLineTheWatchesAndTheNewestOutput)
{
    const EditorUnder& c = GetParam();
    screen(c.screen.cx, c.screen.cy);
    openDebugEditor();
    cEditFrame* minimised = openFiles(1).front();
    ::SendMessageA(minimised->GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ::SetWindowPos(frame->GetHandle(), nullptr, c.editor.left, c.editor.top, c.editor.right - c.editor.left,
                   c.editor.bottom - c.editor.top, SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
    for (int kind = 0; kind < kWindowKinds; ++kind)
        if ((c.windows >> kind) & 1)
            openWindow(kLayoutWindows[kind]);
    for (int line : {3, 58, 80, 30}) {
        SCOPED_TRACE("stop at line " + std::to_string(line));
        if (c.windows & 32)
            output();
        stopAt(line);
        EXPECT_TRUE(lineSeen());
        if (c.windows & 32) {
            EXPECT_TRUE(outputSeen());
        }
        if (c.windows & 16) {
            EXPECT_TRUE(watchesSeen());
        }
        EXPECT_TRUE(clearOfDebugWindows(placeInParent(minimised->GetHandle())))
            << "the icon of " << describeWindow(minimised->GetHandle());
    }
}

// Registers 1, stack 2, disassembly 4, dump 8, watch 16, stdio 32, messages 64.
INSTANTIATE_TEST_SUITE_P(
    Places, EditorUnderTheDebugWindowsTest,
    testing::Values(EditorUnder{{800, 600}, {0, 0, 634, 345}, 127}, EditorUnder{{800, 600}, {28, 235, 662, 580}, 63},
                    EditorUnder{{800, 600}, {160, 223, 794, 568}, 2 + 16 + 64},
                    EditorUnder{{800, 600}, {94, 235, 728, 580}, 1 + 2 + 4 + 8 + 32 + 64},
                    EditorUnder{{1024, 768}, {0, 0, 700, 450}, 127}, EditorUnder{{1024, 768}, {200, 300, 900, 700}, 127},
                    EditorUnder{{1024, 768}, {220, 260, 920, 700}, 2 + 16 + 32},
                    EditorUnder{{1280, 1024}, {300, 500, 1100, 950}, 127},
                    // Reaching past the main window's edge, as a larger screen left it.
                    EditorUnder{{800, 600}, {720, 10, 1320, 330}, 16 + 32},
                    EditorUnder{{800, 600}, {700, 40, 1300, 380}, 1 + 2 + 8 + 64},
                    EditorUnder{{800, 600}, {720, 10, 1320, 330}, 0}));

} // namespace
