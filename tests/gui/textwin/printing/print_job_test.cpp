// Print jobs of a text window against the fake dialog and driver: what the
// dialog is offered, the selection's pages, copies made per pass, no
// printer, and the window's device mode handed back only to its printer.
#include "gui/textwin/printing/text_printer.h"
#include "gui/textwin/text_position.h"
#include "platform/owl/application.h"
#include "platform/services/resource_strings.h"
#include "tests/gui/textwin/printing/print_fakes.h"
#include "tests/gui/textwin/text_window_support.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a text window's print commands against FakePrinting and checks what the fake recorded: the
// dialogs shown, the documents and pages started and the copy counts set. A test opens a
// LinesWindow of numbered lines, sets the fake's answer where the default won't do, and issues the
// command. The fixture's fake is declared before the application and the window, so it exists
// before them and outlives them. Some tests put a second FakePrinting on the stack, and the
// following jobs are then recorded there, with counts that start afresh.
class PrintJobTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (window_ && window_->IsWindow())
            window_->Destroy();
        window_.reset();
        pumpMessages();
    }
    void open(int lines)
    {
        window_ = std::make_unique<LinesWindow>(numberedLines(lines));
        showTestWindow(*window_);
    }
    // Dereferences the application's printer without a check, so a test calls it only after a
    // print or set-up command has run.
    TPrinter& printer() { return *application_.GetPrinter(); }

    FakePrinting fake_;
    TApplication application_{""};
    std::unique_ptr<LinesWindow> window_;
};

TEST_F(PrintJobTest, WithoutASelectionTheDialogOffersNone)
{
    open(10);
    // A refused dialog ends the command before any document starts, so only the flags and the page
    // range it was offered are left to check.
    fake_.answer.ok = false;
    window_->cmPrint();
    ASSERT_EQ(fake_.dialogs.size(), 1u);
    EXPECT_TRUE(fake_.dialogs[0].flags & PD_NOSELECTION);
    EXPECT_FALSE(fake_.dialogs[0].flags & PD_SELECTION);
    EXPECT_TRUE(fake_.dialogs[0].flags & PD_RETURNDC);
    // The window counted its pages before the dialog: pages 1 to 1 allowed.
    EXPECT_EQ(fake_.dialogs[0].minPage, 1);
    EXPECT_EQ(fake_.dialogs[0].maxPage, 1);
    EXPECT_EQ(fake_.startDocs, 0);
    EXPECT_TRUE(window_->IsWindowEnabled());
}

TEST_F(PrintJobTest, ASelectionIsPresetAndPrintsItsOwnPages)
{
    open(150);
    window_->setSelection(textPosition(120, 0), textPosition(60, 3));
    window_->cmPrint();
    ASSERT_EQ(fake_.dialogs.size(), 1u);
    EXPECT_TRUE(fake_.dialogs[0].flags & PD_SELECTION);
    const int lines = window_->linesPerPage();
    ASSERT_GT(lines, 0);
    // Sixty lines rounded up to whole pages: with 50 lines a page, (60 + 49) / 50 gives 2.
    EXPECT_EQ(fake_.startPages, (60 + lines - 1) / lines);
    EXPECT_EQ(fake_.endDocs, 1);
    // The selection is back, and the next job starts without the choice.
    EXPECT_EQ(window_->selectionAnchor(), textPosition(120, 0));
    EXPECT_EQ(window_->selectionEnd(), textPosition(60, 3));
    EXPECT_FALSE(printer().GetSetup().Flags & PD_SELECTION);
    EXPECT_EQ(application_.Printing, 0);
}

TEST_F(PrintJobTest, UncollatedCopiesArePassesOfWhatTheDriverMakes)
{
    open(10);
    fake_.answer.copies = 3;
    fake_.copiesPerPass = 3;   // the driver makes every copy in one pass
    window_->cmPrint();
    EXPECT_EQ(fake_.startDocs, 1);
    EXPECT_EQ(fake_.startPages, 1);
    // The driver is asked for three copies and afterwards set back to one, so the count doesn't
    // carry over into a later job.
    EXPECT_EQ(fake_.copyCounts, (std::vector<int>{3, 1}));
    for (int size : fake_.copyCountSizes)
        EXPECT_EQ(size, static_cast<int>(sizeof(int)));

    FakePrinting onePerPass;
    onePerPass.answer.copies = 3;
    // The driver now makes one copy a pass, so three copies of the one-page text need three
    // passes, each a document of its own.
    onePerPass.copiesPerPass = 1;
    window_->cmPrint();
    EXPECT_EQ(onePerPass.startDocs, 3);
    EXPECT_EQ(onePerPass.startPages, 3);

    FakePrinting collated;
    collated.answer.copies = 2;
    // With collating chosen, no copy count is set although this driver could make two at once. The
    // whole document is run twice instead, which keeps the pages of each copy together.
    collated.answer.setFlags = PD_COLLATE;
    collated.copiesPerPass = 2;
    window_->cmPrint();
    EXPECT_TRUE(collated.copyCounts.empty());
    EXPECT_EQ(collated.startDocs, 2);
}

TEST_F(PrintJobTest, ChosenPagesArePrinted)
{
    open(300);
    window_->cmPrint();   // counts the pages
    const int pages = window_->pageCount();
    ASSERT_GE(pages, 3);
    FakePrinting chosen;
    chosen.answer.setFlags = PD_PAGENUMS;
    // The range includes both ends, so pages 2 and 3 make two started pages.
    chosen.answer.fromPage = 2;
    chosen.answer.toPage = 3;
    window_->cmPrint();
    ASSERT_EQ(chosen.dialogs.size(), 1u);
    EXPECT_FALSE(chosen.dialogs[0].flags & PD_NOPAGENUMS);
    // The dialog is offered the full range from the earlier count; the fake's answer narrows it
    // only afterwards.
    EXPECT_EQ(chosen.dialogs[0].fromPage, 1);
    EXPECT_EQ(chosen.dialogs[0].toPage, pages);
    EXPECT_EQ(chosen.startPages, 2);
}

TEST_F(PrintJobTest, SetUpRunsTheSetUpDialogAndTheWindowKeepsItsMode)
{
    open(10);
    fake_.driverDevMode = makeDevMode("Test Printer", 0x20, DMORIENT_LANDSCAPE);
    fake_.answer.choosesDriverMode = true;
    window_->cmPrintSetup();
    ASSERT_EQ(fake_.dialogs.size(), 1u);
    EXPECT_TRUE(fake_.dialogs[0].flags & PD_PRINTSETUP);
    EXPECT_EQ(window_->printerSetup().Orientation(), DMORIENT_LANDSCAPE);
    // DEVMODEA itself takes 156 bytes, so a size of 164 shows that the bytes behind the structure
    // are kept as well.
    EXPECT_EQ(window_->printerSetup().Size(), 164u);
    EXPECT_FALSE(printer().GetSetup().Flags & PD_PRINTSETUP);
}

TEST_F(PrintJobTest, WithoutAPrinterTheErrorShowsAndTheWindowStaysUsable)
{
    open(10);
    FakePrinting none(false);
    BoxRecorder boxes;
    window_->cmPrint();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, std::string(loadResourceString(TXPrinter::kMessage)));
    EXPECT_FALSE(boxes.boxes()[0].text.empty());
    EXPECT_TRUE(window_->IsWindowEnabled());
    EXPECT_EQ(application_.Printing, 0);
    // The preview fails in the same way, with a second box and still no document.
    window_->cmPrintPreview();
    EXPECT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(none.startDocs, 0);
}

TEST_F(PrintJobTest, TheWindowsDeviceModeGoesBackWholeToItsOwnPrinterOnly)
{
    open(10);
    fake_.answer.ok = false;
    window_->cmPrint();   // makes the printer
    const std::vector<uint8_t> chosen = makeDevMode("Test Printer", 0x70);
    // The mode is put into the printer's setup, not the window's. The next command must hand it to
    // the dialog byte for byte and leave a copy with the window, even though that dialog is
    // refused too.
    printer().GetSetup().DevMode = TDevMode(reinterpret_cast<const DEVMODEA*>(chosen.data()));
    window_->cmPrint();
    ASSERT_EQ(fake_.dialogs.size(), 2u);
    EXPECT_EQ(fake_.dialogs[1].devMode.size(), 164u);
    EXPECT_EQ(fake_.dialogs[1].devMode, chosen);
    EXPECT_EQ(window_->printerSetup().Bytes(), chosen);

    // A mode of another printer is not handed to this one.
    const std::vector<uint8_t> other = makeDevMode("Other Printer", 0x10);
    window_->keepPrinterSetup(TDevMode(reinterpret_cast<const DEVMODEA*>(other.data())));
    // The job is started on the printer directly with a printout made here. The dialog must then
    // get the driver's own mode, because the one the window holds names another printer.
    APXPrintOut printout(&printer(), "", window_.get(), true);
    printer().Print(window_.get(), printout, true);
    ASSERT_EQ(fake_.dialogs.size(), 3u);
    EXPECT_EQ(fake_.dialogs[2].devMode, fake_.driverDevMode);
}

} // namespace
