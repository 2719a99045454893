// The layout window and the preview page.
#include "platform/owl/preview.h"

#include "platform/owl/gdi_objects.h"

#include <algorithm>

// Places child windows from stored constraints and draws a printout page scaled into a window. The
// layout window works out each child's rectangle in PlaceOf, following sibling references
// recursively, and Layout moves the children there, also after a WM_SIZE. The preview page records
// the printout into an in-memory metafile based on the printer's DC, then plays it into its client
// area.
TLayoutWindow::TLayoutWindow(TWindow* parent) : TWindow(parent) {}

void TLayoutWindow::SetChildLayoutMetrics(TWindow& child, const TLayoutMetrics& metrics)
{
    for (auto& entry : metrics_)
        if (entry.first == &child) {
            entry.second = metrics;
            return;
        }
    // The list holds bare child pointers that Layout dereferences, so an entry must not outlive
    // its child. Insertion order is also the order in which Layout moves the children.
    metrics_.emplace_back(&child, metrics);
}

bool TLayoutWindow::RemoveChildLayoutMetrics(TWindow& child)
{
    const auto it = std::find_if(metrics_.begin(), metrics_.end(),
                                 [&child](const auto& entry) { return entry.first == &child; });
    if (it == metrics_.end())
        return false;
    metrics_.erase(it);
    return true;
}

TRect TLayoutWindow::PlaceOf(TWindow& child) const
{
    // The current place in this window's client coordinates.
    auto current = [this](TWindow& window) {
        TRect rect = window.GetWindowRect();
        // GetWindowRect gives screen coordinates; the rectangle is converted as two points, its
        // top left and bottom right corners.
        MapWindowPoints(nullptr, GetHandle(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    const auto it = std::find_if(metrics_.begin(), metrics_.end(),
                                 [&child](const auto& entry) { return entry.first == &child; });
    if (it == metrics_.end())
        return current(child);
    const TLayoutMetrics& m = it->second;
    const TRect client = GetClientRect();
    const TRect now = current(child);
    // A sibling with metrics is computed afresh from them, not read from its window, so the answer
    // is right even before that sibling has been moved. One without metrics gives its current
    // place, and a null sibling an empty rectangle.
    auto siblingPlace = [this](const TLayoutConstraint& c) { return c.sibling ? PlaceOf(*c.sibling) : TRect(); };

    auto measure = [&](const TLayoutConstraint& c, int currentValue, int parentValue, bool width) -> int {
        switch (c.kind) {
        case TLayoutConstraint::SameAs: {
            const TRect s = siblingPlace(c);
            return width ? s.Width() : s.Height();
        }
        // Never negative: a parent 300 wide less 20 gives 280, but a parent 10 wide gives 0.
        case TLayoutConstraint::ParentLess: return std::max(parentValue - c.value, 0);
        case TLayoutConstraint::Absolute: return c.value;
        default: return currentValue;
        }
    };
    int width = measure(m.Width, now.Width(), client.Width(), true);
    int height = measure(m.Height, now.Height(), client.Height(), false);
    // Percentages wait until both measures are known, as each depends on the other. A height of
    // 200 with a Width of 75 per cent gives a width of 150; until then measure returned the
    // current width.
    if (m.Width.kind == TLayoutConstraint::PercentOfOwn)
        width = height * m.Width.value / 100;
    if (m.Height.kind == TLayoutConstraint::PercentOfOwn)
        height = width * m.Height.value / 100;

    auto edge = [&](const TLayoutConstraint& c, int currentValue, bool horizontal) -> int {
        switch (c.kind) {
        case TLayoutConstraint::Absolute: return c.value;
        case TLayoutConstraint::RightOf: return siblingPlace(c).right + c.value;
        case TLayoutConstraint::SameAs: {
            const TRect s = siblingPlace(c);
            return horizontal ? s.left : s.top;
        }
        default: return currentValue;
        }
    };
    const int x = edge(m.X, now.left, true);
    const int y = edge(m.Y, now.top, false);
    // Position and size are resolved separately, so moving the left or top edge shifts the child
    // without stretching it.
    return TRect(x, y, x + width, y + height);
}

void TLayoutWindow::Layout()
{
    if (!GetHandle())
        return;
    for (auto& [child, metrics] : metrics_)
        if (child->GetHandle())
            child->MoveWindow(PlaceOf(*child), true);
}

LRESULT TLayoutWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // When the response table has its own WM_SIZE entry, that handler decides, and Layout is not
    // called from here. Otherwise the base class handles the new size first.
    if (message == WM_SIZE && !Find(TResponseEntry::Message, message)) {
        const LRESULT result = TWindow::WindowProc(message, wParam, lParam);
        Layout();
        return result;
    }
    return TWindow::WindowProc(message, wParam, lParam);
}

// The printout is held by reference and must outlive the page; the printer DC is only used here,
// not deleted.
TPreviewPage::TPreviewPage(TWindow* parent, TPrintout& printout, HDC printerDC, TSize pageSize, int page)
    : TWindow(parent), printout_(printout), printerDC_(printerDC), pageSize_(pageSize), page_(page)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER;
}

void TPreviewPage::SetPageNumber(int page)
{
    page_ = page;
    if (GetHandle())
        Invalidate(true);
}

void TPreviewPage::Paint(TDC& dc, bool, TRect&)
{
    const TRect client = GetClientRect();
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (page_ <= 0 || !printerDC_ || pageSize_.cx <= 0 || pageSize_.cy <= 0 || !printout_.HasPage(page_))
        return;
    // The metafile's frame is the whole page, in hundredths of a millimetre
    // of the printer.
    const int widthMm = std::max(::GetDeviceCaps(printerDC_, HORZSIZE), 1);
    const int heightMm = std::max(::GetDeviceCaps(printerDC_, VERTSIZE), 1);
    const int resolutionX = std::max(::GetDeviceCaps(printerDC_, HORZRES), 1);
    const int resolutionY = std::max(::GetDeviceCaps(printerDC_, VERTRES), 1);
    // Turns printer pixels into hundredths of a millimetre: with 4800 pixels across 203 mm, a page
    // 4800 wide gives 4800 * 20300 / 4800 = 20300. The capabilities were raised to at least 1 to
    // keep the divisor from being zero.
    const RECT frame{0, 0, MulDiv(pageSize_.cx, widthMm * 100, resolutionX),
                     MulDiv(pageSize_.cy, heightMm * 100, resolutionY)};
    // With no file name the metafile is kept in memory.
    HDC recording = CreateEnhMetaFileA(printerDC_, nullptr, &frame, nullptr);
    if (!recording)
        return;
    {
        TBorrowedDC page(recording);
        printout_.SetPrintParams(&page, pageSize_);
        TRect rect(0, 0, pageSize_.cx, pageSize_.cy);
        printout_.PrintPage(page_, rect, 0);
        // The printout must not keep the address of the local DC object, which ends with this
        // block, before the recording is closed.
        printout_.SetPrintParams(nullptr, pageSize_);
    }
    // Closing ends the recording DC and yields a separate picture handle, which has to be deleted
    // after playing.
    HENHMETAFILE picture = CloseEnhMetaFile(recording);
    if (picture) {
        PlayEnhMetaFile(dc, picture, &client);
        DeleteEnhMetaFile(picture);
    }
}
