// How a text window prints: the print, printer set-up and preview commands,
// and the drawing of a printed page.
#include "gui/textwin/text_display.h"

#include "gui/textwin/printing/print_preview.h"
#include "gui/textwin/printing/text_printer.h"
#include "gui/textwin/text_cells.h"
#include "gui/textwin/text_position.h"
#include "platform/owl/application.h"
#include "platform/owl/frame.h"
#include "platform/owl/preview.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A printed line holds at most this many characters, tabs expanded.
constexpr size_t kPrintedLineLimit = 255;
constexpr int kFallbackLineHeight = 10;

// The line's first characters with every tab turned into spaces up to the
// next multiple of the tab width; the result stays below the limit (a tab
// that would reach it cuts the line there).
std::string expandTabs(const char* line)
{
    char copy[kPrintedLineLimit + 1];
    lstrcpynA(copy, line, sizeof copy);
    std::string expanded;
    // A tab width below 1 would make the division below fail, so 1 is the least used.
    const size_t width = static_cast<size_t>(std::max(tabWidth(), 1));
    for (const char* c = copy; *c; ++c) {
        if (*c == '\t') {
            // The column is the length of the expanded text so far. With a tab width of 4, a tab
            // after "ab" gives (2 / 4 + 1) * 4 = 4 and adds two spaces; a tab at column 4 goes on
            // to 8.
            const size_t next = (expanded.size() / width + 1) * width;
            if (next >= kPrintedLineLimit)
                break;
            expanded.append(next - expanded.size(), ' ');
        } else {
            if (expanded.size() + 1 >= kPrintedLineLimit)
                break;
            expanded.push_back(*c);
        }
    }
    return expanded;
}

// The printer every window shares, made by the first command that needs it.
TPrinter& sharedPrinter(TApplication& application)
{
    // The application keeps the printer once it is made, so the set-up data carry over from one
    // command and one window to the next.
    if (!application.GetPrinter()) {
        auto* printer = new TMyPrinter;
        printer->SetMargins(TMyPrinter::kMargins);
        application.SetPrinter(printer);
    }
    return *application.GetPrinter();
}

void reportNoPrinter(HWND owner)
{
    const std::string text = loadResourceString(TXPrinter::kMessage);
    showModalBox(owner, text.c_str(), loadResourceString(kPrinterErrorCaption), MB_OK | MB_ICONSTOP);
}

} // namespace

// Turns the saved positions, in either order, into whole lines with both ends included. When it
// returns false, first and last are untouched.
bool cTextDisplay::savedSelectionLines(int& first, int& last) const
{
    if (savedAnchor_ == kNoPosition || savedEnd_ == kNoPosition || savedAnchor_ == savedEnd_)
        return false;
    const uint32_t from = static_cast<uint32_t>(std::min(savedAnchor_, savedEnd_));
    const uint32_t to = static_cast<uint32_t>(std::max(savedAnchor_, savedEnd_));
    first = positionLine(from);
    last = positionLine(to);
    if (positionColumn(to) == 0 && last > first)
        --last;
    return true;
}

void cTextDisplay::saveSelection(uint32_t anchor, uint32_t end)
{
    savedAnchor_ = static_cast<int32_t>(anchor);
    savedEnd_ = static_cast<int32_t>(end);
}

// Draws pages FromPage to ToPage of the printer's data and, on the way, sets linesPerPage_ and the
// data's page limits for the page given. An empty range, such as the 1 to 0 that
// APXPrintOut::BeginPrinting() asks for, counts the pages and draws no line. The early returns
// leave MinPage and MaxPage as they were.
void cTextDisplay::printPage(TDC& dc, const TRect& pageRect, TPrinter& printer)
{
    // 1. The printing font: the screen's cell in the window's face, as the
    // printer realises the window's font.
    TEXTMETRICA own{};
    dc.GetTextMetrics(own);
    TEXTMETRICA realised{};
    if (font_) {
        HGDIOBJ old = SelectObject(dc, font_);
        dc.GetTextMetrics(realised);
        SelectObject(dc, old);
    }
    LOGFONTA logFont{};
    logFont.lfHeight = -cellHeight_;
    logFont.lfWidth = cellWidth_;
    logFont.lfWeight = realised.tmWeight;
    logFont.lfItalic = realised.tmItalic;
    logFont.lfUnderline = realised.tmUnderlined;
    logFont.lfStrikeOut = realised.tmStruckOut;
    logFont.lfCharSet = realised.tmCharSet;
    logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    logFont.lfClipPrecision = CLIP_EMBEDDED;
    logFont.lfQuality = DEFAULT_QUALITY;
    // The metrics' pitch bit is set for a variable pitch.
    logFont.lfPitchAndFamily = static_cast<BYTE>((own.tmPitchAndFamily & 0xF0) |
                                                 ((own.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH
                                                                                            : FIXED_PITCH));
    lstrcpynA(logFont.lfFaceName, faceName_, LF_FACESIZE);
    TFont font(logFont);
    // An invalid font leaves oldFont null and the context's own font in place, and the line height
    // is then measured from that one. Otherwise each way out below selects the old font again
    // before the new one is destroyed, as GDI cannot delete a font that is still selected.
    HGDIOBJ oldFont = font.IsValid() ? SelectObject(dc, font) : nullptr;
    int lineHeight = kFallbackLineHeight;
    {
        TEXTMETRICA metrics{};
        if (dc.GetTextMetrics(metrics))
            lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    }

    // 2. The printable area at the margins.
    TPrintDialog::TData& data = printer.GetSetup();
    if (pageRect.IsEmpty() || lineHeight <= 0) {
        if (oldFont)
            SelectObject(dc, oldFont);
        return;
    }
    TScreenDC screen;
    const int px = screen.GetDeviceCaps(LOGPIXELSX);
    const int py = screen.GetDeviceCaps(LOGPIXELSY);
    const TRect& m = printer.GetMargins();
    const int rightLimit = pageRect.Width() - px * m.right / 1000;
    const int usableHeight = pageRect.Height() - 1 - (m.top + m.bottom) * py / 1000;
    linesPerPage_ = std::max(usableHeight / lineHeight, 0);
    // Stopping here keeps a zero out of the division by linesPerPage_ below. BeginPrinting() reads
    // the stored zero and allows one page.
    if (linesPerPage_ == 0) {
        if (oldFont)
            SelectObject(dc, oldFont);
        return;
    }

    // 3. The page range.
    data.MinPage = 1;
    data.MaxPage = pageCount();
    const int firstPage = data.FromPage == -1 ? 1 : data.FromPage;
    const int lastPage = data.ToPage == -1 ? 1 : data.ToPage;

    // 4. The lines.
    int selectionFirst = 0;
    int selectionLast = -1;
    const bool selectionOnly = (data.Flags & PD_SELECTION) && savedSelectionLines(selectionFirst, selectionLast);
    const int selectionFirstPage = selectionFirst / linesPerPage_ + 1;
    const int x = px * m.left / 1000;
    const int top = py * m.top / 1000;
    const TRect cut(rightLimit, 0, pageRect.Width(), usableHeight);
    for (int page = firstPage; page <= lastPage; ++page) {
        int firstLine = (page - 1) * linesPerPage_;
        int endLine = firstLine + linesPerPage_;
        if (selectionOnly) {
            // A selection's pages hold its own lines from its first line on.
            firstLine = selectionFirst + (page - selectionFirstPage) * linesPerPage_;
            endLine = std::min(firstLine + linesPerPage_, selectionLast + 1);
            if (page < selectionFirstPage)
                continue;
        }
        for (int line = firstLine, row = 0; line < endLine; ++line, ++row) {
            const char* text = lockLine(line);
            // A line without text ends this page. It is unlocked here too, so that each lockLine()
            // has its unlockLine().
            if (!text) {
                unlockLine(line);
                break;
            }
            // The expanded text is a copy, so the line can be unlocked before it is drawn, and no
            // tab stops are needed.
            const std::string printed = expandTabs(text);
            unlockLine(line);
            TabbedTextOutA(dc, x, top + row * lineHeight, printed.c_str(), static_cast<int>(printed.size()), 0,
                           nullptr, 0);
            dc.FillRect(cut, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

// ---- The commands.

namespace {

// A print command's frame: the window's selection saved before, restored and
// repainted after.
class SavedSelection {
public:
    SavedSelection(cTextDisplay& window, uint32_t& anchor, uint32_t& end)
        : window_(window), anchor_(anchor), end_(end)
    {
        // This has to come before the job, because Print() and printPage() find the selected lines
        // through the positions saved here.
        window_.saveSelection(anchor_, end_);
        savedAnchor_ = anchor_;
        savedEnd_ = end_;
    }
    ~SavedSelection()
    {
        // The references lead to the window's live fields. The repainted range is put in order
        // because the anchor may lie after the end.
        anchor_ = savedAnchor_;
        end_ = savedEnd_;
        window_.invalidateRange(std::min(savedAnchor_, savedEnd_), std::max(savedAnchor_, savedEnd_));
    }
    SavedSelection(const SavedSelection&) = delete;
    SavedSelection& operator=(const SavedSelection&) = delete;

private:
    cTextDisplay& window_;
    uint32_t& anchor_;
    uint32_t& end_;
    uint32_t savedAnchor_ = 0;
    uint32_t savedEnd_ = 0;
};

// The application's count of running jobs, raised for one job.
class PrintingCount {
public:
    explicit PrintingCount(TApplication& application) : application_(application) { ++application_.Printing; }
    // An exception counts down as well, so the count is already lowered when cmPrint() reports a
    // missing printer.
    ~PrintingCount() { --application_.Printing; }
    PrintingCount(const PrintingCount&) = delete;
    PrintingCount& operator=(const PrintingCount&) = delete;

private:
    TApplication& application_;
};

} // namespace

void cTextDisplay::cmPrint()
{
    TApplication* application = GetApplicationObject();
    if (!application)
        return;
    // Declared first and so destroyed last: the selection comes back after the job has ended and
    // the window is enabled again.
    SavedSelection saved(*this, anchor_, selEnd_);
    TPrinter& printer = sharedPrinter(*application);
    runTextHandler(GetHandle(), [&] {
        try {
            APXPrintOut printout(&printer, "", this, true);
            PrintingCount counting(*application);
            keepPrinterSetup(printer.GetSetup().DevMode);
            printer.Print(this, printout, true);
        } catch (const TXPrinter&) {
            reportNoPrinter(GetHandle());
        }
    });
    // A job that failed half-way leaves the window usable.
    EnableWindow(true);
    // The set-up is shared, and printPage() keeps to the selected lines while this flag is set.
    // Left on, it would cut a later preview down to that window's selection.
    printer.GetSetup().Flags &= ~PD_SELECTION;
}

void cTextDisplay::cmPrintSetup()
{
    TApplication* application = GetApplicationObject();
    if (!application)
        return;
    SavedSelection saved(*this, anchor_, selEnd_);
    TPrinter& printer = sharedPrinter(*application);
    printer.Setup(application->GetMainWindow());
    // The dialog's outcome is not looked at, so the window is handed the printer's mode after
    // either answer.
    keepPrinterSetup(printer.GetSetup().DevMode);
}

void cTextDisplay::cmPrintPreview()
{
    TApplication* application = GetApplicationObject();
    if (!application)
        return;
    SavedSelection saved(*this, anchor_, selEnd_);
    TPrinter& printer = sharedPrinter(*application);
    keepPrinterSetup(printer.GetSetup().DevMode);
    runTextHandler(GetHandle(), [&] {
        try {
            TFrameWindow* main = application->GetMainWindow();
            // A TXPrinter thrown by the constructor skips Create(), BeginModal() and Destroy()
            // together and ends in the message below.
            PreviewWindow preview(main, &printer, this, "Print Preview", new TLayoutWindow);
            preview.Create();
            preview.BeginModal(main ? main->GetHandle() : nullptr);
            preview.Destroy();
        } catch (const TXPrinter&) {
            reportNoPrinter(GetHandle());
        }
    });
}

void cTextDisplay::enablePrint(TCommandEnabler& enabler)
{
    TApplication* application = GetApplicationObject();
    if (!application)
        return;
    // Asking for the command's state can itself make the shared printer, before a print command
    // has run.
    enabler.Enable(sharedPrinter(*application).Error() >= 0);
}
