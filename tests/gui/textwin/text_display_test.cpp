// The text display base: positions, caret rules, keys, mouse, scrolling,
// focus notices and the beeping edit commands, on real windows.
#include "tests/gui/textwin/text_window_support.h"

#include "gui/textstore/buffer_notice.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxcirc.h"
#include "gui/textwin/vrxedit.h"
#include "gui/textwin/window_settings.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives text windows by direct calls and by real window messages, then checks the caret, the
// selection, the view and the notices sent. Two kinds of position meet here: text positions count
// lines and characters from 0, while display positions count from 1 and have tabs expanded.
// TextDisplayTest holds one window at a time; messages are sent, not posted, so their effect can
// be checked at once. Keys take Shift and Control from the static Modifiers flags, which a test
// sets before the key and clears after it. This guard changes the global tab width for one scope
// and restores it even when an ASSERT leaves the test early.
class TabWidth {
public:
    // The old width is saved in the initialiser list, before the body overwrites the global.
    explicit TabWidth(uint16_t width) : old_(gTabWidth) { gTabWidth = width; }
    ~TabWidth() { gTabWidth = old_; }
    // A copy would restore the width a second time, at the end of its own scope.
    TabWidth(const TabWidth&) = delete;
    TabWidth& operator=(const TabWidth&) = delete;

private:
    uint16_t old_;
};

// Writes a position as "(line,column)", both from 0, so that a failed comparison can be read
// without taking the packed number apart.
std::string where(uint32_t position)
{
    return "(" + std::to_string(positionLine(position)) + "," + std::to_string(positionColumn(position)) + ")";
}

class TextDisplayTest : public testing::Test {
protected:
    void open(std::vector<std::string> lines, int width = 420, int height = 260)
    {
        // Assigning deletes the previous LinesWindow object, so a test that opens several windows
        // destroys each one before the next open().
        window = std::make_unique<LinesWindow>(std::move(lines));
        showTestWindow(*window, width, height);
    }
    void TearDown() override
    {
        // The system window is destroyed while its object still exists. The messages left over are
        // then pumped so that they don't run into the next test.
        if (window && window->IsWindow())
            window->Destroy();
        window.reset();
        pumpMessages();
    }
    // The message carries no Shift or Control state; that comes from the Modifiers flags at the
    // time of the call.
    void key(int virtualKey) { window->SendMessage(WM_KEYDOWN, virtualKey, 0); }

    std::unique_ptr<LinesWindow> window;
    Modifiers modifiers;
};

TEST_F(TextDisplayTest, PositionsFollowTabStopsAndCharacters)
{
    TabWidth tabs(3);
    open({"\tx", "ab"});
    // The tab fills display columns 1 to 3, so "x", character 1, is shown in column 4.
    EXPECT_EQ(window->textToDisplay(textPosition(0, 1)).column, 4);
    // The whole width of the tab belongs to character 0 and column 4 to "x". Columns 5 and 6 lie
    // behind the text and give its end, 2.
    const int expected[] = {0, 0, 0, 1, 2, 2};   // display columns 1..6
    for (int column = 1; column <= 6; ++column) {
        DisplayPosition d{1, column};
        EXPECT_EQ(window->displayToText(d), textPosition(0, expected[column - 1])) << "display column " << column;
    }
    // There is no fifth line; the column falls back to 0 instead of keeping the 3 asked for.
    DisplayPosition missing{5, 3};
    EXPECT_EQ(positionColumn(window->displayToText(missing)), 0);
    DisplayPosition snapped{1, 2};
    // With the last argument true, the display position itself is corrected as well: column 2 is
    // inside the tab and becomes the tab's first column.
    window->displayToText(snapped, true);
    EXPECT_EQ(snapped.column, 1);

    EXPECT_TRUE(window->setCursor(textPosition(7, 1)));
    EXPECT_EQ(where(window->getCursor()), "(1,2)") << "beyond the last line: the end of the last line";
    // A line is worth 0x10000 in a packed position, so this is column 1 with the top bit of the
    // line half set.
    window->setCursor(0x80000000u | 1);
    EXPECT_EQ(where(window->getCursor()), "(0,1)") << "a negative position: line 0, same column";
}

TEST_F(TextDisplayTest, DoubleByteCharactersTakeTwoColumnsAndStayWhole)
{
    FixedDoubleByteSet doubleBytes;
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape before it. The bytes are "a" at 0, the double-byte character at 1 and 2, and "b" at
    // 3.
    open({"a\x82\xA0" "b"});
    // "a" takes display column 1 and the double-byte character columns 2 and 3, so "b" is shown in
    // 4.
    EXPECT_EQ(window->textToDisplay(textPosition(0, 3)).column, 4);
    EXPECT_TRUE(window->setCursor(textPosition(0, 2)));
    // Position 2 is the second byte of the character, so the caret goes back to its first byte.
    EXPECT_EQ(where(window->getCursor()), "(0,1)");
    EXPECT_EQ(window->nextCharPos(textPosition(0, 1)), textPosition(0, 3));
    EXPECT_EQ(window->prevCharPos(textPosition(0, 3)), textPosition(0, 1));
    EXPECT_FALSE(window->isCharBoundary(textPosition(0, 2)));
}

// One row of the key table: the text, the caret before the key, the key with or without Control,
// and the caret expected after it. Both carets are text positions, counted from 0.
struct KeyCase {
    const char* name;
    std::vector<std::string> lines;
    uint32_t caret;
    int key;
    bool control;
    uint32_t expected;
};

TEST_F(TextDisplayTest, KeysMoveTheCaret)
{
    TabWidth tabs(4);
    const std::vector<std::string> two{"abc", "defg"};
    // The vertical cases depend on the tab width of 4. In "\tab" the tab takes display columns 1
    // to 4, "a" column 5 and "b" column 6. Going down from character 5 of "abcdef", display column
    // 6, thus lands on "b", character 2; from character 2, display column 3, it lands inside the
    // tab and so on character 0. With no line to go to, Up moves to the start of the line and Down
    // to its end.
    const KeyCase cases[] = {
        {"Home", two, textPosition(0, 2), VK_HOME, false, textPosition(0, 0)},
        {"End", two, textPosition(0, 1), VK_END, false, textPosition(0, 3)},
        {"Ctrl+Home", two, textPosition(1, 2), VK_HOME, true, 0},
        {"Ctrl+End", two, 0, VK_END, true, textPosition(1, 4)},
        {"Left at column 0", two, textPosition(1, 0), VK_LEFT, false, textPosition(0, 3)},
        {"Left at position 0", two, 0, VK_LEFT, false, 0},
        {"Right at a line end", two, textPosition(0, 3), VK_RIGHT, false, textPosition(1, 0)},
        {"Ctrl+Right from 0", {"foo  bar"}, 0, VK_RIGHT, true, textPosition(0, 5)},
        {"Ctrl+Right from 5", {"foo  bar"}, textPosition(0, 5), VK_RIGHT, true, textPosition(0, 8)},
        {"Ctrl+Left from 8", {"foo  bar"}, textPosition(0, 8), VK_LEFT, true, textPosition(0, 5)},
        {"Ctrl+Left from 5", {"foo  bar"}, textPosition(0, 5), VK_LEFT, true, textPosition(0, 0)},
        {"Down keeps the display column", {"abcdef", "\tab"}, textPosition(0, 5), VK_DOWN, false, textPosition(1, 2)},
        {"Up keeps the display column", {"abcdef", "\tab"}, textPosition(1, 1), VK_UP, false, textPosition(0, 4)},
        {"Down into a tab", {"abcdef", "\tab"}, textPosition(0, 2), VK_DOWN, false, textPosition(1, 0)},
        {"Up on line 0", two, textPosition(0, 3), VK_UP, false, textPosition(0, 0)},
        {"Down on the last line", two, textPosition(1, 1), VK_DOWN, false, textPosition(1, 4)},
    };
    for (const KeyCase& c : cases) {
        open(c.lines);
        window->setCursor(c.caret);
        // Control is on for this one key only, so that opening the window and placing the caret in
        // the next case are not affected.
        Modifiers::control = c.control;
        key(c.key);
        Modifiers::control = false;
        EXPECT_EQ(where(window->getCursor()), where(c.expected)) << c.name;
        EXPECT_FALSE(window->hasSelection()) << c.name;
        // The next open() replaces the object, so its system window has to go first.
        window->Destroy();
    }
}

TEST_F(TextDisplayTest, ShiftSelectsAndAPlainMoveClears)
{
    open({"abcdef"});
    window->setCursor(textPosition(0, 2));
    Modifiers::shift = true;
    key(VK_RIGHT);
    Modifiers::shift = false;
    EXPECT_EQ(window->selectionAnchor(), textPosition(0, 2));
    EXPECT_EQ(window->selectionEnd(), textPosition(0, 3));
    // The plain key moves on from the selection's end, 3 to 4, and doesn't return to the anchor at
    // 2.
    key(VK_RIGHT);
    EXPECT_FALSE(window->hasSelection());
    EXPECT_EQ(window->getCursor(), textPosition(0, 4));

    // With selecting switched off, Shift and an arrow key must leave no selection behind.
    window->setSelectionAllowed(false);
    Modifiers::shift = true;
    key(VK_LEFT);
    Modifiers::shift = false;
    EXPECT_FALSE(window->hasSelection());
}

// Each text carries its own index from 0, so a line shown can be told by its text; its display
// line is one higher.
std::vector<std::string> numberedLines(int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

TEST_F(TextDisplayTest, ScrollingStaysInsideTheText)
{
    TabWidth tabs(4);
    open(numberedLines(100));
    const int codes[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION, SB_THUMBTRACK, SB_TOP, SB_BOTTOM, SB_ENDSCROLL};
    // Thumb positions below the first line, in the middle, one past the last line and far beyond
    // it.
    const int positions[] = {0, 50, 101, 30000};
    for (int start : {1, 50, 100})
        for (int code : codes)
            for (int position : positions) {
                // Every combination starts from a known top line, so an earlier one can't hide a
                // fault in the next.
                window->vScroll(SB_THUMBPOSITION, start);
                window->vScroll(code, position);
                EXPECT_GE(window->top(), 1) << code << " " << position;
                EXPECT_LE(window->top(), 100) << code << " " << position;
            }
    window->vScroll(SB_BOTTOM, 0);
    // The bottom means that the last line becomes the top line, not that the last page fills the
    // window.
    EXPECT_EQ(window->top(), 100);
    const int height = window->bottom() - window->top();
    window->vScroll(SB_THUMBPOSITION, 4);
    EXPECT_EQ(window->bottom() - window->top(), height) << "the height is kept";

    // With the tab width at 4, a page sideways moves four columns: 995 to 999, then only to the
    // limit of 1000, and back to 996.
    window->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 995), 0);
    window->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
    EXPECT_EQ(window->left(), 999);
    window->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
    EXPECT_EQ(window->left(), 1000);
    window->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGELEFT, 0), 0);
    EXPECT_EQ(window->left(), 996);
    window->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
    // Already at the left edge, two more steps must not go below 0. Sideways the view counts from
    // 0, while its top line counts from 1.
    window->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    window->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    EXPECT_EQ(window->left(), 0);
}

TEST_F(TextDisplayTest, PageAndControlKeysScroll)
{
    open(numberedLines(100));
    // A page is two lines less than the distance from top to bottom, so neighbouring pages
    // overlap.
    const int step = window->bottom() - window->top() - 2;
    ASSERT_GT(step, 2);
    window->vScroll(SB_THUMBPOSITION, 3);
    window->setCursor(textPosition(5, 2));
    key(VK_PRIOR);
    EXPECT_EQ(window->top(), 1) << "Page Up near the top stops at line 1";
    EXPECT_EQ(where(window->getCursor()), "(0,2)");
    key(VK_NEXT);
    EXPECT_EQ(window->top(), 1 + step);
    EXPECT_EQ(positionLine(window->getCursor()), step);

    window->vScroll(SB_THUMBPOSITION, 10);
    window->setCursor(textPosition(9, 1));   // display line 10: the top line
    Modifiers::control = true;
    key(VK_DOWN);
    EXPECT_EQ(window->top(), 11);
    EXPECT_EQ(where(window->getCursor()), "(10,1)") << "the caret follows the top line";
    key(VK_UP);
    EXPECT_EQ(window->top(), 10);
    EXPECT_EQ(where(window->getCursor()), "(10,1)") << "still visible: stays";
}

TEST_F(TextDisplayTest, ClicksPlaceTheCaretAndDragsSelect)
{
    open({"abcdefgh", "xy", "mnopqrst"});
    // A click in the right half of a character puts the caret behind it: "c" is character 2, so
    // the expected column is 3.
    const LPARAM rightHalf = pointParam(cellPoint(*window, 1, 3, 3));   // right half of 'c'
    window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, rightHalf);
    window->SendMessage(WM_LBUTTONUP, 0, rightHalf);
    EXPECT_EQ(where(window->getCursor()), "(0,3)");
    EXPECT_FALSE(window->hasSelection());

    const LPARAM pastEnd = pointParam(cellPoint(*window, 2, 7));
    window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pastEnd);
    window->SendMessage(WM_LBUTTONUP, 0, pastEnd);
    // Display column 7 is past the end of "xy", so the caret goes to the end of that line.
    EXPECT_EQ(where(window->getCursor()), "(1,2)");

    window->setCursor(textPosition(0, 1));
    // Display column 6 is text column 5, where the selection has to end.
    const LPARAM at5 = pointParam(cellPoint(*window, 1, 6));
    // For the mouse, Shift comes with the message itself as MK_SHIFT and not from the Modifiers
    // flags.
    window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at5);
    window->SendMessage(WM_LBUTTONUP, 0, at5);
    EXPECT_EQ(where(window->selectionAnchor()), "(0,1)") << "Shift+click extends from the old caret";
    EXPECT_EQ(where(window->selectionEnd()), "(0,5)");

    // The button is pressed at text position (2,1), which becomes the anchor; the move to display
    // column 5 then brings the end to (2,4).
    window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pointParam(cellPoint(*window, 3, 2)));
    EXPECT_TRUE(window->isDragging());
    window->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, pointParam(cellPoint(*window, 3, 5)));
    window->SendMessage(WM_LBUTTONUP, 0, pointParam(cellPoint(*window, 3, 5)));
    EXPECT_EQ(where(window->selectionAnchor()), "(2,1)");
    EXPECT_EQ(where(window->selectionEnd()), "(2,4)");
    EXPECT_FALSE(window->isDragging());
    // KillTimer fails when there is no such timer, so a false result shows that the drag's timer 1
    // is gone already.
    EXPECT_FALSE(KillTimer(window->GetHandle(), 1)) << "button up kills the timer";
}

TEST_F(TextDisplayTest, TheDragTimerScrollsFourLinesDownAndThreeUp)
{
    open(numberedLines(200));
    window->vScroll(SB_THUMBPOSITION, 50);
    // The press starts a drag on the third visible line; without a drag the timer messages below
    // would have nothing to extend.
    window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pointParam(cellPoint(*window, 52, 2)));
    const TRect client = window->GetClientRect();
    POINT below{client.Width() / 2, client.Height() + 40};
    // The cursor's place is given in screen coordinates, while the point was worked out from the
    // client area.
    ClientToScreen(window->GetHandle(), &below);
    {
        CursorAt cursor(below);
        // One tick of timer 1 is sent by hand, so the test needs no waiting. The message has no
        // mouse position, which is why the cursor is placed below the window first.
        window->SendMessage(WM_TIMER, 1, 0);
    }
    EXPECT_EQ(window->top(), 54);
    POINT above{client.Width() / 2, -40};
    ClientToScreen(window->GetHandle(), &above);
    {
        CursorAt cursor(above);
        window->SendMessage(WM_TIMER, 1, 0);
    }
    // The second tick starts from the new top: 50 + 4 = 54, then 54 - 3 = 51.
    EXPECT_EQ(window->top(), 51);
    EXPECT_EQ(positionLine(window->getCursor()), 50) << "the caret is on the new top line";
    EXPECT_TRUE(window->hasSelection());
    // Ends the drag, and with it the timer, before the window is destroyed.
    window->SendMessage(WM_LBUTTONUP, 0, 0);
}

TEST_F(TextDisplayTest, LosingTheMouseEndsTheDrag)
{
    open({"abcdefgh", "xy", "mnopqrst"});
    window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pointParam(cellPoint(*window, 1, 2)));
    ASSERT_TRUE(window->isDragging());
    // Another window takes the mouse; the button's release goes there.
    CaretNoticeRecorder other;
    // Giving the capture to another window makes the system tell the first one at once that it
    // lost it. No button-up message reaches the dragging window here.
    SetCapture(other.handle());
    ReleaseCapture();
    EXPECT_FALSE(window->isDragging());
    EXPECT_FALSE(KillTimer(window->GetHandle(), 1)) << "no auto-scroll goes on";

    // The next click is a click of its own.
    window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pointParam(cellPoint(*window, 3, 5)));
    window->SendMessage(WM_LBUTTONUP, 0, pointParam(cellPoint(*window, 3, 5)));
    // Had the old drag lived on, its anchor at (0,1) would now give a selection down to this
    // point.
    EXPECT_EQ(where(window->getCursor()), "(2,4)");
    EXPECT_FALSE(window->hasSelection());
}

TEST_F(TextDisplayTest, DoubleClickSelectsAnIdentifierOnly)
{
    open({"foo_bar1 + x"});
    // The order the system uses for a double click: down, up, double click, up. The last one must
    // not undo the selection.
    auto doubleClick = [this](POINT point) {
        const LPARAM at = pointParam(point);
        window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        window->SendMessage(WM_LBUTTONUP, 0, at);
        window->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        window->SendMessage(WM_LBUTTONUP, 0, at);
    };
    // Display column 4 is the underscore, which counts as part of the word, so all eight
    // characters are selected and the caret goes behind the last one.
    doubleClick(cellPoint(*window, 1, 4));
    EXPECT_EQ(window->selectionAnchor(), textPosition(0, 0));
    EXPECT_EQ(window->selectionEnd(), textPosition(0, 8));
    EXPECT_EQ(window->getCursor(), textPosition(0, 8));
    EXPECT_EQ(window->wordAt(textPosition(0, 3)), "foo_bar1");

    // Display column 11 is the blank between "+" and "x", character 10. No word is there, so only
    // the caret is placed.
    doubleClick(cellPoint(*window, 1, 11));
    EXPECT_FALSE(window->hasSelection());
    EXPECT_EQ(window->getCursor(), textPosition(0, 10));
    EXPECT_EQ(window->wordAt(textPosition(0, 10)), "");
}

TEST_F(TextDisplayTest, TheFocusedWindowReportsItsCaret)
{
    TabWidth tabs(4);
    CaretNoticeRecorder recorder;
    open({"\tabc", "de"});
    // The focus goes to the host and the notices from opening are dropped, so that the next caret
    // move is made by a window without focus.
    testHost().SetFocus();
    CaretNoticeRecorder::notices.clear();
    window->setCursor(textPosition(0, 2));
    EXPECT_TRUE(CaretNoticeRecorder::notices.empty()) << "not focused: no notice";
    window->SetFocus();
    pumpMessages();
    ASSERT_EQ(GetFocus(), window->GetHandle());
    ASSERT_FALSE(CaretNoticeRecorder::notices.empty());
    EXPECT_EQ(CaretNoticeRecorder::notices.back(), (std::pair<WPARAM, LPARAM>(1, MAKELPARAM(6, 1))));
    CaretNoticeRecorder::notices.clear();
    key(VK_DOWN);
    ASSERT_EQ(CaretNoticeRecorder::notices.size(), 1u);
    EXPECT_EQ(CaretNoticeRecorder::notices.back(), (std::pair<WPARAM, LPARAM>(1, MAKELPARAM(3, 2))));
    testHost().SetFocus();
    pumpMessages();
    // Losing the focus sends a notice of zeros, which no caret can produce as display lines and
    // columns count from 1.
    EXPECT_EQ(CaretNoticeRecorder::notices.back(), (std::pair<WPARAM, LPARAM>(0, 0)));
}

TEST_F(TextDisplayTest, TheBaseEditCommandsBeep)
{
    open({"abc"});
    BeepCounter beeps;
    // The base class has no editing of its own, so each of these five calls gives one beep.
    window->copy();
    window->cut();
    window->paste();
    window->undo();
    window->redo();
    EXPECT_EQ(BeepCounter::count, 5);
    // This one arrives as a menu command, so it also checks the way from the message to the
    // method.
    window->SendMessage(WM_COMMAND, 32, 0);
    EXPECT_EQ(BeepCounter::count, 6) << "command 32 reaches copy";
}

// The wheel scrolls every kind of text window (the base over lines, a ring
// window as the message, stdio and debug windows are, an editor over a
// file): the system's number of lines for each whole notch, both ways; part
// of a notch waits for the rest of the turn, and a turn the other way starts
// afresh. The view's first line and the scroll bar move together.
TEST(TextWindowWheelTest, TheWheelScrollsEveryTextWindowByTheSystemsLines)
{
    // The number of lines for a notch is a setting of the machine, so the expected positions are
    // worked out from it. The test can't run with 0, which turns wheel scrolling off.
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    ASSERT_GT(lines, 0u);
    ASSERT_LT(lines, 20u) << "a setting of whole pages or many lines: the steps below would reach the ends";
    const int step = static_cast<int>(lines);
    TempFolder folder;
    std::string fileText;
    for (const std::string& line : numberedLines(100))
        fileText += line + "\r\n";
    folder.addFile("wheel.c", fileText);

    struct Kind {
        const char* name;
        std::function<std::unique_ptr<cTextDisplay>()> make;
    };
    // Each window is made only when its turn comes and is held through the base class, so the same
    // steps run on all three. The editor's file lies in the folder above, which outlives the loop.
    const Kind kinds[] = {
        {"the base over lines", [] { return std::make_unique<LinesWindow>(numberedLines(100)); }},
        {"a ring window",
         [] {
             auto ring = std::make_unique<cTextCircular>(&testHost(), 200, 40, 0);
             for (const std::string& line : numberedLines(100))
                 ring->appendLine(line.c_str());
             return std::unique_ptr<cTextDisplay>(std::move(ring));
         }},
        {"an editor", [&] { return std::make_unique<cTextEdit>(&testHost(), folder.file("wheel.c").c_str()); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<cTextDisplay> window = kind.make();
        showTestWindow(*window);
        // The furthest position checked is 20 + 3 * 19 = 77, so a hundred lines keep the end of
        // the text out of the way.
        ASSERT_GE(window->lineCount(), 100);
        const auto wheel = [&](int turn) {
            // The turn is a signed number in the high word. Passing through int16_t and WORD keeps
            // its bits without spreading the sign: -120 becomes 0xFF88.
            window->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<int16_t>(turn))),
                                MAKELPARAM(20, 20));
            pumpMessages();
        };
        // The view and the scroll bar are checked together, because a view that scrolls alone
        // would leave the bar at the old line.
        const auto shows = [&](int top) {
            EXPECT_EQ(window->top(), top);
            EXPECT_EQ(window->GetScrollPos(SB_VERT), top) << "the scroll bar stays behind";
        };
        window->vScroll(SB_THUMBPOSITION, 20);
        wheel(-WHEEL_DELTA);
        // A negative turn, towards the user, moves down the text.
        shows(20 + step);
        wheel(WHEEL_DELTA);
        shows(20);
        wheel(-3 * WHEEL_DELTA);
        shows(20 + 3 * step);
        wheel(3 * WHEEL_DELTA);
        shows(20);
        // Half a notch, then the other half.
        wheel(-WHEEL_DELTA / 2);
        // Half a notch, 60 of 120, scrolls nothing yet but is remembered; the second half
        // completes the notch.
        shows(20);
        wheel(-WHEEL_DELTA / 2);
        shows(20 + step);
        // Half a notch down, then one up: the half is forgotten.
        wheel(-WHEEL_DELTA / 2);
        wheel(WHEEL_DELTA);
        // If the half were kept, -60 and 120 would leave 60, too little to scroll, and the top
        // would stay at 20 + step. Starting afresh, the full notch up counts.
        shows(20);
        // At the top it stays there.
        window->vScroll(SB_TOP, 0);
        wheel(WHEEL_DELTA);
        shows(1);
        // The system window goes before its object does at the end of the turn, and the leftover
        // messages are pumped before the next kind is made.
        window->Destroy();
        pumpMessages();
    }
}

} // namespace
