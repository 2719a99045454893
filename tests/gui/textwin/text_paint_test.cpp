// Painting of the text windows, read back from the screen: window, range and
// selection colours, tab stops when scrolled, double-byte runs, the
// monochrome swap, the font cell and the repainted area of a text range.
#include "tests/gui/textwin/text_window_support.h"

#include "gui/textwin/text_position.h"
#include "gui/textwin/window_settings.h"
#include "tests/support/window_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);

struct CellColours {
    COLORREF text;
    COLORREF background;
};

class TextPaintTest : public testing::Test {
protected:
    void open(std::vector<std::string> lines)
    {
        window = std::make_unique<LinesWindow>(std::move(lines));
        showTestWindow(*window);
    }
    void TearDown() override
    {
        if (window && window->IsWindow())
            window->Destroy();
        window.reset();
        pumpMessages();
    }
    void repaint()
    {
        window->UpdateWindow();
        pumpMessages();
    }
    RECT cell(int line, int column) const
    {
        const int x = window->marginX() + window->cellWidth() * (column - window->left());
        const int y = window->cellHeight() * (line - window->top());
        return {x, y, x + window->cellWidth(), y + window->cellHeight()};
    }
    // Every pixel of each cell of display line 1 is the expected text or
    // background colour, and the background shows.
    void expectCells(const std::vector<CellColours>& expected, const std::string& what)
    {
        WindowCapture capture(window->GetHandle());
        bool failed = false;
        for (size_t i = 0; i < expected.size(); ++i) {
            const RECT area = cell(1, static_cast<int>(i) + 1);
            bool backgroundSeen = false;
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x) {
                    const COLORREF pixel = capture.pixel(x, y);
                    backgroundSeen |= pixel == expected[i].background;
                    if (pixel != expected[i].text && pixel != expected[i].background && !failed) {
                        ADD_FAILURE() << what << ": cell " << i << " pixel (" << x << "," << y << ") is " << std::hex
                                      << pixel;
                        failed = true;
                    }
                }
            if (!backgroundSeen) {
                ADD_FAILURE() << what << ": cell " << i << " lacks its background";
                failed = true;
            }
        }
        if (failed)
            ADD_FAILURE() << capture.keepForInspection(what + ".bmp");
    }

    std::unique_ptr<LinesWindow> window;
};

std::vector<CellColours> cells(std::initializer_list<std::pair<int, CellColours>> runs)
{
    std::vector<CellColours> result;
    for (const auto& [count, colours] : runs)
        result.insert(result.end(), count, colours);
    return result;
}

TEST_F(TextPaintTest, RangesLieUnderTheSelection)
{
    open({"0123456789abcdef"});
    window->setColorRange(textPosition(0, 2), textPosition(0, 8), kYellow, kBlue, true);
    window->setSelection(textPosition(0, 5), textPosition(0, 11));
    repaint();
    const CellColours plain{kBlack, kWhite};
    expectCells(cells({{2, plain}, {3, {kBlue, kYellow}}, {6, {kWhite, kBlack}}, {5, plain}}), "range-under-selection");

    window->clearColorRanges(true);
    repaint();
    expectCells(cells({{5, plain}, {6, {kWhite, kBlack}}, {5, plain}}), "ranges-cleared");
}

TEST_F(TextPaintTest, AReplacedRangeRecoloursOnlyItsSpan)
{
    open({"0123456789"});
    window->setColorRange(textPosition(0, 2), textPosition(0, 8), kYellow, kBlue, true);
    window->replaceColorRange(textPosition(0, 3), textPosition(0, 5), kGreen, kWhite, true);
    repaint();
    const CellColours a{kBlue, kYellow};
    expectCells(cells({{2, {kBlack, kWhite}}, {1, a}, {2, {kWhite, kGreen}}, {3, a}, {2, {kBlack, kWhite}}}), "replaced-range");
}

TEST_F(TextPaintTest, TabStopsStayInPlaceWhenScrolled)
{
    const uint16_t oldTabs = gTabWidth;
    gTabWidth = 4;
    open({"\tX"});
    window->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), 0);
    repaint();
    ASSERT_EQ(window->left(), 3);
    WindowCapture capture(window->GetHandle());
    auto inks = [&](int column) { return capture.contains(kBlack, cell(1, column)); };
    EXPECT_FALSE(inks(3));
    EXPECT_FALSE(inks(4));
    EXPECT_TRUE(inks(5)) << "X stands in display column 5";
    EXPECT_FALSE(inks(6));
    gTabWidth = oldTabs;
}

std::vector<std::pair<int, int>> gRuns;

void recordRun(int, int start, int end, COLORREF, COLORREF)
{
    gRuns.push_back({start, end});
}

TEST_F(TextPaintTest, RunsNeverCutADoubleByteCharacter)
{
    FixedDoubleByteSet doubleBytes;
    open({"ab\x82\xA0" "cd\x83\xA1" "e"});
    // A range boundary inside the first double-byte character.
    window->replaceColorRange(textPosition(0, 3), textPosition(0, 6), kYellow, kBlue, false);
    window->setSelection(textPosition(0, 1), textPosition(0, 7));   // ends inside the second
    gRuns.clear();
    DrawRunObserver old = setDrawRunObserver(recordRun);
    window->Invalidate(true);
    repaint();
    setDrawRunObserver(old);
    ASSERT_FALSE(gRuns.empty());
    for (const auto& [start, end] : gRuns) {
        EXPECT_NE(start, 3);
        EXPECT_NE(end, 3);
        EXPECT_NE(start, 7);
        EXPECT_NE(end, 7);
    }
}

TEST_F(TextPaintTest, MonochromeSwapsBrightRanges)
{
    open({"01234567"});
    window->setMonochrome(true);
    window->setColorRange(textPosition(0, 0), textPosition(0, 3), kBlue, kYellow, false);   // bright text
    window->setColorRange(textPosition(0, 4), textPosition(0, 7), kYellow, kBlue, false);   // dark text
    window->Invalidate(true);
    repaint();
    expectCells(cells({{3, {kWhite, kBlack}}, {1, {kBlack, kWhite}}, {3, {kBlue, kYellow}}, {1, {kBlack, kWhite}}}),
                "monochrome");
}

TEST_F(TextPaintTest, TheFontSetsTheCellAndMargin)
{
    open({"x"});
    LOGFONTA font = testFont();
    font.lfHeight = -20;
    window->setFont(font);
    HDC screen = GetDC(nullptr);
    HFONT measured = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(screen, measured);
    SIZE extent{};
    GetTextExtentPoint32A(screen, "AAAA", 4, &extent);
    SelectObject(screen, old);
    DeleteObject(measured);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(window->cellWidth(), extent.cx / 4);
    EXPECT_EQ(window->cellHeight(), extent.cy);
    EXPECT_EQ(window->marginX(), extent.cx / 4 / 2);
    EXPECT_STREQ(window->faceName(), "Courier New");
}

TEST_F(TextPaintTest, ARangeInvalidatesExactlyItsCells)
{
    open({"0123456789", "0123456789", "0123456789", "0123456789"});
    const HWND handle = window->GetHandle();
    const TRect client = window->GetClientRect();
    const int h = window->cellHeight();
    auto x = [&](int column) { return window->marginX() + window->cellWidth() * (column - 1); };
    auto expectRegion = [&](std::vector<RECT> rects, const char* what) {
        HRGN expected = CreateRectRgn(0, 0, 0, 0);
        for (RECT r : rects) {
            r.left = std::max<LONG>(r.left, 0);
            r.right = std::min<LONG>(r.right, client.right);
            HRGN part = CreateRectRgnIndirect(&r);
            CombineRgn(expected, expected, part, RGN_OR);
            DeleteObject(part);
        }
        HRGN actual = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(handle, actual, FALSE);
        EXPECT_TRUE(EqualRgn(expected, actual)) << what;
        DeleteObject(expected);
        DeleteObject(actual);
    };
    repaint();
    ValidateRect(handle, nullptr);
    window->invalidateRange(textPosition(0, 2), textPosition(0, 5));
    expectRegion({{x(3), 0, x(6), h}}, "one line");

    ValidateRect(handle, nullptr);
    window->invalidateRange(textPosition(0, 2), textPosition(2, 3));
    expectRegion({{x(3), 0, client.right, h}, {0, h, client.right, 2 * h}, {0, 2 * h, x(4), 3 * h}}, "three lines");

    ValidateRect(handle, nullptr);
    window->invalidateRange(textPosition(1, 0), textPosition(1, 2));
    expectRegion({{0, h, x(3), 2 * h}}, "from column 1 the margin is included");
    ValidateRect(handle, nullptr);
}

TEST_F(TextPaintTest, PageCountBeforeAnyPageIsOne)
{
    open({"a", "b", "c", "d"});
    EXPECT_EQ(window->pageCount(), 1);
    window->setLinesPerPage(2);
    EXPECT_EQ(window->pageCount(), 3) << "a multiple of the page adds one empty page";
}

} // namespace
