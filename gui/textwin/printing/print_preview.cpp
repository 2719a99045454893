// The print preview.
#include "gui/textwin/printing/print_preview.h"

#include "gui/textwin/text_display.h"

#include <cstdio>
#include <iterator>

namespace {

// Shows a text window's printout on screen in a frame with a button bar and one or two page
// windows. The constructor opens the printer and builds the bar, SetupWindow() adds the first
// page, and the commands then change page numbers within the range kept in the printer's setup.
// page2_ is null in the one-page view, and that alone tells the two views apart. While both pages
// are shown they move together, and showPageNumbers() brings the bar's text up to date after a
// change.
constexpr int kEdge = 15;           // the pages' distance from the layout window's edges
constexpr int kPageGap = 30;        // between the first and the second page
constexpr int kBindingPercent = 95;

} // namespace

// Throws TXPrinter when the printer gives no device context, so a caller must be ready for
// construction to fail. The page size is in printer pixels and serves for the page's proportions
// as well.
PreviewWindow::PreviewWindow(TWindow* parent, TPrinter* printer, cTextDisplay* window, const char* title,
                             TLayoutWindow* client)
    : TDecoratedFrame(parent, title, client), bar_(new TControlBar(this)), printer_(printer), layout_(client),
      window_(window)
{
    printerDC_.reset(new TPrintDC(printer_->CreatePrinterDC()));
    if (!printerDC_->GetHdc())
        throw TXPrinter();
    pageSize_ = TSize(printerDC_->GetDeviceCaps(HORZRES), printerDC_->GetDeviceCaps(VERTRES));
    printout_.reset(new APXPrintOut(printer_, "Print Preview", window_, true));
    layout_->SetBkgndColor(TColor::System(COLOR_APPWORKSPACE));

    bar_->Insert(new TButtonGadget(kPrevious));
    bar_->Insert(new TButtonGadget(kNext));
    bar_->Insert(new TSeparatorGadget(6));
    bar_->Insert(new TButtonGadget(kOnePage));
    bar_->Insert(new TButtonGadget(kTwoPages));
    bar_->Insert(new TSeparatorGadget(12));
    bar_->Insert(new TTextGadget(kPageText, 10, "Page 1"));
    bar_->Insert(new TSeparatorGadget(20));
    bar_->Insert(new TButtonGadget(kPrint));
    bar_->Insert(new TSeparatorGadget(20));
    bar_->Insert(new TButtonGadget(kDone));
    Insert(*bar_, Top);

    Attr.Style = WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_CLIPCHILDREN;
    if (parent && parent->GetHandle()) {
        const TRect area = parent->GetClientRect();
        POINT origin{0, 0};
        ClientToScreen(parent->GetHandle(), &origin);
        Attr.X = origin.x;
        // Starts one pixel higher and is one pixel taller, so the lower edge stays put: a client
        // area at 100 with height 600 gives 99 and 601, both ending at 700.
        Attr.Y = origin.y - 1;
        Attr.W = area.Width();
        Attr.H = area.Height() + 1;
    }
}

PreviewWindow::~PreviewWindow() = default;

const TResponseTable& PreviewWindow::GetResponseTable() const
{
    using P = PreviewWindow;
    // kDone and kClose both lead to cmDone().
    static const TResponseEntry entries[] = {
        OnCommand(kPrevious, &P::cmPrevious),  OnCommand(kNext, &P::cmNext),
        OnCommand(kOnePage, &P::cmOnePage),    OnCommand(kTwoPages, &P::cmTwoPages),
        OnCommand(kDone, &P::cmDone),          OnCommand(kClose, &P::cmDone),
        OnCommand(kPrint, &P::cmPrint),        OnEnable(kPrevious, &P::cePrevious),
        OnEnable(kNext, &P::ceNext),           OnEnable(kOnePage, &P::ceOnePage),
        OnEnable(kTwoPages, &P::ceTwoPages),   OnEnable(kPrint, &P::cePrint),
    };
    static const TResponseTable table{&TWindow::BaseTable(), entries, std::size(entries)};
    return table;
}

void PreviewWindow::SetupWindow()
{
    // Made before the base SetupWindow() so that it is created along with the other child windows;
    // cmTwoPages() comes later and has to call Create() itself.
    page1_ = new TPreviewPage(layout_, *printout_, printerDC_->GetHdc(), pageSize_, 1);
    TPrintDialog::TData& data = printer_->GetSetup();
    data.FromPage = data.ToPage = data.MinPage = data.MaxPage = 1;
    TDecoratedFrame::SetupWindow();
    // Needs the layout window's client area, so it follows the base SetupWindow().
    layOutFirstPage();
    layout_->Layout();
}

void PreviewWindow::layOutFirstPage()
{
    TLayoutMetrics metrics;
    metrics.X = {TLayoutConstraint::Absolute, kEdge, nullptr};
    metrics.Y = {TLayoutConstraint::Absolute, kEdge, nullptr};
    const int width = std::max<int>(pageSize_.cx, 1);
    const int height = std::max<int>(pageSize_.cy, 1);
    const int ratio = std::min(width, height) * 100 / std::max(width, height);
    const TRect client = layout_->GetClientRect();
    // Picks the side that limits the page. For a 2400 x 3200 page ratio is 75: a 1000 x 700 client
    // has 700 < 750, so the height is 700 - 30 = 670 and the width 2400 * 95 / 3200 = 71 percent
    // of it. A 600 x 900 client is bound by its width, 570, and the height is 126 percent of that.
    if (client.Height() < ratio * client.Width() / 100) {
        metrics.Height = {TLayoutConstraint::ParentLess, 2 * kEdge, nullptr};
        metrics.Width = {TLayoutConstraint::PercentOfOwn, width * kBindingPercent / height, nullptr};
    } else {
        metrics.Width = {TLayoutConstraint::ParentLess, 2 * kEdge, nullptr};
        metrics.Height = {TLayoutConstraint::PercentOfOwn, height * kBindingPercent / width, nullptr};
    }
    layout_->SetChildLayoutMetrics(*page1_, metrics);
}

const std::string& PreviewWindow::pageText() const
{
    return static_cast<TTextGadget*>(bar_->GadgetWithId(kPageText))->GetText();
}

void PreviewWindow::showPageNumbers()
{
    const int first = page1_->GetPageNumber();
    // Large enough for two ints of any value with the words between them.
    char text[40];
    if (page2_ && page2_->GetPageNumber() != first)
        std::snprintf(text, sizeof text, "Page %d - %d", first, page2_->GetPageNumber());
    else
        std::snprintf(text, sizeof text, "Page %d", first);
    static_cast<TTextGadget*>(bar_->GadgetWithId(kPageText))->SetText(text);
    bar_->InvalidateGadget(kPageText);
}

void PreviewWindow::cmPrevious()
{
    const TPrintDialog::TData& data = printer_->GetSetup();
    // Testing the left page is enough, as the right one has the higher number.
    if (page1_->GetPageNumber() <= data.MinPage)
        return;
    page1_->SetPageNumber(page1_->GetPageNumber() - 1);
    if (page2_)
        page2_->SetPageNumber(page2_->GetPageNumber() - 1);
    showPageNumbers();
}

void PreviewWindow::cmNext()
{
    const TPrintDialog::TData& data = printer_->GetSetup();
    // The rightmost page shown sets the limit: with 5 pages, a view of 4 and 5 does not move on.
    const int last = page2_ ? page2_->GetPageNumber() : page1_->GetPageNumber();
    if (last >= data.MaxPage)
        return;
    page1_->SetPageNumber(page1_->GetPageNumber() + 1);
    if (page2_)
        page2_->SetPageNumber(page2_->GetPageNumber() + 1);
    showPageNumbers();
}

void PreviewWindow::cmOnePage()
{
    if (page2_) {
        // The metrics are taken out before the delete, so the layout is not left with a pointer to
        // a page that is gone.
        layout_->RemoveChildLayoutMetrics(*page2_);
        delete page2_;
        page2_ = nullptr;
        layout_->Layout();
    }
    showPageNumbers();
}

void PreviewWindow::cmTwoPages()
{
    if (page2_)
        return;
    const int maximum = printer_->GetSetup().MaxPage;
    // On page 2 of 5 the view becomes 2 and 3; on page 5 of 5 it becomes 4 and 5.
    int second = page1_->GetPageNumber() + 1;
    if (page1_->GetPageNumber() >= maximum) {
        // The last page stays on the right; a single page shows page 0 there.
        page1_->SetPageNumber(page1_->GetPageNumber() - 1);
        second = maximum;
    }
    page2_ = new TPreviewPage(layout_, *printout_, printerDC_->GetHdc(), pageSize_, second);
    TLayoutMetrics metrics;
    // The second page takes its place and size from the first, so only page1_ has to be fitted to
    // the window.
    metrics.X = {TLayoutConstraint::RightOf, kPageGap, page1_};
    metrics.Y = {TLayoutConstraint::SameAs, 0, page1_};
    metrics.Width = {TLayoutConstraint::SameAs, 0, page1_};
    metrics.Height = {TLayoutConstraint::SameAs, 0, page1_};
    layout_->SetChildLayoutMetrics(*page2_, metrics);
    page2_->Create();
    layout_->Layout();
    showPageNumbers();
}

void PreviewWindow::cmDone()
{
    if (IsModal())
        EndModal(IDCANCEL);
    else
        Destroy(IDCANCEL);
}

void PreviewWindow::cmPrint()
{
    // The preview does not print by itself: it sends the command to the text window and waits
    // until that has handled it.
    if (window_ && window_->GetHandle())
        window_->SendMessage(WM_COMMAND, kPrint, 0);
}

void PreviewWindow::cePrevious(TCommandEnabler& enabler)
{
    enabler.Enable(page1_ && page1_->GetPageNumber() != 1);
}

void PreviewWindow::ceNext(TCommandEnabler& enabler)
{
    const TPreviewPage* last = page2_ ? page2_ : page1_;
    enabler.Enable(last && last->GetPageNumber() != printer_->GetSetup().MaxPage);
}

void PreviewWindow::ceOnePage(TCommandEnabler& enabler)
{
    enabler.Enable(true);
    enabler.SetCheck(page2_ ? 0 : 1);
}

void PreviewWindow::ceTwoPages(TCommandEnabler& enabler)
{
    // Two pages side by side are offered only for upright or square paper; a 3200 x 2400 page
    // disables the button.
    enabler.Enable(pageSize_.cy >= pageSize_.cx);
    enabler.SetCheck(page2_ ? 1 : 0);
}

void PreviewWindow::cePrint(TCommandEnabler& enabler)
{
    enabler.Enable(true);
}
