// Test support: the IDE's main window as large as a screen, a long source
// in an editor, the watch and stdio windows with output, stops at its lines,
// and whether the stopped line, the newest output row and the watches are
// seen, judged by the windows' rectangles and stacking order.
#pragma once

#include "compcore/link/tc_messages.h"
#include "compcore/project/ide_settings.h"
#include "compcore/tables/breakpoints.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/shell/child_frames.h"
#include "gui/debugwin/vrxstdio.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textwin/text_position.h"
#include "tests/gui/app/debugger/debugger_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

// A source of 80 lines: line N (from 1) reads "    kN = N;" with a short
// text, so that the space right of the code is blank.
inline std::string longSource()
{
    std::ostringstream text;
    text << "int main()\r\n{\r\n";
    for (int line = 3; line <= 80; ++line)
        text << "    k" << line << " = " << line << ";\r\n";
    return text.str();
}

// Whether a visible window above the frame (a child of the MDI client) lies
// over the rectangle.
// The visible window above the frame that lies over the rectangle (screen
// coordinates), if any.
inline HWND windowOver(HWND frame, const RECT& rect)
{
    for (HWND above = GetWindow(frame, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        RECT placed{};
        RECT overlap{};
        GetWindowRect(above, &placed);
        if (IsWindowVisible(above) && IntersectRect(&overlap, &placed, &rect))
            return above;
    }
    return nullptr;
}

inline bool coveredAbove(HWND frame, const RECT& rect)
{
    return windowOver(frame, rect) != nullptr;
}

// "the <caption> window at (l,t)-(r,b)", for a failure's message.
inline std::string describeWindow(HWND window)
{
    char caption[128] = "";
    GetWindowTextA(window, caption, sizeof caption);
    RECT placed{};
    GetWindowRect(window, &placed);
    return std::string("\"") + caption + "\" at (" + std::to_string(placed.left) + "," + std::to_string(placed.top) +
           ")-(" + std::to_string(placed.right) + "," + std::to_string(placed.bottom) + ")";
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
        RECT shown{};
        GetWindowRect(frame_->GetHandle(), &shown);
        // The test display must be larger than the screen (./run-tests gives
        // it 2048x1536): a window covering the whole display is cut to it.
        EXPECT_EQ(shown.right - shown.left, width) << "the main window not as wide as the screen";
        EXPECT_EQ(shown.bottom - shown.top, height) << "the main window not as high as the screen";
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
    // The program stops at the line (from 1) of the file whose statements
    // lie from the address on.
    void stopAt(int line, std::uint16_t firstAddress = 0x4000)
    {
        gTargetRegisters.pc = makeAddr24(0, static_cast<std::uint16_t>(firstAddress + line));
        onTargetStopped(0);
        pump();
    }
    RECT mdiArea() const { return screenClientRect(window_->GetHandle()); }
    // The screen rectangle of the stopped statement's text, from its start
    // to the line's end.
    RECT stoppedLineRect()
    {
        const int line = positionLine(window_->executionPos);
        const char* text = view->lockLine(line);
        const int length = text ? static_cast<int>(std::strlen(text)) : 0;
        view->unlockLine(line);
        const int from = view->textToDisplay(window_->executionPos).column;
        const int to = view->textToDisplay(textPosition(line, length)).column;
        const int width = view->cellWidth();
        const int height = view->cellHeight();
        const int row = line + 1 - view->top();
        RECT rect{view->marginX() + width * (from - view->left()), row * height,
                  view->marginX() + width * (to - view->left()), (row + 1) * height};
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
        if (HWND over = windowOver(debug->GetHandle(), shown))
            return testing::AssertionFailure() << "window " << which << " covered at " << describe(shown) << " by "
                                               << describeWindow(over);
        return testing::AssertionSuccess();
    }
    // The stdio window's row with the latest output, seen.
    testing::AssertionResult outputSeen()
    {
        cTextStdio* stdio = window_->openStdioWindow(0);
        if (!stdio)
            return testing::AssertionFailure() << "no stdio window";
        const int last = lastWrittenLine(*stdio);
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

inline RECT windowRect(cFrame* frame)
{
    RECT rect{};
    if (frame && frame->GetHandle())
        GetWindowRect(frame->GetHandle(), &rect);
    return rect;
}

inline bool sameRect(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != 0;
}

