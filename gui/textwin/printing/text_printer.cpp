// The shared printer's job and the text windows' printout.
#include "gui/textwin/printing/text_printer.h"

#include "gui/textstore/numbered_text.h"
#include "gui/textstore/wait_cursor.h"
#include "gui/textwin/text_display.h"
#include "gui/textwin/text_position.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <climits>

namespace {

// The most pages BeginPrinting allows before the window has counted them.
constexpr int kPageLimitLines = 32000;
constexpr uint32_t kPagesPastEnd = 4052;

TSize pageSizeOf(const TDC& dc)
{
    return TSize(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
}

TSize swapped(TSize size)
{
    return TSize(size.cy, size.cx);
}

// The driver makes this many copies in each pass; 1 when it cannot.
int askCopiesPerPass(HDC dc, int copies)
{
    int made = 1;
    if (printingCalls().escape(dc, SETCOPYCOUNT, sizeof copies, reinterpret_cast<const char*>(&copies), &made) <= 0)
        return 1;
    return std::max(made, 1);
}

// The window's own device mode is handed to the printer only when it was
// made for the printer in use: another driver would read it as its own.
void takeWindowSetup(TPrintDialog::TData& data, const TDevMode& setup)
{
    if (!setup.Empty() && !data.DevMode.Empty() && setup.DeviceName() == data.DevMode.DeviceName())
        data.DevMode = setup;
}

} // namespace

const TRect TMyPrinter::kMargins(183, 171, 165, 183);

bool TMyPrinter::selectionPages(cTextDisplay& window, int& first, int& last)
{
    int firstLine = 0;
    int lastLine = 0;
    if (!window.savedSelectionLines(firstLine, lastLine))
        return false;
    const int lines = std::max(window.linesPerPage(), 1);
    first = firstLine / lines + 1;
    // A selection prints its own lines from the top of its first page on.
    last = first + (lastLine - firstLine) / lines;
    return true;
}

bool TMyPrinter::Print(TWindow* target, TPrintout& printout, bool prompt)
{
    auto* window = dynamic_cast<cTextDisplay*>(target);
    if (!window)
        return false;
    // 1. A fresh status and the default printer's context.
    error_ = 1;
    data_.FromPage = data_.ToPage = data_.MinPage = data_.MaxPage = 1;
    data_.Flags = (data_.Flags & ~(PD_PRINTSETUP | PD_RETURNDEFAULT)) | PD_RETURNDC;
    TPrintDialog dialog(window->GetHandle(), data_);
    if (!dialog.GetDefaultPrinter())
        throw TXPrinter();
    std::unique_ptr<TPrintDC> dc(new TPrintDC(data_.TakeDC()));
    if (!dc->GetHdc())
        throw TXPrinter();

    // 2. The page, and the window's own set-up.
    pageSize_ = pageSizeOf(*dc);
    printout.SetPrintParams(dc.get(), pageSize_);
    takeWindowSetup(data_, window->printerSetup());
    if (data_.DevMode.Orientation() == DMORIENT_LANDSCAPE)
        pageSize_ = swapped(pageSize_);
    pageRect_ = TRect(0, 0, pageSize_.cx, pageSize_.cy);

    // 3. Page 1 once, so that the window counts its pages.
    window->EnableWindow(false);
    {
        TRect rect = pageRect_;
        printout.PrintPage(1, rect, 0);
    }
    window->EnableWindow(true);
    printout.SetPrintParams(nullptr, pageSize_);
    dc.reset();

    // 4. The dialog's offer.
    bool followLastPage = false;
    int selectionFirst = 0;
    int selectionLast = 0;
    {
        WaitCursor wait;
        data_.Flags &= ~(PD_SELECTION | PD_NOSELECTION | PD_PAGENUMS | PD_NOPAGENUMS | PD_COLLATE);
        const bool hasSelection = window->savedSelectionLines(selectionFirst, selectionLast);
        data_.Flags |= hasSelection ? PD_SELECTION : PD_NOSELECTION;
        data_.FromPage = 0;
        data_.ToPage = 999;
        if (data_.MinPage != 0) {
            data_.FromPage = std::clamp(data_.FromPage, data_.MinPage, data_.MaxPage);
            data_.ToPage = std::clamp(data_.ToPage, data_.MinPage, data_.MaxPage);
        } else {
            data_.Flags |= PD_NOPAGENUMS;
        }
    }

    // 5. The user's answer, or the data's printer.
    const int orientation = window->printerSetup().Orientation();
    if (prompt) {
        bool ok = dialog.Execute();
        if (!ok && data_.Error == PDERR_DEFAULTDIFFERENT) {
            data_.ClearDevice();
            ok = dialog.Execute();
        }
        if (!ok)
            return false;
        window->UpdateWindow();
        if (data_.DevMode.Orientation() != orientation) {
            pageSize_ = swapped(pageSize_);
            pageRect_ = TRect(0, 0, pageSize_.cx, pageSize_.cy);
            window->keepPrinterSetup(data_.DevMode);
            followLastPage = true;
        }
        dc.reset(new TPrintDC(data_.TakeDC()));
    } else {
        dc.reset(new TPrintDC(CreatePrinterDC()));
    }
    if (!dc->GetHdc())
        throw TXPrinter();

    // 6. The job, laid out on the page of the printer chosen.
    pageSize_ = pageSizeOf(*dc);
    if (data_.DevMode.Orientation() == DMORIENT_LANDSCAPE && pageSize_.cx < pageSize_.cy)
        pageSize_ = swapped(pageSize_);
    pageRect_ = TRect(0, 0, pageSize_.cx, pageSize_.cy);
    printout.SetPrintParams(dc.get(), pageSize_);
    TPrinterAbortDlg abort(window, dc->GetHdc());
    abort.Create();
    window->EnableWindow(false);
    SetAbortProc(dc->GetHdc(), printerAbortProc);

    // The window counts its pages on the chosen printer's page: the range
    // comes from that count, not from the default printer's, whose fonts
    // and page may give another.
    printout.BeginPrinting();
    int first = 1;
    int last = INT_MAX;
    bool allPages = false;
    if (prompt && (data_.Flags & PD_SELECTION)) {
        selectionPages(*window, first, last);
    } else if (prompt && (data_.Flags & PD_PAGENUMS)) {
        first = data_.FromPage;
        last = data_.ToPage;
    } else if (data_.MinPage != 0) {
        first = data_.MinPage;
        last = data_.MaxPage;
        allPages = true;
    }
    // Pages counted before the orientation changed are recounted as they
    // print.
    const bool printed = runJob(printout, *dc, abort, first, last, followLastPage && allPages);

    // 7. The end.
    printout.EndPrinting();
    window->EnableWindow(true);
    abort.Destroy();
    printout.SetPrintParams(nullptr, pageSize_);
    dc.reset();
    if (!printed) {
        reportPastEnd(*window);
        return false;
    }
    if (error_ <= 0)
        ReportError(window, printout);
    return error_ > 0;
}

void TMyPrinter::reportPastEnd(TWindow& window) const
{
    showModalBox(window.GetHandle(), formatNumberedText(kPagesPastEnd, data_.MaxPage).c_str(),
                 std::string(loadResourceString(kPrinterErrorCaption)).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

bool TMyPrinter::runJob(TPrintout& printout, TPrintDC& dc, TPrinterAbortDlg& abort, int first,
                        int last, bool followLastPage)
{
    const PrintingCalls& calls = printingCalls();
    const HDC hdc = dc.GetHdc();
    int perPass = 1;
    if (!(data_.Flags & PD_COLLATE) && data_.Copies > 1)
        perPass = askCopiesPerPass(hdc, data_.Copies);

    if (!printout.HasPage(first))
        return false;
    int copiesLeft = std::max(data_.Copies, 1);
    while (copiesLeft > 0 && error_ > 0) {
        if (perPass > 1 && copiesLeft < perPass)
            perPass = askCopiesPerPass(hdc, copiesLeft);
        DOCINFOA info{};
        info.cbSize = sizeof info;
        info.lpszDocName = printout.GetTitle();
        error_ = calls.startDoc(hdc, &info);
        if (error_ > 0) {
            printout.BeginDocument(first, last, TPrintout::kPrintFlags);
            abort.SetNumber(TPrinterAbortDlg::kLastPageControl, last);
            for (int page = first; page <= last && error_ > 0 && printout.HasPage(page); ++page) {
                abort.SetNumber(TPrinterAbortDlg::kPageControl, page);
                error_ = calls.startPage(hdc);
                if (error_ > 0) {
                    if (!pageRect_.IsEmpty()) {
                        TRect rect = pageRect_;
                        printout.PrintPage(page, rect, TPrintout::kPrintFlags);
                    }
                    dc.RestoreObjects();
                    const int ended = calls.endPage(hdc);
                    error_ = ended == 0 ? 1 : ended;
                }
                // The user's cancel stops the job before its next page.
                if (error_ > 0 && !printerAbortProc(hdc, 0))
                    error_ = SP_USERABORT;
                if (followLastPage)
                    last = data_.MaxPage;
            }
            if (error_ > 0) {
                const int ended = calls.endDoc(hdc);
                if (ended <= 0)
                    error_ = ended;
            } else {
                calls.abortDoc(hdc);
            }
            printout.EndDocument();
        }
        copiesLeft -= perPass;
    }
    if (perPass > 1)
        askCopiesPerPass(hdc, 1);
    return true;
}

// ---- The printout.

APXPrintOut::APXPrintOut(TPrinter* printer, const char* title, cTextDisplay* window, bool scale)
    : TPrintout(title), window_(window), printer_(printer), scale_(scale)
{
}

bool APXPrintOut::HasPage(int page)
{
    const TPrintDialog::TData& data = printer_->GetSetup();
    return page >= data.MinPage && page <= data.MaxPage;
}

void APXPrintOut::beginScaling()
{
    TDC* dc = GetDC();
    if (!dc || !scale_)
        return;
    TScreenDC screen;
    const int screenX = screen.GetDeviceCaps(LOGPIXELSX);
    const int screenY = screen.GetDeviceCaps(LOGPIXELSY);
    const int printerX = std::max(dc->GetDeviceCaps(LOGPIXELSX), 1);
    const int printerY = std::max(dc->GetDeviceCaps(LOGPIXELSY), 1);
    const TSize page = GetPageSize();
    savedMapMode_ = dc->SetMapMode(mapMode_);
    SetViewportExtEx(*dc, page.cx, page.cy, &savedViewportExtent_);
    SetWindowExtEx(*dc, MulDiv(page.cx, screenX, printerX), MulDiv(page.cy, screenY, printerY), &savedWindowExtent_);
}

void APXPrintOut::endScaling()
{
    TDC* dc = GetDC();
    if (!dc || !scale_)
        return;
    SetWindowExtEx(*dc, savedWindowExtent_.cx, savedWindowExtent_.cy, nullptr);
    SetViewportExtEx(*dc, savedViewportExtent_.cx, savedViewportExtent_.cy, nullptr);
    dc->SetMapMode(savedMapMode_);
}

void APXPrintOut::BeginPrinting()
{
    if (!GetDC())
        return;
    // The window measures its lines on this printer's page, drawing none,
    // so that the pages it counts are the pages it prints.
    TRect page = printer_->GetPageRect();
    drawPages(1, 0, page);
    TPrintDialog::TData& data = printer_->GetSetup();
    data.MinPage = 1;
    const int lines = window_->linesPerPage();
    // A line taller than the page prints nothing: one page at most.
    data.MaxPage = lines > 0 ? std::min(kPageLimitLines / lines + 1, window_->pageCount()) : 1;
    TPrintout::BeginPrinting();
}

void APXPrintOut::PrintPage(int page, TRect& rect, unsigned)
{
    drawPages(page, page, rect);
}

void APXPrintOut::drawPages(int from, int to, TRect& rect)
{
    TDC* dc = GetDC();
    if (!dc)
        return;
    beginScaling();
    if (scale_)
        dc->DPtoLP(reinterpret_cast<POINT*>(&rect), 2);
    TPrintDialog::TData& data = printer_->GetSetup();
    takeWindowSetup(data, window_->printerSetup());
    const int savedFrom = data.FromPage;
    const int savedTo = data.ToPage;
    data.FromPage = from;
    data.ToPage = to;
    window_->printPage(*dc, rect, *printer_);
    data.FromPage = savedFrom;
    data.ToPage = savedTo;
    if (scale_)
        dc->LPtoDP(reinterpret_cast<POINT*>(&rect), 2);
    endScaling();
}
