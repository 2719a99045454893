// At a stop the user sees the stopped line, the program's latest output and
// the watches at once: checked by the windows' rectangles and stacking
// order, in the IDE's first-start layout, with the editor maximised, with a
// window the user moved and with an editor reaching below the main window.
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/target_options_store.h"
#include "compcore/tables/breakpoints.h"
#include "gui/debugwin/vrxcdlg.h"
#include "platform/owl/dialog.h"
#include "compcore/project/ide_settings.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/shell/child_frames.h"
#include "gui/debugwin/register_window.h"
#include "gui/debugwin/vrxstdio.h"
#include "gui/debugwin/watch_window.h"
#include "compcore/diag/cc_er.h"
#include "gui/app/shell/status_bar.h"
#include "gui/textstore/source_watches.h"
#include "gui/textstore/watch_format.h"
#include "gui/textwin/text_position.h"
#include "tests/gui/app/debugger/debugger_fixture.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/gui/app/debugger/window_layout_checks.h"
#include "tests/support/box_recorder.h"
#include "tests/support/window_capture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The first-start layout at both screen sizes: at each stop and step the
// line, the output and the watches are seen together, and a step to a line
// already seen moves nothing.
TEST_F(ExecutionViewTest, TheFirstStartLayoutShowsLineOutputAndWatchesAtEveryStop)
{
    const struct {
        int width;
        int height;
    } screens[] = {{1280, 1024}, {1024, 768}};
    for (const auto& size : screens) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        screen(size.width, size.height);
        openDebugEditor();
        watchAndOutput("hello 0\r\n");
        for (int line : {3, 20, 40, 60, 79, 12}) {
            SCOPED_TRACE("stop at line " + std::to_string(line));
            stopAt(line);
            EXPECT_TRUE(allSeen());
            // A step to the next line.
            const int top = view->top();
            const RECT stdio = windowRect(window_->debugFrame(kStdioWindow));
            const RECT watch = windowRect(window_->debugFrame(kWatchWindow));
            stopAt(line + 1);
            EXPECT_TRUE(allSeen());
            EXPECT_EQ(view->top(), top) << "the step moved the editor's text";
            EXPECT_TRUE(sameRect(windowRect(window_->debugFrame(kStdioWindow)), stdio));
            EXPECT_TRUE(sameRect(windowRect(window_->debugFrame(kWatchWindow)), watch));
        }
        // Ready for the next size: a first start again.
        frame->Destroy();
        delete frame;
        frame = nullptr;
        for (DebugWindow which : {kWatchWindow, kStdioWindow})
            if (cFrame* debug = window_->debugFrame(which); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        pump();
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
    }
}

// An editor maximised before debugging gives up MDI's maximised state when
// the debug windows show: it fills the part they leave, its caption and
// every row seen, and a stop and a step at lines already seen do not move
// the text.
TEST_F(ExecutionViewTest, AMaximisedEditorFillsThePartTheDebugWindowsLeaveAndKeepsItsTextStill)
{
    screen(1024, 768);
    openDebugEditor();
    ::SendMessageA(window_->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    pump();
    ASSERT_TRUE(frame->IsZoomed());
    stopAt(8);
    watchAndOutput("hello 0\r\n");
    // Not MDI's maximise (its text over the whole client, the menu bar's
    // buttons): the part the debug windows leave.
    const RECT text = screenClientRect(frame->GetHandle());
    const RECT client = mdiArea();
    EXPECT_FALSE(text.left <= client.left && text.top <= client.top && text.right >= client.right &&
                 text.bottom >= client.bottom)
        << "maximised beside the debug windows";
    const RECT filled = windowRect(frame);
    for (DebugWindow which : {kWatchWindow, kStdioWindow}) {
        RECT common{};
        const RECT debug = windowRect(window_->debugFrame(which));
        EXPECT_FALSE(IntersectRect(&common, &filled, &debug)) << describe(filled) << " over " << describe(debug);
    }
    const int top = view->top();
    stopAt(9);
    EXPECT_TRUE(lineSeen());
    EXPECT_EQ(view->top(), top);
    stopAt(10);
    EXPECT_TRUE(lineSeen());
    EXPECT_EQ(view->top(), top);
    EXPECT_TRUE(sameRect(windowRect(frame), filled));
}

// A window the user put over the blank space right of the code stays where
// it is and above the editor: it covers no line's text.
TEST_F(ExecutionViewTest, AWindowTheUserPutBesideTheCodeStaysInPlaceAndInFront)
{
    screen(1280, 1024);
    openDebugEditor();
    watchAndOutput("hello 0\r\n");
    // The user drags the stdio window over the right part of the editor,
    // from its top to below its bottom.
    RECT editor{};
    GetWindowRect(frame->GetHandle(), &editor);
    MapWindowPoints(nullptr, window_->GetHandle(), reinterpret_cast<POINT*>(&editor), 2);
    cFrame* stdio = window_->debugFrame(kStdioWindow);
    ASSERT_NE(stdio, nullptr);
    const RECT area = mdiArea();
    ::MoveWindow(stdio->GetHandle(), editor.left + 300, 0, 400, (area.bottom - area.top) * 2 / 3 - 4, TRUE);
    pump();
    const RECT placed = windowRect(stdio);
    for (int line : {5, 30, 31}) {
        SCOPED_TRACE("stop at line " + std::to_string(line));
        stopAt(line);
        EXPECT_TRUE(allSeen());
        EXPECT_TRUE(sameRect(windowRect(stdio), placed));
    }
}

// An editor the user let reach below the main window's lower edge: the line
// goes onto a row that is seen.
TEST_F(ExecutionViewTest, TheLineIsNeverPutOnARowBelowTheMainWindow)
{
    screen(1024, 768);
    openDebugEditor();
    const RECT area = mdiArea();
    const int areaHeight = area.bottom - area.top;
    ::MoveWindow(frame->GetHandle(), 0, areaHeight / 2, 600, areaHeight, TRUE);
    pump();
    for (int line : {70, 40, 41, 3}) {
        SCOPED_TRACE("stop at line " + std::to_string(line));
        stopAt(line);
        EXPECT_TRUE(lineSeen());
    }
}

} // namespace

namespace {

// The part of the editor's client a debug window covered is marked for
// repainting when the window moves away, goes below the editor or closes:
// the editor then paints its text there.
TEST_F(ExecutionViewTest, AWindowThatMovesOrClosesLeavesTheEditorToRepaintWhatItCovered)
{
    screen(1024, 768);
    openDebugEditor();
    stopAt(5);
    RECT editorArea = screenClientRect(view->GetHandle());
    MapWindowPoints(nullptr, window_->GetHandle(), reinterpret_cast<POINT*>(&editorArea), 2);
    const RECT over{editorArea.left + 20, editorArea.top + 20, editorArea.left + 300, editorArea.top + 200};
    const struct {
        const char* change;
        void (*apply)(HWND debug, HWND editor);
    } changes[] = {
        {"moved", [](HWND debug, HWND) { ::SetWindowPos(debug, nullptr, 600, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
        {"sent below", [](HWND debug, HWND editor) { ::SetWindowPos(debug, editor, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }},
        {"closed", [](HWND debug, HWND) { ::SendMessageA(debug, WM_CLOSE, 0, 0); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        ASSERT_NE(window_->openRegisterWindow(kCreateWindow), nullptr);
        HWND debug = window_->debugFrame(kRegisterWindow)->GetHandle();
        ::SetWindowPos(debug, HWND_TOP, over.left, over.top, over.right - over.left, over.bottom - over.top,
                       SWP_NOACTIVATE);
        pump();
        RECT pending{};
        ASSERT_FALSE(GetUpdateRect(view->GetHandle(), &pending, FALSE));
        change.apply(debug, frame->GetHandle());
        EXPECT_TRUE(GetUpdateRect(view->GetHandle(), &pending, FALSE)) << "nothing to repaint";
        RECT covered = over;
        MapWindowPoints(window_->GetHandle(), view->GetHandle(), reinterpret_cast<POINT*>(&covered), 2);
        RECT client{};
        GetClientRect(view->GetHandle(), &client);
        IntersectRect(&covered, &covered, &client);
        RECT both{};
        UnionRect(&both, &pending, &covered);
        EXPECT_TRUE(EqualRect(&both, &pending)) << "repaint " << describe(pending) << " short of " << describe(covered);
        pump();
        if (cFrame* left = window_->debugFrame(kRegisterWindow); left && left->GetHandle())
            ::SendMessageA(left->GetHandle(), WM_CLOSE, 0, 0);
        pump();
    }
}

} // namespace

namespace {

// A source whose third line runs far right, and whose last statement starts
// far right: line 3 is a 300-column comment, lines 4 to 40 read
// "    kN = N;", line 41 is 200 blanks and "far = 1;".
std::string wideSource()
{
    std::ostringstream text;
    text << "int main()\r\n{\r\n/* " << std::string(300, 'x') << " */\r\n";
    for (int line = 4; line <= 40; ++line)
        text << "    k" << line << " = " << line << ";\r\n";
    text << std::string(200, ' ') << "far = 1;\r\n}\r\n";
    return text.str();
}

constexpr int kFarLine = 41;
constexpr std::uint16_t kWideCode = 0x5000;

// A stop with the view scrolled aside brings the statement into view
// horizontally too: after a compile (F5, the caret left where it is) and
// after a run or step (F9, F8), whichever way the view stood off.
TEST_F(ExecutionViewTest, AStopWithTheViewScrolledAsideShowsTheStatementsColumns)
{
    folder.addFile("wide.c", wideSource().c_str());
    path = folder.file("wide.c");
    CharUpperA(path.data());
    for (std::uint16_t line = 4; line <= kFarLine; ++line)
        addStatementSpan(QnString(path.c_str()), line, line == kFarLine ? 201 : 5,
                         makeAddr24(0, static_cast<std::uint16_t>(kWideCode + line)));
    for (const int size : {1280, 1024}) {
        screen(size, size == 1280 ? 1024 : 768);
        openDebugEditor();
        for (const bool afterCompile : {true, false}) {
            SCOPED_TRACE(std::string(afterCompile ? "F5" : "F9") + " at " + std::to_string(size));
            // The caret at the end of the long comment: the view stands
            // right of every statement's start.
            view->setCursor(textPosition(2, 306));
            ASSERT_GT(view->left(), 20);
            gStartingAfterCompile = afterCompile;
            stopAt(4, kWideCode);
            EXPECT_TRUE(lineSeen());
            stopAt(20, kWideCode);
            EXPECT_TRUE(lineSeen());
            // The view at its first column: the statement far right is
            // brought in.
            view->setCursor(textPosition(0, 0));
            ASSERT_LE(view->left(), 1);
            stopAt(kFarLine, kWideCode);
            EXPECT_TRUE(lineSeen());
            gStartingAfterCompile = false;
        }
        frame->Destroy();
        delete frame;
        frame = nullptr;
    }
}

// A stop on a statement that fits from column 1, with a comment after it
// running past the window's edge, shows the line from column 1 (however
// the view stood) rather than cut off its indentation; a "/*" inside a
// string is code, and so is what follows a comment inside the line.
TEST_F(ExecutionViewTest, AStopBeforeALongCommentShowsTheLineFromItsStart)
{
    std::ostringstream text;
    text << "int main()\r\n{\r\n    y = 1;" << std::string(200, ' ') << "/* far comment */\r\n"
         << "    s = \"/*\";" << std::string(200, ' ') << "t = 2;\r\n"
         << "    u = /* note */ 1;" << std::string(200, ' ') << "v = 2;\r\n}\r\n";
    folder.addFile("commented.c", text.str().c_str());
    path = folder.file("commented.c");
    CharUpperA(path.data());
    for (std::uint16_t line = 3; line <= 5; ++line)
        addStatementSpan(QnString(path.c_str()), line, 5, makeAddr24(0, static_cast<std::uint16_t>(kWideCode + line)));
    screen(1024, 768);
    openDebugEditor();
    const struct {
        const char* from;
        uint32_t caret;
        int line;
        int left;
    } rows[] = {
        {"column 1", textPosition(0, 0), 3, 1},
        {"scrolled right", textPosition(2, 220), 3, 1},
        {"column 1, code after a string's /*", textPosition(0, 0), 4, 4},
        {"column 1, code after a comment inside the line", textPosition(0, 0), 5, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.from);
        view->setCursor(row.caret);
        stopAt(row.line, kWideCode);
        EXPECT_EQ(view->left(), row.left);
    }
}

// One file open in two windows: the stop is marked in both, and a run
// started from either takes the mark off both; the next stop marks its
// statement in both.
TEST_F(ExecutionViewTest, AFileOpenInTwoWindowsMovesItsStopMarkInBoth)
{
    screen(1280, 1024);
    cEditFrame* first = openEditor(path);
    cEditFrame* second = openEditor(path);
    frame = second;
    view = second->editor();
    gDebugEditor = first;
    const auto executionMarks = [](cEditFrame* shown) {
        std::vector<std::uint32_t> marks;
        for (const ColouredStretch& stretch : colouredStretches(*shown->editor()))
            if (stretch.background == executionBackground())
                marks.push_back(stretch.start);
        return marks;
    };
    const std::vector<std::uint32_t> atFive{textPosition(4, 4)};
    const std::vector<std::uint32_t> atSix{textPosition(5, 4)};
    stopAt(5);
    EXPECT_EQ(executionMarks(first), atFive);
    EXPECT_EQ(executionMarks(second), atFive);
    // F9 from the window behind, then the next stop.
    for (cEditFrame* from : {first, second}) {
        ::SendMessageA(window_->GetHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(from->GetHandle()), 0);
        pump();
        clearExecutionPoint();
        EXPECT_TRUE(executionMarks(first).empty());
        EXPECT_TRUE(executionMarks(second).empty());
        stopAt(from == first ? 6 : 5);
        EXPECT_EQ(executionMarks(first), from == first ? atSix : atFive);
        EXPECT_EQ(executionMarks(second), from == first ? atSix : atFive);
    }
    first->Destroy();
    delete first;
}

} // namespace

namespace {

// Window > Cascade and the two Tile commands arrange the editors over the
// part of the main window the debug windows leave them, and leave the debug
// windows where they stand: at every stop after them the stopped line, the
// output and the watches are seen. A maximised editor is restored first; a
// minimised one stays an icon.
class ArrangementTest : public ExecutionViewTest, public testing::WithParamInterface<int> {};

TEST_P(ArrangementTest, CascadeAndTileLeaveTheDebugWindowsAndTheStoppedLineInView)
{
    {
        const int width = GetParam();
        screen(width, width == 1024 ? 768 : 1024);
        openDebugEditor();
        cEditFrame* first = frame;
        cEditFrame* second = openEditor(path);
        cEditFrame* third = openEditor(path);
        cEditFrame* icon = openEditor(path);
        ::SendMessageA(icon->GetHandle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        watchAndOutput("hello 0\r\n");
        window_->openRegisterWindow(kCreateWindow);
        pump();
        std::vector<HWND> debugWindows;
        std::vector<RECT> debugPlaces;
        for (DebugWindow which : {kWatchWindow, kStdioWindow, kRegisterWindow}) {
            debugWindows.push_back(window_->debugFrame(which)->GetHandle());
            debugPlaces.push_back(windowRect(window_->debugFrame(which)));
        }
        const std::vector<HWND> editors{first->GetHandle(), second->GetHandle(), third->GetHandle()};
        const struct {
            const char* name;
            unsigned command;
            bool maximisedBefore;
        } arrangements[] = {{"cascade", 24361, false},         {"tile horizontally", 99, false},
                            {"tile vertically", 100, false},   {"cascade over a maximised editor", 24361, true},
                            {"tile over a maximised editor", 100, true}};
        for (const auto& arrangement : arrangements) {
            SCOPED_TRACE(std::to_string(width) + " " + arrangement.name);
            if (arrangement.maximisedBefore) {
                ::SendMessageA(window_->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(second->GetHandle()), 0);
                pump();
                // Beside the debug windows it fills the part they leave, not
                // the client as MDI's maximise.
                const RECT text = screenClientRect(second->GetHandle());
                const RECT client = mdiArea();
                EXPECT_FALSE(text.left <= client.left && text.top <= client.top && text.right >= client.right &&
                             text.bottom >= client.bottom);
            }
            ::SendMessageA(window_->GetHandle(), WM_COMMAND, arrangement.command, 0);
            pump();
            if (arrangement.command == 24361)
                EXPECT_TRUE(editorsCascaded(window_->GetHandle(), editors));
            else
                EXPECT_TRUE(editorsTiled(window_->GetHandle(), editors, arrangement.command == 99));
            EXPECT_TRUE(icon->IsIconic()) << "the minimised editor was arranged";
            for (size_t index = 0; index < debugWindows.size(); ++index) {
                RECT now{};
                GetWindowRect(debugWindows[index], &now);
                EXPECT_TRUE(sameRect(now, debugPlaces[index])) << "debug window " << index << " moved";
            }
            for (int line : {60, 61}) {
                SCOPED_TRACE("stop at line " + std::to_string(line));
                stopAt(line);
                frame = cEditFrame::findByFileName(path.c_str());
                view = frame->editor();
                EXPECT_TRUE(allSeen());
            }
        }
        for (cEditFrame* editor : {first, second, third, icon}) {
            editor->Destroy();
            delete editor;
        }
        frame = nullptr;
        for (HWND debug : debugWindows)
            if (IsWindow(debug))
                ::SendMessageA(debug, WM_CLOSE, 0, 0);
        pump();
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ArrangementTest, testing::Values(1024, 1280));

} // namespace

namespace {

// A left click as the user makes it, through the system's input queue (the
// window under the point is activated as a click activates it).
void clickAt(POINT screenPoint)
{
    SetCursorPos(screenPoint.x, screenPoint.y);
    INPUT clicks[2]{};
    for (INPUT& click : clicks) {
        click.type = INPUT_MOUSE;
        click.mi.dx = 0;
        click.mi.dy = 0;
    }
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
}

POINT middleOf(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Beside an editor maximised before the stop (which then fills the part the
// debug windows leave), a debug window activated by a click, by its menu
// command or by Ctrl+F6 keeps its place and size, no window takes MDI's
// maximised state, and no other window moves; so too when a new editor
// opens.
TEST_F(ExecutionViewTest, ActivatingADebugWindowBesideAMaximisedEditorChangesNoPlace)
{
    screen(1024, 768);
    openDebugEditor();
    watchAndOutput("hello 0\r\n");
    ::SendMessageA(window_->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    pump();
    stopAt(8);
    cFrame* stdio = window_->debugFrame(kStdioWindow);
    cFrame* watch = window_->debugFrame(kWatchWindow);
    ASSERT_TRUE(stdio && watch);
    const RECT stdioPlace = windowRect(stdio);
    const RECT watchPlace = windowRect(watch);
    const RECT editorPlace = windowRect(frame);
    const auto unchanged = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(sameRect(windowRect(stdio), stdioPlace)) << describe(windowRect(stdio));
        EXPECT_TRUE(sameRect(windowRect(watch), watchPlace)) << describe(windowRect(watch));
        EXPECT_FALSE(stdio->IsZoomed());
        EXPECT_FALSE(watch->IsZoomed());
        EXPECT_FALSE(frame->IsZoomed());
        EXPECT_TRUE(sameRect(windowRect(frame), editorPlace)) << describe(windowRect(frame));
    };
    const auto above = [&](cFrame* debug) {
        for (HWND up = GetWindow(frame->GetHandle(), GW_HWNDPREV); up; up = GetWindow(up, GW_HWNDPREV))
            if (up == debug->GetHandle())
                return true;
        return false;
    };
    for (cFrame* clicked : {stdio, watch, stdio}) {
        SCOPED_TRACE(clicked == stdio ? "a click into the stdio window" : "a click into the watch window");
        clickAt(middleOf(screenClientRect(clicked->textClient()->GetHandle())));
        pump();
        unchanged("after the click");
        EXPECT_EQ(window_->GetActiveMDIChild(), clicked) << "the clicked window is not the active one";
        EXPECT_TRUE(above(clicked));
    }
    ::SendMessageA(window_->GetHandle(), WM_COMMAND, 104, 0);
    pump();
    unchanged("the watch window's command");
    EXPECT_EQ(window_->GetActiveMDIChild(), watch);
    // Ctrl+F6 from the watch window goes on to the next window.
    ::SendMessageA(watch->GetHandle(), WM_SYSCOMMAND, SC_NEXTWINDOW, 0);
    pump();
    EXPECT_TRUE(sameRect(windowRect(stdio), stdioPlace));
    EXPECT_TRUE(sameRect(windowRect(watch), watchPlace));
    EXPECT_FALSE(stdio->IsZoomed());
    EXPECT_FALSE(watch->IsZoomed());
    // A new editor, opened as File > Open opens it, comes up beside the
    // debug windows, none in MDI's maximised state; they keep their places.
    folder.addFile("new.c", "int f()\r\n{\r\n    return 1;\r\n}\r\n");
    window_->openFile(folder.file("new.c").c_str(), 1);
    pump();
    cEditFrame* second = cEditFrame::findByFileName(folder.file("new.c").c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->IsZoomed());
    EXPECT_FALSE(frame->IsZoomed());
    EXPECT_TRUE(sameRect(windowRect(stdio), stdioPlace));
    EXPECT_TRUE(sameRect(windowRect(watch), watchPlace));
    EXPECT_FALSE(stdio->IsZoomed());
    EXPECT_FALSE(watch->IsZoomed());
    second->Destroy();
    delete second;
}

} // namespace

namespace {

// A debug window's rectangle in the MDI client's coordinates, as its
// placement keeps it.
RECT clientPlace(HWND mdiClient, cFrame* frame)
{
    RECT rect{};
    if (!frame || !frame->GetHandle())
        return rect;
    GetWindowRect(frame->GetHandle(), &rect);
    MapWindowPoints(nullptr, mdiClient, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class PlacesAcrossScreensTest : public ExecutionViewTest {
protected:
    static constexpr DebugWindow kMoved[] = {kWatchWindow, kStdioWindow, kRegisterWindow};

    void openMoved()
    {
        watchAndOutput("hello 0\r\nhello 1\r\n");
        ASSERT_NE(window_->openRegisterWindow(kCreateWindow), nullptr);
        pump();
    }
    void closeMoved()
    {
        for (DebugWindow which : kMoved)
            if (cFrame* debug = window_->debugFrame(which); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        pump();
    }
    // The watch window's newest row (its last block's last line) seen
    // whole: inside the main window and under no other window.
    testing::AssertionResult newestWatchRowSeen()
    {
        cFrame* debug = window_->debugFrame(kWatchWindow);
        cTextDisplay* watch = debug ? debug->textClient() : nullptr;
        if (!watch)
            return testing::AssertionFailure() << "no watch window";
        const int last = lastWrittenLine(*watch);
        if (last < 0)
            return testing::AssertionFailure() << "nothing in the watch window";
        if (last + 1 < watch->top() || last + 1 >= watch->bottom() - 1)
            return testing::AssertionFailure() << "watch line " << last + 1 << " outside rows " << watch->top()
                                               << ".." << watch->bottom() - 2;
        const int height = watch->cellHeight();
        RECT row{0, (last + 1 - watch->top()) * height, watch->cellWidth() * 20,
                 (last + 2 - watch->top()) * height};
        MapWindowPoints(watch->GetHandle(), nullptr, reinterpret_cast<POINT*>(&row), 2);
        return windowSeen(kWatchWindow, row);
    }
};

// Places the user gave the watch, stdio and register windows on a larger
// screen, opened on a somewhat smaller one: the newest watch block and
// output row are seen there; the places pulled in are not saved over the
// user's, so that back on the larger screen the user's layout returns.
// A place the user gives on the smaller screen is saved.
struct ScreenMove {
    SIZE larger;
    SIZE smaller;
};

class PlacesAcrossScreensMove : public PlacesAcrossScreensTest, public testing::WithParamInterface<ScreenMove> {};

TEST_P(PlacesAcrossScreensMove, PlacesPulledInToFitASmallerScreenAreNotSavedAndComeBackOnTheLarger)
{
    const ScreenMove move = GetParam();
    {
        SCOPED_TRACE(std::to_string(move.larger.cx) + "x" + std::to_string(move.larger.cy) + " to " +
                     std::to_string(move.smaller.cx) + "x" + std::to_string(move.smaller.cy));
        for (FramePlacement& record : gPlacements)
            record.init(0);
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
        screen(move.larger.cx, move.larger.cy);
        openDebugEditor();
        openMoved();
        ASSERT_FALSE(HasFatalFailure());
        // The user's places: the watch and stdio windows along the lower
        // edge, the register window at the right edge.
        const RECT area = mdiArea();
        const LONG width = area.right - area.left;
        const LONG height = area.bottom - area.top;
        const RECT users[] = {{4, height - 300, width / 2 - 2, height - 4},
                              {width / 2 + 2, height - 260, width - 4, height - 4},
                              {width - 380, 10, width - 10, 230}};
        for (size_t i = 0; i < std::size(kMoved); ++i) {
            const RECT& r = users[i];
            ::MoveWindow(window_->debugFrame(kMoved[i])->GetHandle(), r.left, r.top, r.right - r.left,
                         r.bottom - r.top, TRUE);
        }
        pump();
        closeMoved();

        // A session on the smaller screen: shown inside, the newest rows seen.
        screen(move.smaller.cx, move.smaller.cy);
        openMoved();
        ASSERT_FALSE(HasFatalFailure());
        stopAt(20);
        for (DebugWindow which : kMoved) {
            const RECT shown = clientPlace(window_->GetHandle(), window_->debugFrame(which));
            EXPECT_TRUE(inside(shown, RECT{0, 0, mdiArea().right - mdiArea().left, mdiArea().bottom - mdiArea().top}))
                << "window " << which << " at " << describe(shown);
        }
        EXPECT_TRUE(outputSeen());
        EXPECT_TRUE(newestWatchRowSeen());
        closeMoved();
        for (size_t i = 0; i < std::size(kMoved); ++i)
            EXPECT_TRUE(sameRect(window_->placement(kMoved[i]).placement.rcNormalPosition, users[i]))
                << "window " << kMoved[i] << " saved at "
                << describe(window_->placement(kMoved[i]).placement.rcNormalPosition) << ", the user's "
                << describe(users[i]);

        // Back on the larger screen: the user's layout.
        screen(move.larger.cx, move.larger.cy);
        openMoved();
        ASSERT_FALSE(HasFatalFailure());
        for (size_t i = 0; i < std::size(kMoved); ++i)
            EXPECT_TRUE(sameRect(clientPlace(window_->GetHandle(), window_->debugFrame(kMoved[i])), users[i]))
                << "window " << kMoved[i] << " at "
                << describe(clientPlace(window_->GetHandle(), window_->debugFrame(kMoved[i])));
        closeMoved();

        // On the smaller screen the user moves the register window: that
        // place is the user's now.
        screen(move.smaller.cx, move.smaller.cy);
        openMoved();
        ASSERT_FALSE(HasFatalFailure());
        const RECT moved{100, 100, 400, 300};
        ::MoveWindow(window_->debugFrame(kRegisterWindow)->GetHandle(), moved.left, moved.top, 300, 200, TRUE);
        pump();
        closeMoved();
        EXPECT_TRUE(sameRect(window_->placement(kRegisterWindow).placement.rcNormalPosition, moved));
        frame->Destroy();
        delete frame;
        frame = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PlacesAcrossScreensMove,
                         testing::Values(ScreenMove{{1280, 1024}, {1024, 768}}, ScreenMove{{1600, 900}, {1366, 768}},
                                         ScreenMove{{1920, 1200}, {1920, 1080}},
                                         ScreenMove{{1280, 1024}, {1600, 900}}));

// A debug window kept wider than this screen lets a window be, more than half
// of it inside the main window, is shown cut to the widest window; opened
// and then laid out again as the main window changes size, its kept place
// stays the one saved.
TEST_F(ExecutionViewTest, ADebugWindowKeptWiderThanThisScreenAllowsKeepsItsPlace)
{
    screen(2000, 1000);
    const LONG width = GetSystemMetrics(SM_CXMAXTRACK) + 40;
    const RECT kept{40, 40, 40 + width, 400};
    FramePlacement& record = window_->placement(kRegisterWindow);
    record.init(0);
    record.placement.rcNormalPosition = kept;
    record.state = 1;
    ASSERT_NE(window_->openRegisterWindow(kCreateWindow), nullptr);
    pump();
    screen(1990, 1000);
    ::SendMessageA(window_->debugFrame(kRegisterWindow)->GetHandle(), WM_CLOSE, 0, 0);
    pump();
    EXPECT_TRUE(sameRect(window_->placement(kRegisterWindow).placement.rcNormalPosition, kept))
        << "saved at " << describe(window_->placement(kRegisterWindow).placement.rcNormalPosition) << ", kept "
        << describe(kept);
}

// Every debug window open, on a first start and after a session: no window
// reaches past the main window, every caption can be grabbed, and at a stop
// the line, the newest output and the watches are seen.
class EveryDebugWindowTest : public ExecutionViewTest, public testing::WithParamInterface<int> {
protected:
    void openEveryDebugWindow()
    {
        watchAndOutput("hello 0\r\nhello 1\r\n");
        window_->openRegisterWindow(kCreateWindow);
        window_->openStackWindow(kCreateWindow);
        window_->openAssemblyWindow(kCreateWindow);
        window_->openDumpWindow(kCreateWindow);
        pump();
    }
    void closeEveryWindow()
    {
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        pump();
    }
    void picture(const std::string& name)
    {
        if (const char* pictures = std::getenv("VIREON_LAYOUT_PICTURES"); pictures && *pictures)
            WindowCapture(frame_->GetHandle(), true).save(std::string(pictures) + "\\" + name + ".bmp");
    }
};

TEST_P(EveryDebugWindowTest, EveryWindowLiesInsideWithItsCaptionFreeAndTheStopSeen)
{
    const int width = GetParam();
    const int height = width == 800 ? 600 : width == 1024 ? 768 : 1024;
    screen(width, height);
    openDebugEditor();
    for (const char* start : {"first start", "after a session"}) {
        SCOPED_TRACE(start);
        openEveryDebugWindow();
        stopAt(30);
        picture(std::to_string(width) + " " + start);
        EXPECT_TRUE(everyCaptionGrabbable(window_->GetHandle()));
        EXPECT_TRUE(allSeen());
        stopAt(70);
        EXPECT_TRUE(allSeen());
        // The arrangements put the editor where the debug windows leave it room.
        ::SendMessageA(window_->GetHandle(), WM_COMMAND, 24361, 0);
        pump();
        picture(std::to_string(width) + " " + start + " cascaded");
        EXPECT_TRUE(editorsCascaded(window_->GetHandle(), {frame->GetHandle()}));
        ::SendMessageA(window_->GetHandle(), WM_COMMAND, 100, 0);
        pump();
        EXPECT_TRUE(editorsTiled(window_->GetHandle(), {frame->GetHandle()}, false));
        stopAt(40);
        EXPECT_TRUE(allSeen());
        closeEveryWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryDebugWindowTest, testing::Values(800, 1024, 1280));

} // namespace

// ---- The in-view matrix: every kind of screen, layout, set of windows,
// stop place and stop, judged by the windows' rectangles, stacking order and
// own text: the stopped line, the latest output, each watch's value (real
// watches added through the watch dialog, run by the board) and the status
// message.

namespace {

enum Dimension { kScreen, kLayout, kWindows, kPlace, kStop, kDimensionCount };
constexpr int kValues[kDimensionCount] = {6, 10, 3, 5, 4};
constexpr SIZE kScreens[] = {{1280, 1024}, {1024, 768}, {800, 600}, {1366, 768}, {1600, 900}, {1920, 1080}};
enum Layout {
    kFirstStart, kPlacedByUser, kKeptFrom1280x1024, kEditorMaximised, kTiled, kCascaded,
    kKeptFrom1024x768, kKeptFrom1366x768, kKeptFrom1600x900, kKeptFrom1920x1080
};
enum WindowSet { kEditorOnly, kWatchAndStdio, kAllDebugWindows };
const char* const kValueNames[kDimensionCount][10] = {
    {"1280x1024", "1024x768", "800x600", "1366x768", "1600x900", "1920x1080"},
    {"first start", "placed by the user", "kept from 1280x1024 and back", "editor maximised", "tiled", "cascaded",
     "kept from 1024x768 and back", "kept from 1366x768 and back", "kept from 1600x900 and back",
     "kept from 1920x1080 and back"},
    {"editor only", "watch and stdio", "all debug windows"},
    {"first line", "last line", "after a horizontal scroll", "second file not open", "file in two windows"},
    {"F5", "F9", "F8", "run-time error"},
};
using MatrixCase = std::array<int, kDimensionCount>;

std::string caseName(const MatrixCase& c)
{
    std::string name;
    for (int d = 0; d < kDimensionCount; ++d)
        name += std::string(d ? ", " : "") + kValueNames[d][c[d]];
    return name;
}

// The screen (index into kScreens) whose places a layout keeps; -1: none.
int keptFrom(int layout)
{
    switch (layout) {
    case kKeptFrom1280x1024: return 0;
    case kKeptFrom1024x768: return 1;
    case kKeptFrom1366x768: return 3;
    case kKeptFrom1600x900: return 4;
    case kKeptFrom1920x1080: return 5;
    default: return -1;
    }
}

// 800x600 leaves no useful layout for every debug window beside the code;
// places are kept only from a screen larger in width or height.
bool useful(const MatrixCase& c)
{
    if (c[kScreen] == 2 && c[kWindows] == kAllDebugWindows)
        return false;
    const int from = keptFrom(c[kLayout]);
    if (from < 0)
        return true;
    const SIZE& larger = kScreens[from];
    const SIZE& shown = kScreens[c[kScreen]];
    return from != c[kScreen] && (larger.cx > shown.cx || larger.cy > shown.cy);
}

std::vector<MatrixCase> wholeMatrix()
{
    std::vector<MatrixCase> all{MatrixCase{}};
    for (int d = 0; d < kDimensionCount; ++d) {
        std::vector<MatrixCase> wider;
        for (const MatrixCase& c : all)
            for (int v = 0; v < kValues[d]; ++v) {
                MatrixCase next = c;
                next[d] = v;
                wider.push_back(next);
            }
        all = wider;
    }
    all.erase(std::remove_if(all.begin(), all.end(), [](const MatrixCase& c) { return !useful(c); }), all.end());
    return all;
}

// The triples of values of three dimensions, numbered: a case holds one of
// each choice of three dimensions.
class TripleIndex {
public:
    TripleIndex()
    {
        int next = 0;
        for (int a = 0; a < kDimensionCount; ++a)
            for (int b = a + 1; b < kDimensionCount; ++b)
                for (int c = b + 1; c < kDimensionCount; ++c) {
                    choices_.push_back({a, b, c, next});
                    next += kValues[a] * kValues[b] * kValues[c];
                }
        size_ = next;
    }
    int size() const { return size_; }
    template <class Visit>
    void forEach(const MatrixCase& m, Visit visit) const
    {
        for (const Choice& choice : choices_)
            visit(choice.first + (m[choice.a] * kValues[choice.b] + m[choice.b]) * kValues[choice.c] + m[choice.c]);
    }

private:
    struct Choice {
        int a, b, c, first;
    };
    std::vector<Choice> choices_;
    int size_ = 0;
};

// A spread that holds every triple of values of every three dimensions that
// some useful case holds: cases of the whole matrix taken greedily, each the
// one that adds most triples not yet held.
std::vector<MatrixCase> tripleSpread()
{
    const std::vector<MatrixCase> all = wholeMatrix();
    const TripleIndex index;
    std::vector<char> missing(index.size(), 0);
    size_t left = 0;
    for (const MatrixCase& c : all)
        index.forEach(c, [&](int t) {
            left += !missing[t];
            missing[t] = 1;
        });
    std::vector<MatrixCase> spread;
    while (left > 0) {
        const MatrixCase* best = nullptr;
        int bestCount = 0;
        for (const MatrixCase& c : all) {
            int count = 0;
            index.forEach(c, [&](int t) { count += missing[t]; });
            if (count > bestCount) {
                best = &c;
                bestCount = count;
            }
        }
        spread.push_back(*best);
        index.forEach(*best, [&](int t) {
            left -= missing[t];
            missing[t] = 0;
        });
    }
    return spread;
}

constexpr std::uint16_t kOtherCode = 0x6000;
constexpr int kOtherLine = 4;
const char kEndedText[] = "The program ended with exit code 0.";

// The matrix's program, compiled and run on the board: its globals (an
// int, a long, a string and a structure member) are set by main's first
// five statements, on lines 3 to 7; lines 8 to 80 read "    k = N;", line
// 80 loops.
const char* roadProgram()
{
    static const std::string text = [] {
        std::ostringstream source;
        source << "struct point { int x; int y; }; int k; int count; long total; char *name; struct point spot;\r\n"
               << "int main() {\r\n"
               << "    count = 1234;\r\n    total = 100000;\r\n    name = \"road\";\r\n    spot.x = 3;\r\n"
               << "    spot.y = -7;\r\n";
        for (int line = 8; line < 80; ++line)
            source << "    k = " << line << ";\r\n";
        source << "    for (;;) k = 80;\r\n}\r\n";
        return source.str();
    }();
    return text.c_str();
}
constexpr int kWatchedSteps = 5;

// The watches and the values their C means at the loop.
struct WatchedValue {
    const char* expression;
    const char* value;
};
constexpr WatchedValue kWatched[] = {
    {"count", "1234 (0x04D2)"},
    {"total", "100000 (0x000186A0)"},
    {"name", "\"road\""},
    {"spot.y", "-7 (0xFFF9)"},
};

std::function<void(TDialog&)> gDialogScript;

void runDialogScript(TDialog& dialog)
{
    if (gDialogScript)
        gDialogScript(dialog);
}

// The screen rectangle of the text at a line and column (both from 0) of a
// text window.
RECT textRect(cTextDisplay& view, int line, int column, int length)
{
    const int row = line + 1 - view.top();
    const int x = view.marginX() + view.cellWidth() * (column + 1 - view.left());
    RECT rect{x, row * view.cellHeight(), x + view.cellWidth() * length, (row + 1) * view.cellHeight()};
    MapWindowPoints(view.GetHandle(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class InViewMatrixTest : public ExecutionViewTest {
protected:
    void SetUp() override
    {
        ExecutionViewTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        previousHook_ = setDialogSetupHook(runDialogScript);
        runWatchedProgram();
        ASSERT_FALSE(HasFatalFailure());
        // The matrix's sources and the addresses of their statements.
        path = program_->path();
        for (std::uint16_t line = 3; line <= 80; ++line)
            addStatementSpan(QnString(path.c_str()), line, 5, makeAddr24(0, static_cast<std::uint16_t>(0x4000 + line)));
        folder.addFile("wide.c", wideSource().c_str());
        widePath = folder.file("wide.c");
        CharUpperA(widePath.data());
        for (std::uint16_t line = 4; line <= kFarLine; ++line)
            addStatementSpan(QnString(widePath.c_str()), line, line == kFarLine ? 201 : 5,
                             makeAddr24(0, static_cast<std::uint16_t>(kWideCode + line)));
        folder.addFile("other.c", "int other()\r\n{\r\n    int a;\r\n    a = 1;\r\n    return a;\r\n}\r\n");
        otherPath = folder.file("other.c");
        CharUpperA(otherPath.data());
        addStatementSpan(QnString(otherPath.c_str()), kOtherLine, 5,
                         makeAddr24(0, static_cast<std::uint16_t>(kOtherCode + kOtherLine)));
    }
    void TearDown() override
    {
        setDialogSetupHook(previousHook_);
        gDialogScript = nullptr;
        reset();
        setTargetOptions(savedOptions_);
        ExecutionViewTest::TearDown();
    }

    // The watched program compiled, written into the board, started and
    // stepped over the statements that set its globals: the board then
    // runs the watches the cases add.
    void runWatchedProgram()
    {
        getTargetOptions(savedOptions_);
        TCOptionsType options = savedOptions_;
        options.useTcp = 1;
        setTargetOptions(options);
        program_ = std::make_unique<DebugProgram>(roadProgram());
        gBusyBox.close();
        ASSERT_TRUE(program_->compiled()) << program_->listing();
        ASSERT_EQ(board.command("target cpu kx5"), "ok");
        openTarget();
        program_->download();
        ASSERT_EQ(startProgram(), 1);
        for (int step = 0; step < kWatchedSteps; ++step) {
            singleStep(3, 0);
            ASSERT_TRUE(pumpUntil([this] { return window_->executionShown; }));
        }
        watchedStop_ = gTargetRegisters;
        const std::uint16_t code = program_->statement("count = 1234").offset;
        ASSERT_TRUE(code < 0x4000 || code > 0x6100) << "the program's code at " << code
                                                    << " among the matrix's stop addresses";
        // Its editor goes as the cases start anew.
        reset();
    }

    // Every editor and debug window closed, nothing saved: as a new start.
    void reset()
    {
        gStartingAfterCompile = false;
        gDebugEditor = nullptr;
        while (cEditFrame* open = gEditFrames.head) {
            open->Destroy();
            delete open;
        }
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        pump();
        for (int which = 0; which < kDebugWindowCount; ++which)
            window_->placement(static_cast<DebugWindow>(which)).init(0);
        frame = nullptr;
        view = nullptr;
        window_->executionShown = false;
        window_->executionFile = QnString();
    }
    void closeDebugWindows()
    {
        for (int which = 0; which < kDebugWindowCount; ++which)
            if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
                ::SendMessageA(debug->GetHandle(), WM_CLOSE, 0, 0);
        pump();
    }

    // A rectangle in parts of the MDI client's width and height.
    RECT part(double left, double top, double right, double bottom) const
    {
        const RECT area = mdiArea();
        const LONG width = area.right - area.left;
        const LONG height = area.bottom - area.top;
        return RECT{static_cast<LONG>(width * left), static_cast<LONG>(height * top),
                    static_cast<LONG>(width * right), static_cast<LONG>(height * bottom)};
    }
    void place(HWND window, const RECT& rect)
    {
        ::MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    }

    static constexpr DebugWindow kSets[][6] = {
        {},
        {kWatchWindow, kStdioWindow},
        {kWatchWindow, kStdioWindow, kRegisterWindow, kStackWindow, kAssemblyWindow, kDumpWindow},
    };
    static std::vector<DebugWindow> windowsOf(int windows)
    {
        const int counts[] = {0, 2, 6};
        return std::vector<DebugWindow>(kSets[windows], kSets[windows] + counts[windows]);
    }

    // The watches added through the watch dialog (Add, then Cancel), as a
    // user adds them, and run by the board.
    void addWatches(cTextWatch& watch)
    {
        const TargetRegisters shown = gTargetRegisters;
        gTargetRegisters = watchedStop_;
        BoxRecorder boxes;
        for (const WatchedValue& watched : kWatched) {
            gDialogScript = [](TDialog& dialog) {
                dialog.SendMessage(WM_COMMAND, 103, 0);
                dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
            };
            watch.watchDialog(watched.expression);
            gDialogScript = nullptr;
            pump();
        }
        gTargetRegisters = shown;
        for (const RecordedBox& box : boxes.boxes())
            ADD_FAILURE() << "adding the watches: " << box.text;
        SourceWatchLists* lists = gDebugEditor ? &gDebugEditor->editor()->watchLists() : nullptr;
        ASSERT_TRUE(lists && lists->watches.count() == static_cast<int>(std::size(kWatched)))
            << (lists ? lists->watches.count() : -1) << " watches";
        runWatches(watch);
    }
    void runWatches(cTextWatch& watch)
    {
        watch.runWatches();
        ASSERT_TRUE(pumpUntil([] { return !gTcState.watchesRunning; }));
        pump();
    }

    // The case's debug windows opened (the watches added the first time,
    // run again after), with the run's output.
    void openWindows(int windows, bool addTheWatches)
    {
        if (windows == kEditorOnly)
            return;
        watchAndOutput("hello 0\r\nhello 1\r\n");
        cTextWatch* watch = window_->openWatchWindow(0);
        ASSERT_NE(watch, nullptr);
        if (addTheWatches)
            addWatches(*watch);
        else
            runWatches(*watch);
        if (windows == kAllDebugWindows) {
            window_->openRegisterWindow(kCreateWindow);
            window_->openStackWindow(kCreateWindow);
            window_->openAssemblyWindow(kCreateWindow);
            window_->openDumpWindow(kCreateWindow);
        }
        pump();
    }

    // The places the user gives the windows on the screen in use.
    void userPlaces()
    {
        const struct {
            DebugWindow which;
            RECT rect;
        } placed[] = {
            {kWatchWindow, part(0, 0.62, 0.5, 1)},
            {kStdioWindow, part(0.5, 0.62, 1, 1)},
            {kRegisterWindow, part(0.57, 0, 1, 0.3)},
            {kStackWindow, part(0.57, 0.3, 0.78, 0.6)},
            {kAssemblyWindow, part(0.78, 0.3, 1, 0.6)},
            {kDumpWindow, part(0.57, 0.45, 1, 0.6)},
        };
        for (const auto& p : placed)
            if (cFrame* debug = window_->debugFrame(p.which); debug && debug->GetHandle())
                place(debug->GetHandle(), p.rect);
        pump();
    }

    // On the larger screen the user placed the case's windows and ended the
    // session: their places are kept.
    void keepPlacesFrom(int screenIndex, int windows)
    {
        screen(kScreens[screenIndex].cx, kScreens[screenIndex].cy);
        openWindows(windows, true);
        userPlaces();
        for (DebugWindow which : windowsOf(windows))
            keptPlaces_[which] = windowRect(window_->debugFrame(which));
        for (DebugWindow which : windowsOf(windows))
            MapWindowPoints(nullptr, window_->GetHandle(), reinterpret_cast<POINT*>(&keptPlaces_[which]), 2);
        closeDebugWindows();
    }

    // Back on the larger screen after the session on the smaller one: each
    // window at the place the user gave it there.
    void backOnTheLargerScreen(int screenIndex, int windows)
    {
        closeDebugWindows();
        screen(kScreens[screenIndex].cx, kScreens[screenIndex].cy);
        openWindows(windows, false);
        for (DebugWindow which : windowsOf(windows)) {
            RECT shown = windowRect(window_->debugFrame(which));
            MapWindowPoints(nullptr, window_->GetHandle(), reinterpret_cast<POINT*>(&shown), 2);
            EXPECT_TRUE(sameRect(shown, keptPlaces_[which]))
                << "back on the larger screen window " << which << " at " << describe(shown) << ", the user's "
                << describe(keptPlaces_[which]);
        }
    }

    // The editors moved to where a user left them, off the client's corner.
    void editorsAside()
    {
        double offset = 0;
        for (cEditFrame* open = gEditFrames.head; open; open = open->nextEditor(), offset += 0.05) {
            ::SendMessageA(window_->GetHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(open->GetHandle()), 0);
            place(open->GetHandle(), part(0.2 + offset, 0.15 + offset, 0.7 + offset, 0.55 + offset));
        }
        pump();
    }
    std::vector<RECT> editorPlaces() const
    {
        std::vector<RECT> places;
        for (cEditFrame* open = gEditFrames.head; open; open = open->nextEditor()) {
            RECT rect = windowRect(open);
            MapWindowPoints(nullptr, window_->GetHandle(), reinterpret_cast<POINT*>(&rect), 2);
            places.push_back(rect);
        }
        return places;
    }
    // After Tile: the editors moved from where they stood, inside the
    // client, none over another.
    testing::AssertionResult editorsTiled(const std::vector<RECT>& before)
    {
        const std::vector<RECT> after = editorPlaces();
        const RECT area = part(0, 0, 1, 1);
        for (size_t i = 0; i < after.size(); ++i) {
            if (i < before.size() && sameRect(after[i], before[i]))
                return testing::AssertionFailure() << "editor " << i << " not arranged: " << describe(after[i]);
            if (!inside(after[i], area))
                return testing::AssertionFailure() << "editor " << i << " at " << describe(after[i]) << " outside "
                                                   << describe(area);
            for (size_t j = i + 1; j < after.size(); ++j) {
                RECT overlap{};
                if (IntersectRect(&overlap, &after[i], &after[j]))
                    return testing::AssertionFailure() << "editors " << i << " and " << j << " overlap at "
                                                       << describe(overlap);
            }
        }
        return testing::AssertionSuccess();
    }
    // After Cascade: the editors moved, each caption seen (inside the
    // client, under no other editor).
    testing::AssertionResult editorsCascaded(const std::vector<RECT>& before)
    {
        const std::vector<RECT> after = editorPlaces();
        const RECT area = screenClientRect(window_->GetHandle());
        const int caption = GetSystemMetrics(SM_CYCAPTION);
        size_t i = 0;
        for (cEditFrame* open = gEditFrames.head; open; open = open->nextEditor(), ++i) {
            if (i < before.size() && sameRect(after[i], before[i]))
                return testing::AssertionFailure() << "editor " << i << " not arranged: " << describe(after[i]);
            RECT strip = windowRect(open);
            strip.bottom = strip.top + caption;
            if (!inside(strip, area))
                return testing::AssertionFailure() << "caption of editor " << i << " at " << describe(strip)
                                                   << " outside " << describe(area);
            for (HWND above = GetWindow(open->GetHandle(), GW_HWNDPREV); above;
                 above = GetWindow(above, GW_HWNDPREV)) {
                RECT placed{};
                RECT overlap{};
                GetWindowRect(above, &placed);
                RECT grip = strip;
                grip.bottom = grip.top + caption / 2;
                const auto* editor = dynamic_cast<cEditFrame*>(TWindow::FromHandle(above));
                if (editor && IsWindowVisible(above) && IntersectRect(&overlap, &placed, &grip))
                    return testing::AssertionFailure() << "caption of editor " << i << " under another editor at "
                                                       << describe(placed);
            }
        }
        return testing::AssertionSuccess();
    }

    // A real click into each debug window beside the editor maximised
    // before the stop (which fills the part the debug windows leave): the
    // window becomes the active one, no window takes MDI's maximised state
    // and no window moves; the stop stays in view.
    void clickIntoEachDebugWindow(int windows)
    {
        for (DebugWindow which : windowsOf(windows)) {
            SCOPED_TRACE("a click into window " + std::to_string(which));
            cFrame* debug = window_->debugFrame(which);
            ASSERT_NE(debug, nullptr);
            std::vector<RECT> before;
            for (DebugWindow other : windowsOf(windows))
                before.push_back(windowRect(window_->debugFrame(other)));
            const RECT editorPlace = windowRect(frame);
            const RECT client = screenClientRect(debug->textClient()->GetHandle());
            clickAt(POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2});
            pump();
            EXPECT_EQ(window_->GetActiveMDIChild(), debug) << "the click did not reach the window";
            EXPECT_FALSE(frame->IsZoomed()) << "the editor in MDI's maximised state beside the debug windows";
            EXPECT_TRUE(sameRect(windowRect(frame), editorPlace)) << "the editor moved";
            size_t i = 0;
            for (DebugWindow other : windowsOf(windows)) {
                cFrame* shown = window_->debugFrame(other);
                EXPECT_TRUE(shown && shown->IsWindowVisible() && !shown->IsZoomed())
                    << "window " << other << " hidden or maximised";
                EXPECT_TRUE(sameRect(windowRect(shown), before[i]))
                    << "window " << other << " moved from " << describe(before[i]) << " to "
                    << describe(windowRect(shown));
                ++i;
            }
        }
        EXPECT_TRUE(outputSeen());
        EXPECT_TRUE(watchValuesSeen());
    }

    // The stop's file and line, and where its statements' code lies.
    struct Stop {
        int line;
        std::uint16_t code;
        const std::string* file;
    };
    Stop stopFor(int where) const
    {
        switch (where) {
        case 0: return Stop{3, 0x4000, &path};
        case 1: return Stop{80, 0x4000, &path};
        case 2: return Stop{4, kWideCode, &widePath};
        case 3: return Stop{kOtherLine, kOtherCode, &otherPath};
        default: return Stop{40, 0x4000, &path};
        }
    }

    void runCase(const MatrixCase& c)
    {
        SCOPED_TRACE(caseName(c));
        reset();
        const Stop stop = stopFor(c[kPlace]);
        // The program's editor is the debug editor, whose watches the watch
        // window shows; the stop after a horizontal scroll is in a second
        // file, opened in front.
        frame = openEditor(path);
        gDebugEditor = frame;
        if (c[kPlace] == 2)
            frame = openEditor(widePath);
        view = frame->editor();
        const int from = keptFrom(c[kLayout]);
        if (from >= 0)
            keepPlacesFrom(from, c[kWindows]);
        ASSERT_FALSE(HasFatalFailure());
        screen(kScreens[c[kScreen]].cx, kScreens[c[kScreen]].cy);
        if (c[kPlace] == 4)
            openEditor(path);
        if (c[kPlace] == 2)
            view->setCursor(textPosition(2, 306));
        openWindows(c[kWindows], from < 0);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<RECT> editorsBefore;
        if (c[kLayout] == kTiled || c[kLayout] == kCascaded) {
            editorsAside();
            editorsBefore = editorPlaces();
        }
        switch (c[kLayout]) {
        case kPlacedByUser:
            place(frame->GetHandle(), part(0, 0, 0.55, 0.6));
            userPlaces();
            break;
        case kEditorMaximised:
            ::SendMessageA(window_->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
            break;
        case kTiled: ::SendMessageA(window_->GetHandle(), WM_COMMAND, 100, 0); break;
        case kCascaded: ::SendMessageA(window_->GetHandle(), WM_COMMAND, 24361, 0); break;
        default: break;
        }
        pump();
        if (c[kLayout] == kTiled) {
            EXPECT_TRUE(editorsTiled(editorsBefore));
        }
        if (c[kLayout] == kCascaded) {
            EXPECT_TRUE(editorsCascaded(editorsBefore));
        }
        if (gStatusBar)
            gStatusBar->setMessage(kEndedText);
        switch (c[kStop]) {
        case 0: gStartingAfterCompile = true; break;
        case 2: stopAt(stop.line - 1, stop.code); break;   // the step's start
        case 3: {
            // The run-time error's box comes first, then the stop.
            BoxRecorder boxes;
            boxes.answerNext(IDOK);
            showMessage(1, "%s", "Run time error: divide by zero");
            break;
        }
        default: break;
        }
        stopAt(stop.line, stop.code);
        gStartingAfterCompile = false;
        // The window of the file in front is the one that shows the stop.
        cEditFrame* shown = cEditFrame::findByFileName(stop.file->c_str());
        ASSERT_NE(shown, nullptr) << "no editor of " << *stop.file;
        frame = shown;
        view = shown->editor();
        EXPECT_EQ(positionLine(window_->executionPos) + 1, stop.line);
        EXPECT_TRUE(lineSeen());
        if (c[kWindows] != kEditorOnly) {
            EXPECT_TRUE(outputSeen());
            EXPECT_TRUE(watchValuesSeen());
        }
        picture(caseName(c));
        // At 800 wide the status bar's fixed panes leave the message pane
        // too little room for any layout of the windows to help.
        if (c[kScreen] != 2) {
            EXPECT_TRUE(statusMessageSeen());
        }
        if (c[kLayout] == kEditorMaximised && c[kWindows] != kEditorOnly)
            clickIntoEachDebugWindow(c[kWindows]);
        if (from >= 0 && c[kWindows] != kEditorOnly) {
            backOnTheLargerScreen(from, c[kWindows]);
            stopAt(stop.line, stop.code);
            frame = cEditFrame::findByFileName(stop.file->c_str());
            view = frame->editor();
            EXPECT_TRUE(lineSeen());
            EXPECT_TRUE(outputSeen());
            EXPECT_TRUE(watchValuesSeen());
            picture(caseName(c) + ", back");
        }
    }

    // With VIREON_MATRIX_PICTURES naming a folder, a picture of the main
    // window there, to look at.
    void picture(std::string name)
    {
        const char* pictures = std::getenv("VIREON_MATRIX_PICTURES");
        if (!pictures || !*pictures)
            return;
        for (char& character : name)
            if (!std::isalnum(static_cast<unsigned char>(character)))
                character = '_';
        WindowCapture(frame_->GetHandle(), true).save(std::string(pictures) + "\\" + name + ".bmp");
    }

    // Each watch's value, as the watch window holds it in its lines, lies
    // where the user sees it: within the window's rows and columns, inside
    // the main window, under no other window.
    testing::AssertionResult watchValuesSeen()
    {
        cFrame* debug = window_->debugFrame(kWatchWindow);
        cTextDisplay* watch = debug ? debug->textClient() : nullptr;
        if (!watch)
            return testing::AssertionFailure() << "no watch window";
        for (const WatchedValue& watched : kWatched) {
            int found = -1;
            size_t column = std::string::npos;
            std::string row;
            for (int line = watch->lineCount() - 1; line >= 0 && found < 0; --line) {
                const char* text = watch->lockLine(line);
                row = text ? text : "";
                watch->unlockLine(line);
                if (row.rfind(std::string(watched.expression) + " ", 0) == 0 &&
                    (column = row.find(watched.value)) != std::string::npos)
                    found = line;
            }
            if (found < 0) {
                testing::AssertionResult failure = testing::AssertionFailure();
                failure << "no line of " << watched.expression << " shows " << watched.value << " in";
                for (int line = std::max(0, watch->lineCount() - 8); line < watch->lineCount(); ++line) {
                    const char* text = watch->lockLine(line);
                    failure << " [" << (text ? text : "") << "]";
                    watch->unlockLine(line);
                }
                return failure;
            }
            if (found + 1 < watch->top() || found + 1 >= watch->bottom() - 1)
                return testing::AssertionFailure() << "the line of " << watched.expression << " outside rows "
                                                   << watch->top() << ".." << watch->bottom() - 2;
            const RECT shown = textRect(*watch, found, static_cast<int>(column),
                                        static_cast<int>(std::strlen(watched.value)));
            if (!inside(shown, screenClientRect(watch->GetHandle())))
                return testing::AssertionFailure() << "the value of " << watched.expression << " at "
                                                   << describe(shown) << " beyond the window's "
                                                   << describe(screenClientRect(watch->GetHandle()));
            if (testing::AssertionResult seen = windowSeen(kWatchWindow, shown); !seen)
                return seen << " (the value of " << watched.expression << ")";
        }
        return testing::AssertionSuccess();
    }

    // The status bar's message pane shows the whole message inside the
    // main frame.
    testing::AssertionResult statusMessageSeen()
    {
        if (!gStatusBar)
            return testing::AssertionFailure() << "no status bar";
        const cStatItem& pane = gStatusBar->pane(cStatBar::Message);
        RECT shown{};
        GetWindowRect(pane.GetHandle(), &shown);
        const RECT frameArea = screenClientRect(frame_->GetHandle());
        RECT seen{};
        IntersectRect(&seen, &shown, &frameArea);
        HDC dc = GetDC(pane.GetHandle());
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(pane.GetHandle(), WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32A(dc, kEndedText, static_cast<int>(std::strlen(kEndedText)), &extent);
        SelectObject(dc, old);
        ReleaseDC(pane.GetHandle(), dc);
        if (!IsWindowVisible(pane.GetHandle()) || seen.right - seen.left < extent.cx)
            return testing::AssertionFailure() << "the message pane shows " << describe(seen) << " of "
                                               << extent.cx << " pixels of text";
        return testing::AssertionSuccess();
    }

    std::string widePath;
    std::string otherPath;

private:
    DialogSetupHook previousHook_ = nullptr;
    TCOptionsType savedOptions_{};
    std::unique_ptr<DebugProgram> program_;
    TargetRegisters watchedStop_{};
    RECT keptPlaces_[kDebugWindowCount]{};
};

// A spread of the matrix that covers every triple of its dimensions'
// values, in shards short enough for the suite.
constexpr int kShards = 65;

const std::vector<MatrixCase>& spreadOfTriples()
{
    static const std::vector<MatrixCase> spread = tripleSpread();
    return spread;
}

class InViewMatrixShard : public InViewMatrixTest, public testing::WithParamInterface<int> {};

TEST_P(InViewMatrixShard, EveryTripleOfScreenLayoutWindowsPlaceAndStopKeepsTheStopInView)
{
    const std::vector<MatrixCase>& spread = spreadOfTriples();
    for (size_t index = GetParam(); index < spread.size(); index += kShards)
        runCase(spread[index]);
}

INSTANTIATE_TEST_SUITE_P(Shards, InViewMatrixShard, testing::Range(0, kShards));

// The spread holds every triple that a useful case holds, and every place
// kept on a larger screen is brought to every smaller one.
TEST(InViewMatrixSpreadTest, HoldsEveryTripleAndEveryLargerScreenOntoEverySmaller)
{
    const std::vector<MatrixCase> all = wholeMatrix();
    const std::vector<MatrixCase>& spread = spreadOfTriples();
    RecordProperty("WholeMatrix", static_cast<int>(all.size()));
    RecordProperty("Spread", static_cast<int>(spread.size()));
    std::printf("the whole matrix: %zu cases; the spread of every triple: %zu cases\n", all.size(), spread.size());
    const TripleIndex index;
    std::vector<char> held(index.size(), 0);
    for (const MatrixCase& c : spread)
        index.forEach(c, [&](int t) { held[t] = 1; });
    for (const MatrixCase& c : all)
        index.forEach(c, [&](int t) { EXPECT_TRUE(held[t]) << "a triple of " << caseName(c) << " missing"; });
    std::set<std::pair<int, int>> moves;
    for (const MatrixCase& c : spread)
        if (keptFrom(c[kLayout]) >= 0)
            moves.insert({keptFrom(c[kLayout]), c[kScreen]});
    for (int from = 0; from < 6; ++from)
        for (int to = 0; to < 6; ++to) {
            const SIZE& larger = kScreens[from];
            const SIZE& smaller = kScreens[to];
            if (from != to && (larger.cx > smaller.cx || larger.cy > smaller.cy)) {
                EXPECT_EQ(moves.count({from, to}), 1u) << kValueNames[kScreen][from] << " onto "
                                                       << kValueNames[kScreen][to];
            }
        }
}

// Cases the matrix found: a stop near a file's start under the register or
// stack window's place, where no row of the editor is free; a stop in a
// short file opened under a window beside the code; places kept on a larger
// screen.
class InViewMatrixFound : public InViewMatrixTest, public testing::WithParamInterface<MatrixCase> {};

TEST_P(InViewMatrixFound, AStopUnderAWindowBesideTheCodeIsSeen)
{
    runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(AtTheFirstLine, InViewMatrixFound,
                         testing::Values(MatrixCase{1, 0, 2, 0, 1}, MatrixCase{1, 0, 2, 0, 3},
                                         MatrixCase{1, 4, 2, 0, 0}, MatrixCase{1, 4, 2, 0, 2}));
// Places kept on a larger screen with every debug window open: the windows
// pulled in beside the code lay over the watch and stdio windows' newest
// rows.
INSTANTIATE_TEST_SUITE_P(KeptPlacesPulledIn, InViewMatrixFound,
                         testing::Values(MatrixCase{1, kKeptFrom1920x1080, 2, 0, 0},
                                         MatrixCase{3, kKeptFrom1280x1024, 2, 4, 0},
                                         MatrixCase{3, kKeptFrom1920x1080, 2, 2, 1}));
INSTANTIATE_TEST_SUITE_P(InAShortFile, InViewMatrixFound,
                         testing::Values(MatrixCase{1, 4, 2, 3, 0}, MatrixCase{1, 5, 2, 0, 3},
                                         MatrixCase{1, 5, 2, 3, 1}));

// The whole matrix, run by bench/in_view_matrix (VIREON_WHOLE_MATRIX=1;
// VIREON_MATRIX_FROM and VIREON_MATRIX_COUNT take a part of it).
TEST_F(InViewMatrixTest, TheWholeMatrixKeepsTheStopInView)
{
    const char* whole = std::getenv("VIREON_WHOLE_MATRIX");
    if (!whole || std::string(whole) != "1")
        GTEST_SKIP() << "run by bench/in_view_matrix";
    const std::vector<MatrixCase> all = wholeMatrix();
    const char* fromText = std::getenv("VIREON_MATRIX_FROM");
    const char* countText = std::getenv("VIREON_MATRIX_COUNT");
    const size_t from = fromText ? std::strtoul(fromText, nullptr, 10) : 0;
    const size_t count = countText ? std::strtoul(countText, nullptr, 10) : all.size();
    for (size_t index = from; index < all.size() && index < from + count; ++index)
        runCase(all[index]);
}

} // namespace
