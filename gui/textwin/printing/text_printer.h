// Printing a text window: the printer every window shares, which runs a job
// with the print dialog, copies and a page range taken from the window's
// selection; and the printout, which asks the window to draw each page on a
// page mapped from screen pixels.
#pragma once

#include "platform/owl/printer.h"

class cTextDisplay;

class TMyPrinter : public TPrinter {
public:
    bool Print(TWindow* window, TPrintout& printout, bool prompt) override;

    // The pages a print of the window's saved selection takes, at its lines
    // per printed page; false when nothing is selected.
    static bool selectionPages(cTextDisplay& window, int& first, int& last);

    // Page margins in thousandths of an inch: left, top, right, bottom.
    static const TRect kMargins;

private:
    // Runs the passes of copies over the page range (the printout has begun,
    // its pages counted on this printer); the job's status in
    // error_. False, with nothing sent to the printer, when the first page
    // asked for lies past the text's end.
    bool runJob(TPrintout& printout, TPrintDC& dc, TPrinterAbortDlg& abort, int first, int last,
                bool followLastPage);
    // Says that the pages asked for lie past the end of the text.
    void reportPastEnd(TWindow& window) const;
};

class APXPrintOut : public TPrintout {
public:
    APXPrintOut(TPrinter* printer, const char* title, cTextDisplay* window, bool scale);

    void GetDialogInfo(int&, int&, int&, int&) override {}
    void BeginPrinting() override;
    void PrintPage(int page, TRect& rect, unsigned flags) override;
    bool HasPage(int page) override;

    cTextDisplay* window() const { return window_; }

private:
    // The window draws the pages from..to into the rectangle (none when
    // from > to, which still lets it count its pages on this page).
    void drawPages(int from, int to, TRect& rect);
    // Maps the page onto the window's screen pixels (with scale), and back.
    void beginScaling();
    void endScaling();

    cTextDisplay* window_;
    TPrinter* printer_;
    bool scale_;
    int mapMode_ = MM_ANISOTROPIC;
    int savedMapMode_ = 0;
    SIZE savedWindowExtent_{};
    SIZE savedViewportExtent_{};
};
