// Room for code at a stop: the rows and columns of text an editor shows
// beside the debug windows, counted in the editor's own font as the IDE
// starts with it (every window's font at its starting setting), on the
// screens from 800x600 to 1920x1080. Judged by the editor's client area,
// the cells of its font and the windows that lie over it.
#include "gui/textwin/window_settings.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/gui/app/debugger/window_layout_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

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

// The text an editor shows: whole rows and whole columns of its font.
struct TextRoom {
    int rows = 0;
    int columns = 0;
};

enum class Shown {
    kWatchStdioRegistersDisassembly,   // what a user keeps open at most stops
    kEveryDebugWindow,
};

struct RoomCase {
    SIZE screen;
    Shown shown;
    TextRoom least;
};

std::string caseName(const testing::TestParamInfo<RoomCase>& info)
{
    const RoomCase& c = info.param;
    return std::to_string(c.screen.cx) + "x" + std::to_string(c.screen.cy) +
           (c.shown == Shown::kEveryDebugWindow ? "EveryDebugWindow" : "WatchStdioRegistersDisassembly");
}

class RoomForCodeTest : public ExecutionViewTest {
protected:
    void SetUp() override
    {
        for (int kind = 0; kind < kDisplayKindCount; ++kind) {
            savedFonts_[kind] = gDisplayOptions[kind].font;
            gDisplayOptions[kind].font = startingFont();
        }
        ExecutionViewTest::SetUp();
    }
    void TearDown() override
    {
        if (frame) {
            frame->Destroy();
            delete frame;
            frame = nullptr;
        }
        ExecutionViewTest::TearDown();
        for (int kind = 0; kind < kDisplayKindCount; ++kind)
            gDisplayOptions[kind].font = savedFonts_[kind];
    }
    void openDebugWindows(Shown shown)
    {
        watchAndOutput("hello 0\r\nhello 1\r\n");
        window_->openRegisterWindow(kCreateWindow);
        window_->openAssemblyWindow(kCreateWindow);
        if (shown == Shown::kEveryDebugWindow) {
            window_->openStackWindow(kCreateWindow);
            window_->openDumpWindow(kCreateWindow);
            window_->openMessageWindow(kCreateWindow);
        }
        pump();
    }
    // The rows and columns of the editor's text area (its client area
    // right of the margin) that lie inside the main window's client and
    // under no window above the editor: a row counts when all of its
    // width is seen.
    TextRoom roomSeen() const
    {
        RECT text = screenClientRect(view->GetHandle());
        text.left += view->marginX();
        RECT seen{};
        const RECT area = mdiArea();
        IntersectRect(&seen, &text, &area);
        TextRoom room;
        const int height = view->cellHeight();
        const int width = view->cellWidth();
        if (height <= 0 || width <= 0 || IsRectEmpty(&seen))
            return room;
        room.columns = (seen.right - seen.left) / width;
        for (LONG top = text.top; top + height <= text.bottom; top += height) {
            const RECT row{seen.left, top, seen.left + room.columns * width, top + height};
            if (row.top >= seen.top && row.bottom <= seen.bottom && !coveredAbove(frame->GetHandle(), row))
                ++room.rows;
        }
        return room;
    }

private:
    std::array<LOGFONTA, kDisplayKindCount> savedFonts_{};
};

class RoomAtAStopTest : public RoomForCodeTest, public testing::WithParamInterface<RoomCase> {};

// The user maximises the stopped editor: it fills the part the debug
// windows leave, and that part holds the rows and columns asked for the
// screen, the stopped line seen among them.
TEST_P(RoomAtAStopTest, TheMaximisedEditorShowsTheRowsAndColumnsOfItsScreen)
{
    const RoomCase& c = GetParam();
    screen(c.screen.cx, c.screen.cy);
    openDebugEditor();
    openDebugWindows(c.shown);
    stopAt(30);
    ::SendMessageA(frame->GetHandle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    pump();
    stopAt(40);
    const TextRoom room = roomSeen();
    EXPECT_GE(room.rows, c.least.rows) << "in " << describe(placeInParent(frame->GetHandle()));
    EXPECT_GE(room.columns, c.least.columns) << "in " << describe(placeInParent(frame->GetHandle()));
    EXPECT_TRUE(allSeen());
}

constexpr TextRoom kSmallScreen{10, 40};
constexpr TextRoom kLargerScreen{15, 60};
constexpr TextRoom kEveryWindow{10, 40};

INSTANTIATE_TEST_SUITE_P(
    Screens, RoomAtAStopTest,
    testing::Values(RoomCase{{800, 600}, Shown::kWatchStdioRegistersDisassembly, kSmallScreen},
                    RoomCase{{1024, 768}, Shown::kWatchStdioRegistersDisassembly, kLargerScreen},
                    RoomCase{{1280, 1024}, Shown::kWatchStdioRegistersDisassembly, kLargerScreen},
                    RoomCase{{1920, 1080}, Shown::kWatchStdioRegistersDisassembly, kLargerScreen},
                    RoomCase{{1024, 768}, Shown::kEveryDebugWindow, kEveryWindow},
                    RoomCase{{1280, 1024}, Shown::kEveryDebugWindow, kEveryWindow},
                    RoomCase{{1920, 1080}, Shown::kEveryDebugWindow, kEveryWindow}),
    caseName);

} // namespace
