// The stdio terminal: what the target's bytes do to the screen, the cursor
// and the colours; the keys it queues for the target; sizes from outside.
#include "tests/gui/textwin/text_window_support.h"

#include "gui/debugwin/vrxstdio.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/window_settings.h"
#include "tests/support/box_recorder.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds byte strings to a real terminal window and checks the lines, cell colours, cursor, key
// queue and scroll position that result. The fixture saves the global options and sets known ones;
// a test then changes those it needs and calls open(), which builds a new terminal under them, so
// the order matters. put() sends one byte at a time, while the tests of output in runs hand over
// whole blocks. line() and colours() read the cells back for comparison.
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
// A COLORREF holds red in its lowest byte and blue in its third, so 0x5555FF is red 255, green 85
// and blue 85, and 0xAA0000 is a pure blue.
constexpr COLORREF kLightRed = 0x5555FF;
constexpr COLORREF kLightGrey = 0xAAAAAA;
constexpr COLORREF kBlue = 0xAA0000;

class StdioTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The options are globals shared with other tests. Both are copied before anything is
        // overwritten, since the tests and the terminal itself (which writes back maxRows) change
        // them later.
        saved_ = gStdioOptions;
        savedDisplay_ = gDisplayOptions[kStdioDisplay];
        gStdioOptions.ansiEscapes = 1;
        gStdioOptions.dosColors = 0;
        gStdioOptions.ansiArrows = 0;
        gStdioOptions.dosArrows = 0;
        gStdioOptions.cursor = 0;
        gStdioOptions.halfDuplex = 0;
        // The limits in the cursor tests follow from these two: the last line is 11 and the last
        // column 79, both counted from 0.
        gStdioOptions.maxRows = 12;
        gStdioOptions.maxCols = 80;
        gDisplayOptions[kStdioDisplay].font = testFont();
        gDisplayOptions[kStdioDisplay].foreground = {0, kBlack};
        gDisplayOptions[kStdioDisplay].background = {0, kWhite};
    }
    void TearDown() override
    {
        // The window goes before the options are put back, so it never lives under settings other
        // than the test's.
        terminal_.reset();
        gStdioOptions = saved_;
        gDisplayOptions[kStdioDisplay] = savedDisplay_;
    }

    cTextStdio& open()
    {
        // A test may call open() again to start afresh. The new terminal is built before the
        // assignment deletes the old one, so two exist for a moment, and a reference from an
        // earlier call is dead afterwards.
        terminal_ = std::make_unique<cTextStdio>(&testHost());
        terminal_->Attr.X = 0;
        terminal_->Attr.Y = 0;
        terminal_->Attr.W = 460;
        terminal_->Attr.H = 300;
        terminal_->Create();
        terminal_->Show(SW_SHOWNORMAL);
        terminal_->clear();
        pumpMessages();
        return *terminal_;
    }
    void put(const std::string& bytes)
    {
        for (char c : bytes)
            terminal_->putTerminalByte(static_cast<uint8_t>(c));
    }
    std::string line(int number)
    {
        const char* text = terminal_->lockLine(number);
        // The text is copied before the line is unlocked. A line that cannot be had reads as
        // "(none)", which keeps it apart from a blank one, which reads as "" once its trailing
        // blanks are cut.
        std::string result = text ? text : "(none)";
        terminal_->unlockLine(number);
        const size_t end = result.find_last_not_of(' ');
        return end == std::string::npos ? "" : result.substr(0, end + 1);
    }
    // The colours (background, text) of one cell.
    std::pair<COLORREF, COLORREF> colours(int lineNumber, int column)
    {
        const cRangeData* data = nullptr;
        const cRangeTree* tree = terminal_->colorRanges();
        // 0xFFFFFFFF differs from white, 0x00FFFFFF, so a cell without colour data fails the
        // comparisons instead of passing as a white one.
        if (!tree || !tree->query(textPosition(lineNumber, column), nullptr, &data) || !data)
            return {0xFFFFFFFF, 0xFFFFFFFF};
        const auto* pair = static_cast<const cColorPair*>(data);
        return {pair->background, pair->text};
    }
    std::string takeAll()
    {
        std::string keys;
        uint8_t c = 0;
        while (terminal_->takeStdioKey(c))
            keys += static_cast<char>(c);
        return keys;
    }

    StdioOptions saved_;
    DisplayOptions savedDisplay_;
    std::unique_ptr<cTextStdio> terminal_;
};

TEST_F(StdioTest, BytesDrawTheScreenAndMoveTheCursor)
{
    struct Case {
        const char* name;
        std::string before;   // puts the cursor where the case starts
        std::string bytes;
        std::vector<std::string> lines;   // lines 0.. after, trailing blanks cut
        int line, column;
    } cases[] = {
        {"CR LF", "", "AB\r\nC", {"AB", "C"}, 1, 1},
        {"a lone LF returns to column 0", "", "AB\nC", {"AB", "C"}, 1, 1},
        {"a tab at 3 goes to 8", "abc", "\tX", {"abc     X"}, 0, 9},
        {"a tab at 78 fills 78 and 79 and wraps", std::string(78, '-'), "\tY",
         {std::string(78, '-'), "Y"}, 1, 1},
        {"the last column wraps at once", std::string(79, '-'), "Z", {std::string(79, '-') + "Z", ""}, 1, 0},
        {"wrap off overwrites the last column", "\x1b[07l" + std::string(79, '-'), "PQ",
         {std::string(79, '-') + "Q"}, 0, 79},
        {"backspace stops at column 0", "A", "\b\b\bB", {"B"}, 0, 1},
        {"ESC[2J clears and homes", "junk\r\nmore", "\x1b[2J", {"", ""}, 0, 0},
        {"ESC[J without a number does nothing", "junk", "\x1b[J", {"junk"}, 0, 4},
        {"ESC[5;10H", "", "\x1b[5;10H", {""}, 4, 9},
        {"ESC[H stays", "ab\r\ncd", "\x1b[H", {"ab", "cd"}, 1, 2},
        {"up, right, down and left", "\r\n\r\n", "\x1b[2A\x1b[3C\x1b[B\x1b[D", {""}, 1, 2},
        {"ESC= takes the column, then the line", "", "\x1b=" + std::string(1, 32 + 7) + std::string(1, 32 + 3),
         {""}, 3, 7},
        {"save and restore", "ab", "\x1b[s\r\n\r\nxy\x1b[uC", {"abC", "", "xy"}, 0, 3},
        // The cursor's own cell is cleared as the cursor leaves it.
        {"ESC T clears to the line end", "abcdef\b\b\b", "\x1bT\r", {"abc"}, 0, 0},
        {"ESC[K clears to the line end", "abcdef\b\b", "\x1b[K\r", {"abcd"}, 0, 0},
        {"ESC t clears and homes", "abc", "\x1btZ", {"Z"}, 0, 1},
        {"an unknown escape is dropped", "", "\x1bQrest", {"rest"}, 0, 4},
        {"a 29-digit number is read as 9999", "abc", "\x1b[" + std::string(29, '9') + "D", {"abc"}, 0, 0},
        {"a 29-character position keeps the cursor on the screen", "",
         "\x1b[" + std::string(14, '9') + ";" + std::string(14, '9') + "H", {""}, 11, 0},
        {"the 30th digit ends the sequence and the rest prints", "", "\x1b[" + std::string(40, '9') + "D",
         {"9999999999D"}, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new terminal for each case, since something like wrap turned off would otherwise last
        // into the next one.
        open();
        put(c.before);
        put(c.bytes);
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(line(static_cast<int>(i)), c.lines[i]) << "line " << i;
        EXPECT_EQ(terminal_->cursorLine(), c.line);
        EXPECT_EQ(terminal_->cursorColumn(), c.column);
    }
}

TEST_F(StdioTest, AZeroByteShowsAsABlankAndHidesNothingAfterIt)
{
    open();
    // The length is given because a zero byte would end a plain C string: a, b, zero, c, d, CR,
    // LF, zero and x make 9.
    put(std::string("ab\0cd\r\n\0x", 9));
    EXPECT_EQ(line(0), "ab cd");
    EXPECT_EQ(line(1), " x");
}

TEST_F(StdioTest, TheLastRowScrollsWithItsColours)
{
    open();
    for (int row = 0; row < 11; ++row)
        put("row" + std::to_string(row) + "\r\n");
    put("\x1b[44m" + std::string(79, 'x'));
    ASSERT_EQ(terminal_->cursorLine(), 11);
    EXPECT_EQ(colours(11, 0), std::make_pair(kBlue, kBlack));
    put("!");
    // The full last row went up one line, its colours with it.
    EXPECT_EQ(line(10), std::string(79, 'x') + "!");
    EXPECT_EQ(line(0), "row1");
    EXPECT_EQ(terminal_->cursorLine(), 11);
    EXPECT_EQ(terminal_->cursorColumn(), 0);
    EXPECT_EQ(colours(10, 0), std::make_pair(kBlue, kBlack));
    EXPECT_EQ(colours(10, 79), std::make_pair(kBlue, kBlack));
    // This line held row10 before the scroll and was written before the blue was set, so it shows
    // that the blue did not spread upwards.
    EXPECT_EQ(colours(9, 0), std::make_pair(kWhite, kBlack));
}

TEST_F(StdioTest, OutputInRunsLeavesWhatAFullRepaintDraws)
{
    // Enough coloured lines to scroll the window many times, whether they
    // come a byte at a time, in the board's messages or as one run; in a
    // ring with room for them and in one they fill many times over.
    std::string output;
    // The text colour cycles through 30 to 37. With the unfinished last line there are 61 lines:
    // they fit in 200 rows, while a ring of 24 has to drop the oldest.
    for (int row = 0; row < 60; ++row)
        output += "\x1b[3" + std::to_string(row % 8) + "mrow " + std::to_string(row) + "\r\n";
    output += "\x1b[44mlast";
    const auto* bytes = reinterpret_cast<const uint8_t*>(output.data());
    struct Case {
        const char* name;
        size_t run;
    } cases[] = {{"a byte at a time", 1}, {"in messages", 128}, {"one run", output.size()}};
    for (const int rows : {200, 24}) {
        gStdioOptions.maxRows = rows;
        // The first way of feeding sets the top line that the other two must reach as well. It
        // starts over for each ring size, and 0 can mean "not set yet" because top() counts from
        // 1.
        int firstTop = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(rows);
            open();
            // No caret to blink between the pictures.
            SetFocus(testHost().GetHandle());
            // The window paints between runs, as between the board's messages.
            for (size_t at = 0; at < output.size(); at += c.run) {
                // The last piece may be shorter than the run, so its length is cut to what is
                // left.
                terminal_->putTerminalBytes(bytes + at, std::min(c.run, output.size() - at));
                pumpMessages();
            }
            // The view followed the cursor as far as it does for single bytes
            // (in a full ring, the view ends with the ring).
            if (rows == 200) {
                EXPECT_EQ(terminal_->cursorLine(), terminal_->bottom() - 3);
            }
            // cursorLine() counts from 0 and top() from 1, hence the + 1. The cursor's line has to
            // lie from top() up to but not including bottom().
            EXPECT_GE(terminal_->cursorLine() + 1, terminal_->top());
            EXPECT_LT(terminal_->cursorLine() + 1, terminal_->bottom());
            if (firstTop == 0)
                firstTop = terminal_->top();
            EXPECT_EQ(terminal_->top(), firstTop);

            // The whole window, its scroll bars as well. The reference: the
            // client painted whole and the bar drawn anew at its place (moved
            // away and back, since an unchanged place is not drawn).
            const HWND window = terminal_->GetHandle();
            // Taken before any forced repaint, so it holds just what drawing and scrolling bit by
            // bit left on the screen.
            const WindowCapture shown(window, true, false);
            const int place = GetScrollPos(window, SB_VERT);
            SetScrollPos(window, SB_VERT, place - 1, TRUE);
            SetScrollPos(window, SB_VERT, place, TRUE);
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            pumpMessages();
            const WindowCapture repainted(window, true, false);
            // The loop below uses one picture's size to read both, so a difference in size has to
            // stop the test here.
            ASSERT_EQ(shown.width(), repainted.width());
            ASSERT_EQ(shown.height(), repainted.height());
            int differing = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    differing += shown.pixel(x, y) != repainted.pixel(x, y);
            // The streamed part of an expectation is evaluated only when it fails, so the two
            // pictures are kept only for a mismatch.
            EXPECT_EQ(differing, 0) << shown.keepForInspection("stdio_runs_shown.bmp")
                                    << repainted.keepForInspection("stdio_runs_repainted.bmp");
        }
    }
}

TEST_F(StdioTest, GraphicRenditionColoursTheCellsWrittenAfter)
{
    // The expected values follow the order of the numbers. In "bright reverse with DOS colours", 1
    // lifts the light grey text on black to white, and 7 then swaps the two, giving a white
    // background and black text. Hidden text takes the background's colour, so both are white.
    // Brown, 0x0056AA, is red 170 and green 86 with no blue.
    struct Case {
        const char* name;
        bool dosColors;
        std::string bytes;   // then "X" is written at (0, 0)
        COLORREF background, text;
    } cases[] = {
        {"bright red", false, "\x1b[1;31m", kWhite, kLightRed},
        {"reset to the window's colours", false, "\x1b[1;31;44m\x1b[0m", kWhite, kBlack},
        {"reset with DOS colours", true, "\x1b[1;31;44m\x1b[0m", kBlack, kLightGrey},
        {"an empty rendition resets", false, "\x1b[31m\x1b[m", kWhite, kBlack},
        {"reverse in the window's colours", false, "\x1b[7m", kBlack, kWhite},
        {"bright reverse with DOS colours", true, "\x1b[1;7m", kWhite, kBlack},
        {"hidden", false, "\x1b[8m", kWhite, kWhite},
        {"brown keeps its own green", false, "\x1b[33m", kWhite, 0x0056AA},
        {"unknown numbers are ignored", false, "\x1b[5;99;31m", kWhite, 0x0000AA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before open(), so that the terminal starts with this choice; the new terminal also
        // drops the rendition left by the case before.
        gStdioOptions.dosColors = c.dosColors;
        open();
        put(c.bytes + "X");
        EXPECT_EQ(line(0), "X");
        EXPECT_EQ(colours(0, 0), std::make_pair(c.background, c.text));
    }
}

TEST_F(StdioTest, WithoutAnsiEscapesTheBracketIsDroppedAndTheRestPrints)
{
    gStdioOptions.ansiEscapes = 0;
    open();
    // ESC and the bracket vanish, but the numbers and the m print like any other text and must not
    // change the colours.
    put("\x1b[1;31mX");
    EXPECT_EQ(line(0), "1;31mX");
    EXPECT_EQ(colours(0, 0), std::make_pair(kWhite, kBlack));
}

TEST_F(StdioTest, TheCursorCharacterHidesTheCellAndGivesItBack)
{
    gStdioOptions.cursor = '_';
    open();
    // The backspace puts the cursor on column 1, where its character covers the b. The b is only
    // hidden: it has to come back when the cursor moves to the next line.
    put("ab\b");
    EXPECT_EQ(line(0), "a_");
    put("\r\n");
    EXPECT_EQ(line(0), "ab");
    EXPECT_EQ(line(1), "_");
}

TEST_F(StdioTest, ADoubleByteCharacterIsWrittenWholeOrNotAtAll)
{
    FixedDoubleByteSet doubleBytes;
    open();
    // The literal is split because a b directly after \x40 would be read as one more hex digit.
    put("a\x82\x40" "b");
    EXPECT_EQ(line(0), "a\x82\x40" "b");
    EXPECT_EQ(terminal_->cursorColumn(), 4);
    // The return and 79 blanks bring the cursor to column 79, where only one cell is left. The
    // pair must neither be cut in half nor wrap, so the cursor stays where it is.
    put("\r" + std::string(79, ' ') + "\x82\x40");
    EXPECT_EQ(terminal_->cursorLine(), 0) << "no room for both bytes in the last column";
    EXPECT_EQ(terminal_->cursorColumn(), 79);
}

TEST_F(StdioTest, BellBeeps)
{
    BeepCounter beeps;
    open();
    put("\a");
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(line(0), "");
}

TEST_F(StdioTest, WrapComesBackOnlyWithEquals7)
{
    open();
    // The first sequence turns wrapping off. The second asks for it back without the equals sign,
    // so it must have no effect.
    put("\x1b[07l\x1b[7h");
    EXPECT_FALSE(terminal_->wraps());
    put("\x1b[=7h");
    EXPECT_TRUE(terminal_->wraps());
}

TEST_F(StdioTest, TheKeyboardRingHoldsEightyAndReportsTheCursor)
{
    open();
    // Key i is the digit i % 10, so the 80th is 9 and the 81st would be 0. A 9 at the end shows
    // that a full ring refuses the new key and does not overwrite an old one.
    for (int i = 0; i < 81; ++i)
        terminal_->queueKey(static_cast<uint8_t>('0' + i % 10));
    EXPECT_EQ(terminal_->waitingKeys(), 80);
    const std::string keys = takeAll();
    EXPECT_EQ(keys.size(), 80u);
    EXPECT_EQ(keys.back(), '9') << "the 81st is the one dropped";

    put("\r\n\r\nabcd\x1b[6n");
    EXPECT_EQ(takeAll(), "\x1b[3;5R\r");
    put("\x1b[06n");
    EXPECT_EQ(terminal_->waitingKeys(), 0) << "only exactly 6 asks";
}

TEST_F(StdioTest, ArrowKeysQueueTheirBytesWithoutAnnouncingThem)
{
    // With both switches on, the ANSI sequences win. The DOS keys are two bytes each, the first of
    // them zero, so that string needs its length of 8 spelled out.
    struct Case {
        const char* name;
        uint8_t ansi, dos;
        std::string expected;
    } cases[] = {
        {"ANSI", 1, 0, "\x1b[A\x1b[B\x1b[C\x1b[D"},
        {"ANSI before DOS", 1, 1, "\x1b[A\x1b[B\x1b[C\x1b[D"},
        {"DOS", 0, 1, std::string("\0H\0P\0M\0K", 8)},
        {"plain", 0, 0, "\xC8\xD0\xCD\xCB"},
    };
    BoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gStdioOptions.ansiArrows = c.ansi;
        gStdioOptions.dosArrows = c.dos;
        open();
        for (int key : {VK_UP, VK_DOWN, VK_RIGHT, VK_LEFT})
            terminal_->SendMessage(WM_KEYDOWN, key, 0);
        EXPECT_EQ(takeAll(), c.expected);
        EXPECT_EQ(terminal_->getCursor(), 0u) << "the caret stays";
    }
    EXPECT_TRUE(boxes.boxes().empty()) << "no count was sent, so no link failed";
}

TEST_F(StdioTest, HalfDuplexShowsTheCharactersTaken)
{
    gStdioOptions.halfDuplex = 1;
    open();
    terminal_->queueKey('o');
    terminal_->queueKey('k');
    // The keys are taken before the line is read, so the check also holds for an echo made only at
    // that moment.
    EXPECT_EQ(takeAll(), "ok");
    EXPECT_EQ(line(0), "ok");
}

TEST_F(StdioTest, TheTerminalLivesByTheRingItGot)
{
    // 4 MiB over 4096 rows is 1024 bytes a row, one more than the 1023 columns asked for. At the
    // small end, 0 rows become 1, and 0 or 1 columns become 2.
    struct Case {
        int32_t rows, cols;
        int capacity, width;
    } cases[] = {
        {10000, 80, 10000, 80},
        {60000, 1023, 4096, 1023},   // the ring's 4 MiB
        {3, 1, 3, 2},                 // a 2-column terminal, not a broken one
        {0, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        // Both are set anew for each case, because opening overwrites maxRows with the rows
        // obtained.
        gStdioOptions.maxRows = c.rows;
        gStdioOptions.maxCols = c.cols;
        open();
        EXPECT_EQ(terminal_->capacity(), c.capacity);
        EXPECT_EQ(terminal_->width(), c.width);
        EXPECT_EQ(gStdioOptions.maxRows, c.capacity) << "the rows obtained are written back";
        // Mixes text, a tab, a position beyond the smaller screens and three full widths of z.
        // What ends up on the screen is left open; the cursor just has to stay inside the ring.
        put("abcde\tf\r\n\x1b[99;99H" + std::string(3 * c.width, 'z'));
        EXPECT_LT(terminal_->cursorLine(), c.capacity);
        EXPECT_LT(terminal_->cursorColumn(), c.width);
    }
    gStdioOptions.maxRows = 3;
    gStdioOptions.maxCols = 1;
    open();
    put("abc");
    // One column was asked for and two were given, so ab fills the first row and c wraps to the
    // next.
    EXPECT_EQ(line(0), "ab");
    EXPECT_EQ(line(1), "c");
}

// Text written after a clear is in view, with the scroll bar at the view's
// place: after the program's own clears and after the clear that starts a
// new run, whether the ring wrapped or not and whether the clear comes in
// the same run of output as the lines before it or in a later one.
TEST_F(StdioTest, TextWrittenAfterAClearIsInView)
{
    std::string screenfuls;
    for (int row = 0; row < 60; ++row)
        screenfuls += "row " + std::to_string(row) + "\r\n";
    struct Clear {
        const char* name;
        std::string bytes;   // empty: a new run starts
    } clears[] = {{"ESC [ 2 J", "\x1b[2J"}, {"ESC t", "\x1bt"}, {"a new run", ""}};
    for (int rows : {200, 40}) {
        for (const Clear& c : clears) {
            for (bool oneRun : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ", ring of " << rows << (oneRun ? ", one run" : ""));
                gStdioOptions.maxRows = rows;
                open();
                std::string bytes = screenfuls;
                // A new run is a call and not bytes, so it cannot be part of a block of output and
                // takes the other branch in both rounds.
                if (oneRun && !c.bytes.empty()) {
                    bytes += c.bytes + "after\r\nnext";
                    terminal_->putTerminalBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
                } else {
                    put(bytes);
                    pumpMessages();
                    // The clear can prove something only if the view had moved away from the top
                    // before it.
                    ASSERT_GT(terminal_->top(), 20);
                    if (c.bytes.empty())
                        terminal_->startRun();
                    else
                        put(c.bytes);
                    put("after\r\nnext");
                }
                pumpMessages();
                EXPECT_EQ(line(0), "after");
                EXPECT_EQ(terminal_->top(), 1) << "the view shows line 0";
                const HWND window = terminal_->GetHandle();
                EXPECT_EQ(GetScrollPos(window, SB_VERT), terminal_->top()) << "the bar is at the view's place";
                int low = 0;
                int high = 0;
                GetScrollRange(window, SB_VERT, &low, &high);
                EXPECT_EQ(high, 2) << "the range reaches the cursor's line";
            }
        }
    }
}

// Each run starts with a fresh terminal: nothing of the last run's escape,
// colours or wrap reaches it, and its screen is blank in the window's own
// colours.
TEST_F(StdioTest, ANewRunStartsWithAFreshTerminal)
{
    // Each leftover would show in the next text if it survived. With ESC[3 still open, the H of
    // "Hello" would end the sequence and not be printed; after ESC=# the H would be taken as the
    // missing line of the address.
    struct Case {
        const char* name;
        std::string left;   // what the last run left
    } cases[] = {
        {"an escape cut off", "\x1b[3"},
        {"an escape just begun", "\x1b"},
        {"a cursor address half given", "\x1b=#"},
        {"colours", "\x1b[1;33;41m"},
        {"hidden text", "\x1b[8m"},
        {"reverse", "\x1b[7m"},
        {"wrap off", "\x1b[07l"},
        {"an attribute", "\x1bG4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        put("last run\r\n" + c.left);
        terminal_->startRun();
        put("Hello");
        EXPECT_EQ(line(0), "Hello");
        EXPECT_EQ(colours(0, 0), std::make_pair(kWhite, kBlack)) << "written in the window's colours";
        // Nothing was written to this cell, so its colours are those the clear used. A colour left
        // by the last run would show here even if the text came out right.
        EXPECT_EQ(colours(5, 10), std::make_pair(kWhite, kBlack)) << "cleared in the window's colours";
        EXPECT_TRUE(terminal_->wraps());
    }
}

// The IDE's own notice is readable whatever the program left.
TEST_F(StdioTest, TheIdesNoticeIsWrittenInTheWindowsColours)
{
    // Three of these leave text that is hard or impossible to read, and the last two leave an
    // escape open that could swallow the start of the notice.
    for (const char* left : {"\x1b[8m", "\x1b[37;47m", "\x1b[7m", "\x1b[", "\x1b="}) {
        SCOPED_TRACE(left);
        open();
        put(std::string("output") + left);
        terminal_->writeNotice("The program ended.");
        EXPECT_EQ(line(1), "The program ended.");
        EXPECT_EQ(colours(1, 0), std::make_pair(kWhite, kBlack));
        // The notice has 18 characters, so column 17 is its last: both ends are checked.
        EXPECT_EQ(colours(1, 17), std::make_pair(kWhite, kBlack));
        EXPECT_EQ(terminal_->cursorLine(), 2);
        EXPECT_EQ(terminal_->cursorColumn(), 0);
    }
}

} // namespace
