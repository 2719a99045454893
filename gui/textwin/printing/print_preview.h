// The print preview of a text window: a pop-up frame over the main window's
// client area with a control bar (previous, next, one or two pages, the page
// numbers shown, print, done) and one or two preview pages laid out in a
// layout window.
#pragma once

#include "gui/textwin/printing/text_printer.h"
#include "platform/owl/frame.h"
#include "platform/owl/gadgets.h"
#include "platform/owl/preview.h"

#include <memory>

class cTextDisplay;

class PreviewWindow : public TDecoratedFrame {
public:
    // Throws TXPrinter when no context can be made for the printer.
    PreviewWindow(TWindow* parent, TPrinter* printer, cTextDisplay* window, const char* title,
                  TLayoutWindow* client);
    ~PreviewWindow() override;

    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;

    void cmPrevious();
    void cmNext();
    void cmOnePage();
    void cmTwoPages();
    void cmDone();
    void cmPrint();
    void cePrevious(TCommandEnabler& enabler);
    void ceNext(TCommandEnabler& enabler);
    void ceOnePage(TCommandEnabler& enabler);
    void ceTwoPages(TCommandEnabler& enabler);
    void cePrint(TCommandEnabler& enabler);

    // What the bar's text field shows.
    const std::string& pageText() const;
    TPreviewPage* firstPage() const { return page1_; }
    TPreviewPage* secondPage() const { return page2_; }
    TControlBar& controlBar() { return *bar_; }

    static constexpr uint32_t kPrevious = 24500;
    static constexpr uint32_t kNext = 24501;
    static constexpr uint32_t kOnePage = 24502;
    static constexpr uint32_t kTwoPages = 24503;
    static constexpr uint32_t kPageText = 24504;
    static constexpr uint32_t kDone = 24505;
    static constexpr uint32_t kPrint = 24337;
    static constexpr uint32_t kClose = 29;

private:
    // The bar's text after a page change.
    void showPageNumbers();
    // Lays the first page out at 15 units from the edges, bound to the
    // layout window's height or width as the page's shape asks.
    void layOutFirstPage();

    TControlBar* bar_;
    TPreviewPage* page1_ = nullptr;
    TPreviewPage* page2_ = nullptr;
    TPrinter* printer_;
    std::unique_ptr<TPrintDC> printerDC_;
    TSize pageSize_;
    std::unique_ptr<APXPrintOut> printout_;
    TLayoutWindow* layout_;
    cTextDisplay* window_;
};
