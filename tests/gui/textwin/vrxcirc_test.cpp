// The ring text window: rows kept, cut and reused, colour ranges moving with
// the ring, sizes from outside values, and the clipboard copy.
#include "tests/gui/textwin/text_window_support.h"

#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxcirc.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/support/box_recorder.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

std::string lineOf(cTextCircular& ring, int line)
{
    const char* text = ring.lockLine(line);
    std::string result = text ? text : "(null)";
    ring.unlockLine(line);
    return result;
}

std::string clipboardText(HWND owner)
{
    std::string text;
    if (!OpenClipboard(owner))
        return "(not opened)";
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
            text = bytes;
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

class RingWindow : public cTextCircular {
public:
    RingWindow(uint32_t capacity, uint32_t width, uint32_t initialCount = 0)
        : cTextCircular(&testHost(), capacity, width, initialCount)
    {
    }
};

TEST(RingTest, KeepsTheNewestRowsCutToTheWidth)
{
    RingWindow ring(3, 8);
    EXPECT_EQ(ring.lineCount(), 1);
    EXPECT_EQ(lineOf(ring, 0), "");
    EXPECT_EQ(lineOf(ring, 1), "(null)");
    for (const char* text : {"a", "b", "c", "d", "e"})
        ring.appendLine(text);
    EXPECT_EQ(lineOf(ring, 0), "c");
    EXPECT_EQ(lineOf(ring, 1), "d");
    EXPECT_EQ(lineOf(ring, 2), "e");
    EXPECT_EQ(lineOf(ring, 3), "") << "one empty line follows the last";
    EXPECT_EQ(ring.lineCount(), 4);
    ring.setLine(1, "abcdefghij");
    EXPECT_EQ(lineOf(ring, 1), "abcdefg");
    ring.setLine(3, "beyond");
    EXPECT_EQ(ring.lineCount(), 4) << "a line beyond the capacity is ignored";
    ring.clear();
    EXPECT_EQ(ring.lineCount(), 1);
}

TEST(RingTest, SizesFromOutsideStayUsable)
{
    struct Case {
        uint32_t capacity, width;
        int rows, columns;
    } cases[] = {
        {10000, 1023, 4096, 1023},   // capped at 4 MiB
        {0, 80, 1, 80},              // a 16-bit 65,536 read as 0
        {100000, 2, 65535, 2},
        {5, 0, 5, 2},
    };
    for (const Case& c : cases) {
        RingWindow ring(c.capacity, c.width);
        EXPECT_EQ(ring.capacity(), c.rows) << c.capacity << " x " << c.width;
        EXPECT_EQ(ring.width(), c.columns) << c.capacity << " x " << c.width;
        EXPECT_LE(static_cast<uint64_t>(ring.capacity()) * (ring.width() + 1), cTextCircular::kMaxBlock);
        ring.appendLine("xyz");
        ring.appendLine("uvw");
        EXPECT_EQ(lineOf(ring, ring.lineCount() - 2), std::string("uvw").substr(0, ring.width() - 1));
    }
}

TEST(RingTest, RangesMoveWithTheRing)
{
    RingWindow ring(3, 16);
    for (const char* text : {"zero", "one", "two"})
        ring.appendLine(text);
    ring.setColorRange(textPosition(0, 1), textPosition(0, 3), RGB(1, 1, 1), RGB(2, 2, 2), false);
    ring.setColorRange(textPosition(2, 1), textPosition(2, 3), RGB(3, 3, 3), RGB(4, 4, 4), false);
    ring.appendLine("three");
    const cRangeTree* ranges = ring.colorRanges();
    ASSERT_NE(ranges, nullptr);
    const cRangeData* data = nullptr;
    EXPECT_TRUE(ranges->query(textPosition(1, 1), nullptr, &data));
    EXPECT_EQ(static_cast<const cColorPair*>(data)->background, RGB(3, 3, 3));
    EXPECT_FALSE(ranges->query(textPosition(2, 1)));
    EXPECT_FALSE(ranges->query(textPosition(0, 1))) << "the range of the dropped line is gone";
    EXPECT_EQ(lineOf(ring, 2), "three");
    EXPECT_EQ(ring.getCursor(), textPosition(2, 0));
}

std::set<int> gDrawnLines;
void noteDrawnLine(int line, int, int, COLORREF, COLORREF)
{
    gDrawnLines.insert(line);
}

// Once the ring is full, every appended line moves the others up under the
// view: the window moves its picture and paints only the strip that comes in
// at the bottom, and what it shows is what a full repaint draws, coloured
// rows as well; in a ring longer than the window and in one the window shows
// whole.
TEST(RingTest, AFullRingPaintsOnlyTheNewRowAndShowsWhatAFullRepaintDraws)
{
    for (const int capacity : {40, 8}) {
        SCOPED_TRACE(capacity);
        RingWindow ring(static_cast<uint32_t>(capacity), 32);
        ring.setFont(testFont());
        showTestWindow(ring);
        for (int i = 0; i < capacity; ++i)
            ring.appendLine(("line " + std::to_string(i)).c_str());
        SetFocus(testHost().GetHandle());
        pumpMessages();
        ring.UpdateWindow();
        ASSERT_GT(ring.bottom() - ring.top(), 9);

        for (int i = capacity; i < capacity + 20; ++i) {
            gDrawnLines.clear();
            const DrawRunObserver previous = setDrawRunObserver(noteDrawnLine);
            ring.appendLine(("line " + std::to_string(i)).c_str());
            const int line = ring.lineCount() - 2;
            if (i % 3 == 0)
                ring.setColorRange(textPosition(line, 0), textPosition(line, 4), RGB(0, 0, 160), RGB(255, 255, 0), true);
            ring.UpdateWindow();
            setDrawRunObserver(previous);
            // Only from the new line down: the rows above moved as pixels.
            ASSERT_FALSE(gDrawnLines.empty()) << "line " << i;
            EXPECT_GE(*gDrawnLines.begin(), line) << "line " << i;
        }
        EXPECT_EQ(lineOf(ring, capacity - 1), "line " + std::to_string(capacity + 19));

        const WindowCapture shown(ring.GetHandle(), false, false);
        RedrawWindow(ring.GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        pumpMessages();
        const WindowCapture repainted(ring.GetHandle(), false, false);
        ASSERT_EQ(shown.width(), repainted.width());
        ASSERT_EQ(shown.height(), repainted.height());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != repainted.pixel(x, y);
        EXPECT_EQ(differing, 0) << shown.keepForInspection("ring_full_shown.bmp")
                                << repainted.keepForInspection("ring_full_repainted.bmp");
        ring.Destroy();
        pumpMessages();
    }
}

class RingCopyTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (ring && ring->IsWindow())
            ring->Destroy();
        ring.reset();
        pumpMessages();
    }
    std::unique_ptr<RingWindow> ring;
};

TEST_F(RingCopyTest, ACopyEndingAtColumnZeroEndsWithTheLineBreak)
{
    ring = std::make_unique<RingWindow>(10, 20);
    showTestWindow(*ring);
    for (const char* text : {"first", "second", "third"})
        ring->appendLine(text);
    ring->setSelection(textPosition(0, 2), textPosition(2, 0));
    ring->SendMessage(WM_COMMAND, 32, 0);
    EXPECT_EQ(clipboardText(ring->GetHandle()), "rst\r\nsecond\r\n");
    ring->setSelection(textPosition(1, 4), textPosition(1, 1));
    ring->copy();
    EXPECT_EQ(clipboardText(ring->GetHandle()), "eco");
}

TEST_F(RingCopyTest, WideRowsCopyWhole)
{
    ring = std::make_unique<RingWindow>(10, 2000);
    showTestWindow(*ring);
    std::string expected;
    for (int i = 0; i < 5; ++i) {
        const std::string row(1999, static_cast<char>('a' + i));
        ring->appendLine(row.c_str());
        expected += row + "\r\n";
    }
    ring->setSelection(0, textPosition(5, 0));
    ring->copy();
    EXPECT_EQ(clipboardText(ring->GetHandle()), expected);
}

TEST_F(RingCopyTest, WithoutASelectionTheClipboardKeepsItsText)
{
    ring = std::make_unique<RingWindow>(10, 20);
    showTestWindow(*ring);
    ring->appendLine("kept");
    ring->setSelection(0, textPosition(0, 4));
    ring->copy();
    ring->setCursor(textPosition(0, 2));
    ring->clearSelection();
    ring->SendMessage(WM_COMMAND, 32, 0);
    EXPECT_EQ(clipboardText(ring->GetHandle()), "kept");
}

TEST_F(RingCopyTest, TheSelectionMovesWithItsTextWhenTheRingTurns)
{
    ring = std::make_unique<RingWindow>(3, 16);
    showTestWindow(*ring);
    const COLORREF selected = RGB(0, 0, 200);
    ring->setColors({0, RGB(0, 0, 0)}, {0, RGB(255, 255, 255)}, {0, RGB(255, 255, 255)}, {0, selected});
    for (const char* text : {"zero", "one", "two"})
        ring->appendLine(text);
    ring->setSelection(textPosition(1, 1), textPosition(2, 2));
    ring->appendLine("three");
    EXPECT_EQ(ring->selectionAnchor(), textPosition(0, 1));
    EXPECT_EQ(ring->selectionEnd(), textPosition(1, 2));
    ring->UpdateWindow();
    pumpMessages();
    {
        // It is painted where its text now stands, not on the new row.
        WindowCapture capture(ring->GetHandle());
        const int x = ring->marginX();
        const int w = ring->cellWidth();
        const int h = ring->cellHeight();
        EXPECT_TRUE(capture.contains(selected, RECT{x + w, 0, x + 3 * w, h})) << capture.keepForInspection("ringsel");
        EXPECT_FALSE(capture.contains(selected, RECT{0, 2 * h, capture.width(), 3 * h}))
            << capture.keepForInspection("ringsel");
    }
    ring->copy();
    EXPECT_EQ(clipboardText(ring->GetHandle()), "ne\r\ntw");

    // Its first line leaves: the selection goes.
    ring->appendLine("four");
    EXPECT_FALSE(ring->hasSelection());
}

TEST_F(RingCopyTest, AHeldClipboardShowsAnErrorAndTheWindowGoesOn)
{
    ring = std::make_unique<RingWindow>(10, 20);
    showTestWindow(*ring);
    ring->appendLine("text");
    CaretNoticeRecorder other;   // some other window
    ring->setSelection(0, textPosition(0, 4));
    ASSERT_TRUE(OpenClipboard(other.handle()));
    BoxRecorder boxes;
    const uint8_t oldDebug = gDebugFlag;
    gDebugFlag = 1;
    ring->SendMessage(WM_COMMAND, 32, 0);
    gDebugFlag = oldDebug;
    EXPECT_TRUE(CloseClipboard());
    pumpMessages();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const std::string& text = boxes.boxes()[0].text;
    EXPECT_EQ(text.find(loadResourceString(5020)), 0u) << text;
    EXPECT_NE(text.find("gui\\common\\vrxcirc"), std::string::npos) << text;
    EXPECT_NE(text.find("170"), std::string::npos) << text;
    EXPECT_TRUE(ring->IsWindow());
    ring->copy();
    EXPECT_EQ(clipboardText(ring->GetHandle()), "text");
}

} // namespace
