// With a printer of Wine's driver installed in the test prefix: the preview
// frame's pages, bar text and enablers, its end, a landscape page, and one
// real job that runs to its end with no box.
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/printing/print_preview.h"
#include "gui/textwin/printing/text_printer.h"
#include "platform/owl/application.h"
#include "tests/gui/textwin/printing/print_fakes.h"
#include "tests/gui/textwin/text_window_support.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

bool enabled(TWindow& window, uint32_t id)
{
    TCommandEnabler enabler(id);
    window.RouteCommandEnable(enabler);
    return enabler.IsEnabled();
}

class PreviewTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(installed_.installed());
        printer_ = new TMyPrinter;
        printer_->SetMargins(TMyPrinter::kMargins);
        application_.SetPrinter(printer_);
        window_ = std::make_unique<LinesWindow>(numberedLines(400, "\tof the preview"));
        showTestWindow(*window_);
    }
    void TearDown() override
    {
        preview_.reset();
        if (window_ && window_->IsWindow())
            window_->Destroy();
        window_.reset();
        pumpMessages();
    }
    PreviewWindow& open()
    {
        preview_ = std::make_unique<PreviewWindow>(&testHost(), printer_, window_.get(), "Print Preview",
                                                   new TLayoutWindow);
        preview_->Attr.W = 800;
        preview_->Attr.H = 560;
        EXPECT_TRUE(preview_->Create());
        preview_->UpdateWindow();
        preview_->firstPage()->UpdateWindow();
        pumpMessages();
        return *preview_;
    }
    void command(uint32_t id)
    {
        preview_->SendMessage(WM_COMMAND, id, 0);
        pumpMessages();
    }

    InstalledPrinter installed_;
    TApplication application_{""};
    TMyPrinter* printer_ = nullptr;
    std::unique_ptr<LinesWindow> window_;
    std::unique_ptr<PreviewWindow> preview_;
};

TEST_F(PreviewTest, PagesStepWithinTheCountAndTheBarShowsThem)
{
    PreviewWindow& preview = open();
    const int pages = printer_->GetSetup().MaxPage;
    ASSERT_EQ(pages, window_->pageCount());
    ASSERT_GE(pages, 6);
    EXPECT_EQ(preview.pageText(), "Page 1");
    EXPECT_FALSE(enabled(preview, PreviewWindow::kPrevious));
    EXPECT_TRUE(enabled(preview, PreviewWindow::kNext));
    EXPECT_TRUE(enabled(preview, PreviewWindow::kTwoPages));
    EXPECT_TRUE(enabled(preview, PreviewWindow::kPrint));

    for (int i = 0; i < 3; ++i)
        command(PreviewWindow::kNext);
    EXPECT_EQ(preview.pageText(), "Page 4");
    command(PreviewWindow::kTwoPages);
    ASSERT_NE(preview.secondPage(), nullptr);
    EXPECT_EQ(preview.pageText(), "Page 4 - 5");
    command(PreviewWindow::kOnePage);
    EXPECT_EQ(preview.secondPage(), nullptr);
    EXPECT_EQ(preview.pageText(), "Page 4");

    while (preview.firstPage()->GetPageNumber() < pages)
        command(PreviewWindow::kNext);
    EXPECT_FALSE(enabled(preview, PreviewWindow::kNext));
    EXPECT_TRUE(enabled(preview, PreviewWindow::kPrevious));
    // Two pages at the end keep the last page on the right.
    command(PreviewWindow::kTwoPages);
    EXPECT_EQ(preview.pageText(), "Page " + std::to_string(pages - 1) + " - " + std::to_string(pages));
}

TEST_F(PreviewTest, DoneAndCloseEndTheModalPreview)
{
    for (uint32_t id : {PreviewWindow::kDone, PreviewWindow::kClose}) {
        PreviewWindow& preview = open();
        preview.PostMessage(WM_COMMAND, id, 0);
        EXPECT_EQ(preview.BeginModal(testHost().GetHandle()), IDCANCEL) << id;
        EXPECT_TRUE(testHost().IsWindowEnabled());
        preview_.reset();
    }
}

TEST_F(PreviewTest, ALandscapePageOffersNoTwoPages)
{
    DEVMODEA* mode = printer_->GetSetup().DevMode.Get();
    ASSERT_NE(mode, nullptr);
    mode->dmFields |= DM_ORIENTATION;
    mode->dmOrientation = DMORIENT_LANDSCAPE;
    PreviewWindow& preview = open();
    EXPECT_FALSE(enabled(preview, PreviewWindow::kTwoPages));
    EXPECT_TRUE(enabled(preview, PreviewWindow::kOnePage));
}

// The real calls, but the dialog answers OK for the default printer at
// once and the document goes to a file.
std::string gOutputFile;
std::vector<int> gEndDocResults;
BOOL answerDefault(PRINTDLGA* data)
{
    data->Flags |= PD_RETURNDEFAULT | PD_RETURNDC;
    if (data->hDevMode)
        GlobalFree(data->hDevMode);
    if (data->hDevNames)
        GlobalFree(data->hDevNames);
    data->hDevMode = data->hDevNames = nullptr;
    return PrintDlgA(data);
}
int startDocToFile(HDC dc, const DOCINFOA* info)
{
    DOCINFOA toFile = *info;
    toFile.lpszOutput = gOutputFile.c_str();
    return StartDocA(dc, &toFile);
}
int recordEndDoc(HDC dc)
{
    const int result = EndDoc(dc);
    gEndDocResults.push_back(result);
    return result;
}

TEST_F(PreviewTest, AJobOnTheInstalledPrinterRunsToItsEnd)
{
    TempFolder folder;
    gOutputFile = folder.file("job.ps");
    gEndDocResults.clear();
    PrintingCalls calls = realPrintingCalls();
    calls.printDialog = answerDefault;
    calls.startDoc = startDocToFile;
    calls.endDoc = recordEndDoc;
    const PrintingCalls* previous = setPrintingCalls(&calls);
    BoxRecorder boxes;
    APXPrintOut printout(printer_, "", window_.get(), true);
    const bool printed = printer_->Print(window_.get(), printout, true);
    setPrintingCalls(previous);
    EXPECT_TRUE(printed);
    ASSERT_EQ(gEndDocResults.size(), 1u);
    EXPECT_GT(gEndDocResults[0], 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

// ---- Jobs laid out on the chosen printer's page, and pages far down a
// long text. The installed printer is the one chosen in the dialog; the
// default printer's page is either the same or the screen's. The driver's
// job calls only count, so nothing reaches the spooler.
struct ChosenPrinter {
    bool defaultIsScreen = false;
    int fromPage = 0;   // with PD_PAGENUMS when not 0
    int toPage = 0;
    int dialogCalls = 0;
    int startDocs = 0;
    int startPages = 0;
};
ChosenPrinter gChosen;

BOOL answerChosen(PRINTDLGA* data)
{
    // Print asks for the default printer first, then shows the dialog.
    const bool asDefault = ++gChosen.dialogCalls == 1;
    if (!answerDefault(data))
        return FALSE;
    if (asDefault && gChosen.defaultIsScreen) {
        DeleteDC(data->hDC);
        data->hDC = CreateCompatibleDC(nullptr);
    }
    if (!asDefault && gChosen.fromPage != 0) {
        data->Flags |= PD_PAGENUMS;
        data->nFromPage = static_cast<WORD>(gChosen.fromPage);
        data->nToPage = static_cast<WORD>(gChosen.toPage);
    }
    return TRUE;
}
int countStartDoc(HDC, const DOCINFOA*)
{
    ++gChosen.startDocs;
    return 1;
}
int countStartPage(HDC)
{
    ++gChosen.startPages;
    return 1;
}
int succeed(HDC)
{
    return 1;
}

class ChosenPrinterTest : public PreviewTest {
protected:
    // Prints the window on the installed printer as gChosen says; the result
    // of Print.
    bool print(cTextDisplay& window, const ChosenPrinter& chosen)
    {
        gChosen = chosen;
        PrintingCalls calls = realPrintingCalls();
        calls.printDialog = answerChosen;
        calls.startDoc = countStartDoc;
        calls.startPage = countStartPage;
        calls.endPage = succeed;
        calls.endDoc = succeed;
        calls.abortDoc = succeed;
        const PrintingCalls* previous = setPrintingCalls(&calls);
        APXPrintOut printout(printer_, "", &window, true);
        const bool printed = printer_->Print(&window, printout, true);
        setPrintingCalls(previous);
        return printed;
    }
};

TEST_F(ChosenPrinterTest, EachPageIsLaidOutOnTheChosenPrintersPage)
{
    BoxRecorder boxes;
    ASSERT_TRUE(print(*window_, ChosenPrinter{}));
    const int lines = window_->linesPerPage();
    const int pages = gChosen.startPages;
    ASSERT_GT(lines, 0);
    // The default printer's page is the screen's, much smaller than the
    // chosen printer's: each page still holds what the chosen page holds.
    ChosenPrinter screenDefault;
    screenDefault.defaultIsScreen = true;
    ASSERT_TRUE(print(*window_, screenDefault));
    EXPECT_EQ(window_->linesPerPage(), lines);
    EXPECT_EQ(gChosen.startPages, pages);
    // Every page the chosen printer's layout has, whatever the screen's
    // fonts make of the default's count.
    EXPECT_EQ(gChosen.startPages, window_->pageCount());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ChosenPrinterTest, PagesFarDownALongTextPrintAndPagesPastItsEndSaySo)
{
    LinesWindow longText(numberedLines(12000));
    showTestWindow(longText);
    ASSERT_TRUE(print(longText, ChosenPrinter{}));   // counts the pages
    const int pages = longText.pageCount();
    ASSERT_GT(pages, 170);

    // The last two pages of the text.
    BoxRecorder boxes;
    EXPECT_TRUE(print(longText, ChosenPrinter{false, pages - 1, pages}));
    EXPECT_EQ(gChosen.startDocs, 1);
    EXPECT_EQ(gChosen.startPages, 2);
    EXPECT_TRUE(boxes.boxes().empty());

    // Pages past the end: said so, nothing sent, not a success.
    EXPECT_FALSE(print(longText, ChosenPrinter{false, pages + 10, pages + 11}));
    EXPECT_EQ(gChosen.startDocs, 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, formatNumberedText(4052, pages));
    longText.Destroy();
}

} // namespace
