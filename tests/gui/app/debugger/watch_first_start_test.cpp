// A watch's value on the smallest screen at a first start: the watch window
// where the layout puts it beside the stdio and message windows, in the
// starting font, shows a string's whole value inside its client area and
// under no other window. Judged by the text of the watch's line and the
// rectangle its value takes on screen, against the simulated board.
#include "compcore/link/tc_messages.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textstore/source_watches.h"
#include "gui/textwin/window_settings.h"
#include "tests/gui/app/debugger/board_debug.h"
#include "tests/support/message_pump.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

const char kStringProgram[] = R"(/* A string to watch. */
char *title;

int main()
{
    title = "watch this value 1";
    title = title + 1;                          /* watched */
    return 0;
}
)";

// The font every text window has on a first start: 10 points of Courier New
// at the screen's resolution, fixed pitch.
LOGFONTA startingFont()
{
    HDC screen = GetDC(nullptr);
    const int perInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    LOGFONTA font{};
    font.lfHeight = ((perInch > 0 ? perInch : 96) * 10 + 71) / -72;
    lstrcpynA(font.lfFaceName, "Courier New", LF_FACESIZE);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = 1;
    font.lfPitchAndFamily = FIXED_PITCH;
    return font;
}

struct FirstStart {
    SIZE screen;
    bool messages;   // the Messages window left open by the compile
};

class WatchAtFirstStartTest : public BoardDebugTest, public testing::WithParamInterface<FirstStart> {
protected:
    const char* programSource() const override { return kStringProgram; }
    void SetUp() override
    {
        for (FramePlacement& record : gPlacements)
            record.init(0);
        for (int kind = 0; kind < kDisplayKindCount; ++kind) {
            savedFonts_[kind] = gDisplayOptions[kind].font;
            gDisplayOptions[kind].font = startingFont();
        }
        BoardDebugTest::SetUp();
    }
    void TearDown() override
    {
        if (editor)
            editor->watchLists().watches.clear();
        BoardDebugTest::TearDown();
        for (int kind = 0; kind < kDisplayKindCount; ++kind)
            gDisplayOptions[kind].font = savedFonts_[kind];
        for (FramePlacement& record : gPlacements)
            record.init(0);
    }

private:
    std::array<LOGFONTA, kDisplayKindCount> savedFonts_{};
};

TEST_P(WatchAtFirstStartTest, AStringsValueIsSeenWhole)
{
    const FirstStart& c = GetParam();
    ::MoveWindow(frame_->GetHandle(), 0, 0, c.screen.cx, c.screen.cy, TRUE);
    pump();
    ASSERT_EQ(startProgram(), 1);
    window_->setDebugMode(1);
    editor->setCursor(statementStart("/* watched */"));
    editor->SendMessage(WM_COMMAND, 67);
    runProgram();
    ASSERT_TRUE(waitForStop());
    if (c.messages) {
        ASSERT_NE(window_->openMessageWindow(kCreateWindow), nullptr);
    }
    ASSERT_NE(window_->openStdioWindow(kCreateWindow), nullptr);
    cTextWatch* watch = window_->openWatchWindow(kCreateWindow);
    ASSERT_NE(watch, nullptr);
    pump();
    editor->watchLists().watches.insert(-1, "title");
    watch->runWatches();
    ASSERT_TRUE(pumpUntil([] { return !gTcState.watchesRunning; }));
    pump();

    std::string value = editor->watchLists().watches.textsAt(0).value;
    value.erase(value.find_last_not_of(' ') + 1);
    // The longest string a value shows whole: 18 characters in quotes.
    ASSERT_NE(value.find("\"watch this value 1\""), std::string::npos) << value;
    const int line = watch->lineCount() - 2;
    const char* text = watch->lockLine(line);
    const std::string shown = text ? text : "";
    watch->unlockLine(line);
    const std::size_t at = shown.find(value);
    ASSERT_NE(at, std::string::npos) << "the line \"" << shown << "\" cuts the value \"" << value << "\"";

    // Where the value stands on screen: inside the window's client area and
    // the main window's, under no other window.
    const int width = watch->cellWidth();
    const int height = watch->cellHeight();
    const int from = static_cast<int>(at) + 1 - watch->left();
    const int row = line + 1 - watch->top();
    RECT rect{watch->marginX() + width * from, row * height,
              watch->marginX() + width * (from + static_cast<int>(value.size())), (row + 1) * height};
    MapWindowPoints(watch->GetHandle(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_TRUE(inside(rect, screenClientRect(watch->GetHandle())))
        << "the value at " << describe(rect) << ", the watch window's text in "
        << describe(screenClientRect(watch->GetHandle()));
    EXPECT_TRUE(inside(rect, screenClientRect(window_->GetHandle())));
    HWND frame = window_->debugFrame(kWatchWindow)->GetHandle();
    for (HWND above = GetWindow(frame, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        RECT placed{};
        RECT common{};
        GetWindowRect(above, &placed);
        EXPECT_FALSE(IsWindowVisible(above) && IntersectRect(&common, &placed, &rect))
            << "a window at " << describe(placed) << " over the value";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WatchAtFirstStartTest,
                         testing::Values(FirstStart{{800, 600}, false}, FirstStart{{800, 600}, true},
                                         FirstStart{{1024, 768}, true}),
                         [](const testing::TestParamInfo<FirstStart>& info) {
                             return std::to_string(info.param.screen.cx) + "x" +
                                    std::to_string(info.param.screen.cy) +
                                    (info.param.messages ? "WithMessages" : "WatchAndStdio");
                         });

} // namespace
