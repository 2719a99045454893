// At a stop the user sees the stopped line, the program's latest output and
// the watches at once: checked by the windows' rectangles and stacking
// order, in the IDE's first-start layout, with the editor maximised, with a
// window the user moved and with an editor reaching below the main window.
#include "compcore/link/tc_messages.h"
#include "compcore/project/ide_settings.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/shell/child_frames.h"
#include "gui/debugwin/register_window.h"
#include "gui/debugwin/vrxstdio.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textwin/text_position.h"
#include "tests/gui/app/debugger/debugger_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// A source of 80 lines: line N (from 1) reads "    kN = N;" with a short
// text, so that the space right of the code is blank.
std::string longSource()
{
    std::ostringstream text;
    text << "int main()\r\n{\r\n";
    for (int line = 3; line <= 80; ++line)
        text << "    k" << line << " = " << line << ";\r\n";
    return text.str();
}

RECT screenClientRect(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Whether a visible window above the frame (a child of the MDI client) lies
// over the rectangle.
bool coveredAbove(HWND frame, const RECT& rect)
{
    for (HWND above = GetWindow(frame, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        RECT placed{};
        RECT overlap{};
        GetWindowRect(above, &placed);
        if (IsWindowVisible(above) && IntersectRect(&overlap, &placed, &rect))
            return true;
    }
    return false;
}

std::string describe(const RECT& r)
{
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return out.str();
}

class ExecutionViewTest : public DebuggerTest {
protected:
    void SetUp() override
    {
        // A first start: no window has a place saved.
        for (FramePlacement& record : gPlacements)
            record.init(0);
        DebuggerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder.addFile("road.c", longSource().c_str());
        path = folder.file("road.c");
        for (std::uint16_t line = 3; line <= 80; ++line)
            addStatementSpan(QnString(path.c_str()), line, 5, makeAddr24(0, static_cast<std::uint16_t>(0x4000 + line)));
        gTargetRegisters = TargetRegisters();
        savedAutoOpen = gStdioAutoOpen;
        gStdioAutoOpen = 1;
    }
    void TearDown() override
    {
        gStdioAutoOpen = savedAutoOpen;
        DebuggerTest::TearDown();
        for (FramePlacement& record : gPlacements)
            record.init(0);
    }

    // The main frame as large as the screen it is used on.
    void screen(int width, int height)
    {
        ::MoveWindow(frame_->GetHandle(), 0, 0, width, height, TRUE);
        pump();
    }
    // The editor opened as the file command opens it, as the debug editor.
    void openDebugEditor()
    {
        frame = openEditor(path);
        gDebugEditor = frame;
        view = frame->editor();
    }
    // A watch added and the run's first output, as the IDE opens their
    // windows.
    void watchAndOutput(const char* output)
    {
        ASSERT_NE(window_->openWatchWindow(kCreateWindow), nullptr);
        resetStdioSession();
        putStdioText(reinterpret_cast<const std::uint8_t*>(output), static_cast<std::uint16_t>(std::strlen(output)));
        pump();
    }
    // The program stops at the line (from 1).
    void stopAt(int line)
    {
        gTargetRegisters.pc = makeAddr24(0, static_cast<std::uint16_t>(0x4000 + line));
        onTargetStopped(0);
        pump();
    }
    RECT mdiArea() const { return screenClientRect(window_->GetHandle()); }
    // The screen rectangle of the stopped line's text.
    RECT stoppedLineRect()
    {
        const int line = positionLine(window_->executionPos);
        const char* text = view->lockLine(line);
        const int length = text ? static_cast<int>(std::strlen(text)) : 0;
        view->unlockLine(line);
        const int width = view->cellWidth();
        const int height = view->cellHeight();
        const int row = line + 1 - view->top();
        RECT rect{view->marginX() + width * (4 + 1 - view->left()), row * height,
                  view->marginX() + width * (length + 1 - view->left()), (row + 1) * height};
        MapWindowPoints(view->GetHandle(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // The stopped line within the editor's rows and the main window, with no
    // window above the editor over its text.
    testing::AssertionResult lineSeen()
    {
        const int line = positionLine(window_->executionPos) + 1;
        if (line < view->top() || line >= view->bottom() - 1)
            return testing::AssertionFailure() << "line " << line << " outside rows " << view->top() << ".."
                                               << view->bottom() - 2;
        const RECT text = stoppedLineRect();
        if (!inside(text, mdiArea()) || !inside(text, screenClientRect(view->GetHandle())))
            return testing::AssertionFailure() << "line at " << describe(text) << " outside "
                                               << describe(mdiArea());
        if (coveredAbove(frame->GetHandle(), text))
            return testing::AssertionFailure() << "a window lies over the line at " << describe(text);
        return testing::AssertionSuccess();
    }
    // The debug window is shown within the main window and nothing above it
    // covers the rectangle (screen coordinates) of what it shows.
    testing::AssertionResult windowSeen(DebugWindow which, const RECT& shown)
    {
        cFrame* debug = window_->debugFrame(which);
        if (!debug || !debug->GetHandle() || !debug->IsWindowVisible())
            return testing::AssertionFailure() << "window " << which << " not shown";
        if (debug->IsIconic())
            return testing::AssertionFailure() << "window " << which << " minimised";
        if (!inside(shown, mdiArea()))
            return testing::AssertionFailure() << "window " << which << " shows " << describe(shown)
                                               << " outside " << describe(mdiArea());
        if (coveredAbove(debug->GetHandle(), shown))
            return testing::AssertionFailure() << "window " << which << " covered at " << describe(shown);
        return testing::AssertionSuccess();
    }
    // The stdio window's row with the latest output, seen.
    testing::AssertionResult outputSeen()
    {
        cTextStdio* stdio = window_->openStdioWindow(0);
        if (!stdio)
            return testing::AssertionFailure() << "no stdio window";
        int last = -1;
        for (int line = 0; line < stdio->lineCount(); ++line) {
            const char* text = stdio->lockLine(line);
            if (text && std::strspn(text, " ") != std::strlen(text))
                last = line;
            stdio->unlockLine(line);
        }
        if (last < 0)
            return testing::AssertionFailure() << "no output";
        if (last + 1 < stdio->top() || last + 1 >= stdio->bottom() - 1)
            return testing::AssertionFailure() << "output line " << last + 1 << " outside rows " << stdio->top();
        const int height = stdio->cellHeight();
        RECT row{0, (last + 1 - stdio->top()) * height, stdio->cellWidth() * 7, (last + 2 - stdio->top()) * height};
        MapWindowPoints(stdio->GetHandle(), nullptr, reinterpret_cast<POINT*>(&row), 2);
        return windowSeen(kStdioWindow, row);
    }
    testing::AssertionResult watchesSeen()
    {
        cFrame* watch = window_->debugFrame(kWatchWindow);
        if (!watch || !watch->textClient())
            return testing::AssertionFailure() << "no watch window";
        return windowSeen(kWatchWindow, screenClientRect(watch->textClient()->GetHandle()));
    }
    testing::AssertionResult allSeen()
    {
        testing::AssertionResult line = lineSeen();
        if (!line)
            return line;
        testing::AssertionResult output = outputSeen();
        if (!output)
            return output;
        return watchesSeen();
    }

    TempFolder folder;
    std::string path;
    cEditFrame* frame = nullptr;
    cTextEdit* view = nullptr;
    std::uint8_t savedAutoOpen = 1;
};

RECT windowRect(cFrame* frame)
{
    RECT rect{};
    if (frame && frame->GetHandle())
        GetWindowRect(frame->GetHandle(), &rect);
    return rect;
}

bool sameRect(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != 0;
}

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

// With the editor maximised the windows under it hide nothing: a stop and
// a step at lines already seen do not move the text, and the run's output
// leaves the editor maximised.
TEST_F(ExecutionViewTest, AMaximisedEditorKeepsItsTextStillAndStaysMaximised)
{
    screen(1024, 768);
    openDebugEditor();
    ::SendMessageA(window_->GetHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->GetHandle()), 0);
    pump();
    ASSERT_TRUE(frame->IsZoomed());
    stopAt(8);
    watchAndOutput("hello 0\r\n");
    EXPECT_TRUE(frame->IsZoomed()) << "the output took the editor out of its maximised state";
    const int top = view->top();
    stopAt(9);
    EXPECT_TRUE(lineSeen());
    EXPECT_EQ(view->top(), top);
    stopAt(10);
    EXPECT_TRUE(lineSeen());
    EXPECT_EQ(view->top(), top);
    EXPECT_TRUE(frame->IsZoomed());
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
