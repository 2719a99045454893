// Room for code at a stop: the rows and columns of text an editor shows
// beside the debug windows, counted in the editor's own font as the IDE
// starts with it (every window's font at its starting setting), on the
// screens from 800x600 to 1920x1080. Judged by the editor's client area,
// the cells of its font and the windows that lie over it.
#include "gui/textwin/window_settings.h"
#include "tests/gui/app/debugger/execution_view_fixture.h"
#include "tests/gui/app/debugger/window_layout_checks.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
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
    // The lines of the newest stop's block in the register window read
    // whole (the block has nine).
    int registerLines;
};

// The side of the largest square of the area (client coordinates) that none
// of the rectangles covers, and where it lies: room left unused between
// the windows and the client's edges. Measured on a grid of two pixels.
struct Unused {
    LONG side = 0;
    RECT at{};
};

Unused largestUnusedSquare(const RECT& area, const std::vector<RECT>& used)
{
    constexpr LONG kStep = 2;
    const LONG columns = (area.right - area.left) / kStep;
    const LONG rows = (area.bottom - area.top) / kStep;
    std::vector<LONG> previous(static_cast<size_t>(columns) + 1, 0);
    std::vector<LONG> current(previous.size(), 0);
    Unused found;
    for (LONG row = 0; row < rows; ++row) {
        for (LONG column = 0; column < columns; ++column) {
            const POINT cell{area.left + column * kStep + kStep / 2, area.top + row * kStep + kStep / 2};
            const bool covered = std::any_of(used.begin(), used.end(),
                                             [&](const RECT& r) { return PtInRect(&r, cell) != 0; });
            const size_t k = static_cast<size_t>(column) + 1;
            current[k] = covered ? 0 : 1 + std::min({previous[k], previous[k - 1], current[k - 1]});
            if (current[k] * kStep > found.side) {
                found.side = current[k] * kStep;
                found.at = RECT{cell.x + kStep / 2 - found.side, cell.y + kStep / 2 - found.side,
                                cell.x + kStep / 2, cell.y + kStep / 2};
            }
        }
        std::swap(previous, current);
    }
    return found;
}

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
        for (cEditFrame* editor : opened_) {
            editor->Destroy();
            delete editor;
        }
        opened_.clear();
        if (frame) {
            frame->Destroy();
            delete frame;
            frame = nullptr;
        }
        ExecutionViewTest::TearDown();
        for (int kind = 0; kind < kDisplayKindCount; ++kind)
            gDisplayOptions[kind].font = savedFonts_[kind];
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
            cEditFrame* editor = cEditFrame::findByFileName(folder.file(name).c_str());
            EXPECT_NE(editor, nullptr);
            opened_.push_back(editor);
            opened.push_back(editor);
        }
        return opened;
    }
    void command(unsigned id)
    {
        ::SendMessageA(window_->GetHandle(), WM_COMMAND, id, 0);
        pump();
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

    // The lines of the newest stop's block (the two of the execution point
    // and the seven of the registers) that the register window shows whole:
    // each line's text inside the window's text area and the main window's
    // client, under no window above the register window.
    int registerLinesSeen()
    {
        cFrame* registers = window_->debugFrame(kRegisterWindow);
        cTextDisplay* text = registers ? registers->textClient() : nullptr;
        if (!text || !text->GetHandle() || !registers->IsWindowVisible() || registers->IsIconic())
            return 0;
        const RECT client = screenClientRect(text->GetHandle());
        const int height = text->cellHeight();
        const int width = text->cellWidth();
        // The text's last line; the empty line after it holds the caret.
        const int last = text->lineCount() - 2;
        int seen = 0;
        for (int line = last - kBlockLines + 1; line <= last; ++line) {
            const char* bytes = text->lockLine(line);
            const int length = bytes ? static_cast<int>(std::strlen(bytes)) : 0;
            text->unlockLine(line);
            const int row = line + 1 - text->top();
            RECT shown{text->marginX() + width * (1 - text->left()), row * height,
                       text->marginX() + width * (std::max(length, 1) + 1 - text->left()), (row + 1) * height};
            MapWindowPoints(text->GetHandle(), nullptr, reinterpret_cast<POINT*>(&shown), 2);
            if (row >= 0 && inside(shown, client) && inside(shown, mdiArea()) &&
                !coveredAbove(registers->GetHandle(), shown))
                ++seen;
        }
        return seen;
    }
    static constexpr int kBlockLines = 9;

    std::vector<cEditFrame*> opened_;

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
    EXPECT_GE(registerLinesSeen(), c.registerLines)
        << "in " << describeWindow(window_->debugFrame(kRegisterWindow)->GetHandle());
    // The stack window's column is its own: it reaches down to the lower
    // third's windows, no room left unused under it.
    if (c.shown == Shown::kEveryDebugWindow) {
        const HWND stack = window_->debugFrame(kStackWindow)->GetHandle();
        const RECT lowerThird = placeInParent(window_->debugFrame(kWatchWindow)->GetHandle());
        EXPECT_LT(lowerThird.top - placeInParent(stack).bottom, view->cellHeight())
            << "under " << describeWindow(stack);
    }
    // Every debug window fills its part: beside the editor filling the part
    // they leave, no strip of the client lies unused between them and the
    // client's edges, and none lies over another.
    if (c.shown == Shown::kEveryDebugWindow) {
        std::vector<RECT> used{placeInParent(frame->GetHandle())};
        for (int which = 0; which < kDebugWindowCount; ++which) {
            const RECT place = placeInParent(window_->debugFrame(static_cast<DebugWindow>(which))->GetHandle());
            for (size_t other = 1; other < used.size(); ++other) {
                RECT common{};
                EXPECT_FALSE(IntersectRect(&common, &place, &used[other]))
                    << "window " << which << " at " << describe(place) << " over " << describe(used[other]);
            }
            used.push_back(place);
        }
        RECT area{};
        GetClientRect(window_->GetHandle(), &area);
        constexpr LONG kMargin = 8;
        const Unused unused = largestUnusedSquare(area, used);
        EXPECT_LE(unused.side, kMargin) << "room unused at " << describe(unused.at);
    }
    // With VIREON_LAYOUT_PICTURES naming a folder, a picture of the main
    // window goes there.
    if (const char* pictures = std::getenv("VIREON_LAYOUT_PICTURES"); pictures && *pictures)
        WindowCapture(frame_->GetHandle(), true)
            .save(std::string(pictures) + "\\room-" + caseName(testing::TestParamInfo<RoomCase>(c, 0)) + ".bmp");
}

constexpr TextRoom kSmallScreen{10, 40};
constexpr TextRoom kLargerScreen{15, 60};
constexpr TextRoom kEveryWindow{10, 40};
// On the smallest screen beside every debug window: the rows and columns an
// arranged editor keeps at least.
constexpr TextRoom kLeastEditor{4, 24};

INSTANTIATE_TEST_SUITE_P(
    Screens, RoomAtAStopTest,
    testing::Values(RoomCase{{800, 600}, Shown::kWatchStdioRegistersDisassembly, kSmallScreen, 9},
                    RoomCase{{1024, 768}, Shown::kWatchStdioRegistersDisassembly, kLargerScreen, 9},
                    RoomCase{{1280, 1024}, Shown::kWatchStdioRegistersDisassembly, kLargerScreen, 9},
                    RoomCase{{1920, 1080}, Shown::kWatchStdioRegistersDisassembly, kLargerScreen, 9},
                    RoomCase{{800, 600}, Shown::kEveryDebugWindow, kLeastEditor, 9},
                    RoomCase{{1024, 768}, Shown::kEveryDebugWindow, kEveryWindow, 9},
                    RoomCase{{1280, 1024}, Shown::kEveryDebugWindow, kEveryWindow, 9},
                    RoomCase{{1366, 768}, Shown::kEveryDebugWindow, kEveryWindow, 9},
                    RoomCase{{1600, 900}, Shown::kEveryDebugWindow, kEveryWindow, 9},
                    RoomCase{{1920, 1080}, Shown::kEveryDebugWindow, kEveryWindow, 9}),
    caseName);

// ---- Window > Cascade and Tile at a stop

constexpr unsigned kCascade = 24361;
constexpr unsigned kTileHorizontally = 99;
constexpr unsigned kTileVertically = 100;

struct Arranged {
    SIZE screen;
    unsigned command;
    const char* name;
};

class ArrangedAtAStopTest : public RoomForCodeTest, public testing::WithParamInterface<Arranged> {};

// Twelve editors beside every debug window, the user's newer files over the
// stopped one: right after the arrangement (not only at the next stop) the
// stopped line is seen in its editor. From 1024x768 on every caption can be
// grabbed; at 800x600, where the part the debug windows leave holds no
// cascade of twelve whole captions, each editor's caption keeps a stretch to
// grab that no debug window covers.
TEST_P(ArrangedAtAStopTest, TheStoppedLineStaysSeenRightAfterTheArrangement)
{
    const Arranged& c = GetParam();
    screen(c.screen.cx, c.screen.cy);
    openDebugEditor();
    openDebugWindows(Shown::kEveryDebugWindow);
    stopAt(60);
    std::vector<cEditFrame*> editors = openFiles(11);
    editors.push_back(frame);
    command(c.command);
    EXPECT_TRUE(lineSeen());
    if (c.screen.cx >= 1024) {
        EXPECT_TRUE(everyCaptionGrabbable(window_->GetHandle()));
        return;
    }
    std::vector<RECT> debugPlaces;
    for (int which = 0; which < kDebugWindowCount; ++which)
        if (cFrame* debug = window_->debugFrame(static_cast<DebugWindow>(which)); debug && debug->GetHandle())
            debugPlaces.push_back(placeInParent(debug->GetHandle()));
    for (cEditFrame* editor : editors) {
        const RECT strip = captionStrip(editor->GetHandle());
        const LONG middle = (strip.top + strip.bottom) / 2;
        LONG run = 0;
        LONG longest = 0;
        for (LONG x = strip.left; x < strip.right; x += 4) {
            const POINT point{x, middle};
            const bool covered = std::any_of(debugPlaces.begin(), debugPlaces.end(),
                                             [&](const RECT& place) { return PtInRect(&place, point) != 0; });
            run = covered ? 0 : run + 4;
            longest = std::max(longest, run);
        }
        EXPECT_GE(longest, 32) << "the caption of " << describeWindow(editor->GetHandle());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ArrangedAtAStopTest,
                         testing::Values(Arranged{{1024, 768}, kCascade, "Cascade"},
                                         Arranged{{1024, 768}, kTileHorizontally, "TileHorizontally"},
                                         Arranged{{800, 600}, kTileVertically, "TileVertically"},
                                         Arranged{{800, 600}, kCascade, "Cascade"},
                                         Arranged{{1920, 1080}, kCascade, "Cascade"}),
                         [](const testing::TestParamInfo<Arranged>& info) {
                             return std::to_string(info.param.screen.cx) + "x" +
                                    std::to_string(info.param.screen.cy) + info.param.name;
                         });

} // namespace
