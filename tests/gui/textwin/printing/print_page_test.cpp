// A text window's printed page, read back from the metafile it was drawn
// into: the lines of a page at the margins, tab expansion, the cut at the
// right margin, the page count, selection-only pages made either way, the
// bound of a long line, and a font taller than the page.
#include "gui/textwin/printing/text_printer.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/window_settings.h"
#include "tests/gui/textwin/printing/print_fakes.h"
#include "tests/gui/textwin/text_window_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Draws pages of a text window into an enhanced metafile and compares the recorded texts and fills
// with exact coordinates. print() puts the page range into the printer's setup data, lets the
// window draw and reads the records back. pageFor() measures the line height with a trial page and
// works out a page size for a wanted number of lines. It also sets lineHeight_, so a test that
// checks vertical positions has to call it first. The margin helpers turn thousandths of an inch
// into device units with the screen's resolution.
class PrintPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        printer_ = std::make_unique<TMyPrinter>();
        printer_->SetMargins(TMyPrinter::kMargins);
        TScreenDC screen;
        // A metafile made without a reference device takes the display as its reference, so the
        // expected margins must use the screen's resolution too.
        px_ = screen.GetDeviceCaps(LOGPIXELSX);
        py_ = screen.GetDeviceCaps(LOGPIXELSY);
    }
    void TearDown() override
    {
        if (window_ && window_->IsWindow())
            window_->Destroy();
        window_.reset();
        pumpMessages();
        // The tab width is a global shared with the other tests, so the value found when the
        // fixture was built is put back.
        gTabWidth = savedTabWidth_;
    }
    void open(std::vector<std::string> lines)
    {
        window_ = std::make_unique<LinesWindow>(std::move(lines));
        showTestWindow(*window_);
    }
    // Prints pages first to last of a page of that size into a metafile.
    PageRecords print(int first, int last, TSize page)
    {
        TPrintDialog::TData& data = printer_->GetSetup();
        data.FromPage = first;
        data.ToPage = last;
        HDC metafile = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        {
            // The borrowed wrapper must be gone before readRecords gets the metafile's handle,
            // hence the inner block.
            TBorrowedDC dc(metafile);
            window_->printPage(dc, TRect(0, 0, page.cx, page.cy), *printer_);
        }
        return readRecords(metafile);
    }
    // Integer division drops the fraction, as the expected coordinates need: at 96 units an inch,
    // 96 * 171 / 1000 is 16.
    int top() const { return py_ * 171 / 1000; }
    int left() const { return px_ * 183 / 1000; }
    // Top and bottom margin are added before the division, so the fraction is dropped once: 354 *
    // 96 / 1000 is 33.
    int marginsHeight() const { return (171 + 183) * py_ / 1000; }
    // A page that holds exactly `lines` lines of the window's printing font.
    TSize pageFor(int lines)
    {
        // The open window needs at least two lines, because the height is the distance between the
        // first two texts; at() throws if one is absent. The trial page is tall enough to hold
        // both.
        const PageRecords probe = print(1, 1, TSize(600, 4000));
        const int height = probe.texts.at(1).y - probe.texts.at(0).y;
        lineHeight_ = height;
        return TSize(600, lines * height + 1 + marginsHeight() + height / 2);
    }

    FakePrinting fake_;
    std::unique_ptr<TMyPrinter> printer_;
    std::unique_ptr<LinesWindow> window_;
    int px_ = 96;
    int py_ = 96;
    int lineHeight_ = 0;
    uint16_t savedTabWidth_ = gTabWidth;
};

TEST_F(PrintPageTest, PageTwoHoldsTheSecondFiftyLinesAtTheMargins)
{
    open(numberedLines(120));
    const TSize page = pageFor(50);
    const PageRecords records = print(2, 2, page);
    EXPECT_EQ(window_->linesPerPage(), 50);
    ASSERT_EQ(records.texts.size(), 50u);
    for (int row = 0; row < 50; ++row) {
        EXPECT_EQ(records.texts[row].text, "line " + std::to_string(50 + row));
        EXPECT_EQ(records.texts[row].x, left());
        EXPECT_EQ(records.texts[row].y, top() + row * lineHeight_);
    }
    // The last page holds the rest; the data's range follows the count.
    EXPECT_EQ(print(3, 3, page).texts.size(), 20u);
    EXPECT_EQ(printer_->GetSetup().MinPage, 1);
    EXPECT_EQ(printer_->GetSetup().MaxPage, 3);
}

TEST_F(PrintPageTest, AWholeNumberOfPagesCountsOneEmptyPageMore)
{
    open(numberedLines(100));
    print(1, 1, pageFor(50));
    // The count is the whole pages plus one: 100 / 50 + 1 = 3, and the third page has no lines
    // left to print.
    EXPECT_EQ(window_->pageCount(), 3);
    EXPECT_TRUE(print(3, 3, pageFor(50)).texts.empty());
}

TEST_F(PrintPageTest, TabsBecomeSpacesToTheNextStop)
{
    gTabWidth = 4;
    open({"a\tb", "\tx", "abcd\te"});
    const PageRecords records = print(1, 1, TSize(600, 800));
    ASSERT_GE(records.texts.size(), 3u);
    // With stops every 4 columns, the tab after "a" fills columns 1 to 3 and "b" lands on 4. In
    // the third line the tab already stands on a stop and so takes four full spaces.
    EXPECT_EQ(records.texts[0].text, "a   b");
    EXPECT_EQ(records.texts[1].text, "    x");
    EXPECT_EQ(records.texts[2].text, "abcd    e");
}

TEST_F(PrintPageTest, TextRightOfTheRightMarginIsCovered)
{
    open({std::string(300, 'W')});
    const TSize page(400, 600);
    const PageRecords records = print(1, 1, page);
    // The long line stays one text on one row: it is neither wrapped nor split at the margin.
    ASSERT_EQ(records.texts.size(), 1u);
    ASSERT_FALSE(records.fills.empty());
    const RECT cut = records.fills.back().rect;
    // The covering rectangle runs from the right margin to the page's edge. At 96 units an inch
    // the margin is 96 * 165 / 1000 = 15, so on this page it starts at 385.
    EXPECT_EQ(cut.left, page.cx - px_ * 165 / 1000);
    EXPECT_EQ(cut.right, page.cx);
    EXPECT_EQ(cut.top, 0);
    // The height is that of the text area: 600 - 1 - 33 = 566 at 96 units an inch.
    EXPECT_EQ(cut.bottom, page.cy - 1 - marginsHeight());
}

TEST_F(PrintPageTest, ALongLineWithTabsPrintsAtMost254Characters)
{
    gTabWidth = 8;
    std::string line;
    for (int i = 0; i < 60; ++i)
        line += "\tabcdefghi";   // 600 characters
    std::string plain(600, 'q');
    open({line, plain});
    const PageRecords records = print(1, 1, TSize(600, 800));
    ASSERT_EQ(records.texts.size(), 2u);
    // The whole line expanded, with no bound.
    std::string expanded;
    for (char c : line) {
        if (c == '\t')
            expanded.append(8 - expanded.size() % 8, ' ');
        else
            expanded.push_back(c);
    }
    const std::string& printed = records.texts[0].text;
    EXPECT_LE(printed.size(), 254u);
    EXPECT_GT(printed.size(), 254u - 8);   // only a tab that would pass the bound cuts earlier
    EXPECT_EQ(printed, expanded.substr(0, printed.size()));
    // Without tabs the bound is met exactly.
    EXPECT_EQ(records.texts[1].text, std::string(254, 'q'));
}

TEST_F(PrintPageTest, SelectionPagesHoldTheSameLinesWhicheverWayItWasMade)
{
    open(numberedLines(150));
    const TSize page = pageFor(50);
    // Without this the window has no lines per page yet, and selectionPages() could not place the
    // selection on pages.
    print(1, 1, page);   // the window learns its 50 lines per page
    ASSERT_EQ(window_->linesPerPage(), 50);
    printer_->GetSetup().Flags |= PD_SELECTION;
    std::vector<std::vector<std::string>> jobs;
    for (bool upwards : {false, true}) {
        const uint32_t from = textPosition(60, 3);
        const uint32_t to = textPosition(120, 0);
        window_->saveSelection(upwards ? to : from, upwards ? from : to);
        int first = 0;
        int last = 0;
        ASSERT_TRUE(TMyPrinter::selectionPages(*window_, first, last));
        EXPECT_EQ(first, 2);
        EXPECT_EQ(last, 3);
        std::vector<std::string> printed;
        for (const TextRecord& text : print(first, last, page).texts)
            printed.push_back(text.text);
        jobs.push_back(printed);
    }
    ASSERT_EQ(jobs[0].size(), 60u);
    EXPECT_EQ(jobs[0].front(), "line 60");
    EXPECT_EQ(jobs[0].back(), "line 119");
    EXPECT_EQ(jobs[0], jobs[1]);
}

TEST_F(PrintPageTest, AFontTallerThanThePagePrintsNothing)
{
    open(numberedLines(10));
    // Without the margins and the 1 taken off the height, 2 units remain for text, less than a
    // line needs. Lines per page is then 0, and the page count must fall back to 1 instead of
    // dividing by it.
    const PageRecords records = print(1, 1, TSize(600, marginsHeight() + 3));
    EXPECT_TRUE(records.texts.empty());
    EXPECT_EQ(window_->linesPerPage(), 0);
    EXPECT_EQ(window_->pageCount(), 1);

    // The printout's own count before printing: one page, no division.
    printer_->SetPageRect(TRect(0, 0, 600, 2));
    APXPrintOut printout(printer_.get(), "", window_.get(), true);
    HDC metafile = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    {
        TBorrowedDC dc(metafile);
        printout.SetPrintParams(&dc, TSize(600, 2));
        printout.BeginPrinting();
        // Takes the device context out of the printout again before the wrapper it points to ends
        // with this block.
        printout.SetPrintParams(nullptr, TSize(600, 2));
    }
    readRecords(metafile);
    EXPECT_EQ(printer_->GetSetup().MinPage, 1);
    EXPECT_EQ(printer_->GetSetup().MaxPage, 1);
}

} // namespace
