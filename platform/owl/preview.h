// Print preview: a layout window that places its children by simple
// constraints, and the preview page, which shows one page of a printout as
// the printer would print it, scaled into the window.
#pragma once

#include "platform/owl/printer.h"
#include "platform/owl/window.h"

#include <map>

// Where a child goes inside a layout window, in pixels. Each of the four
// measures is one constraint; they are worked out in the order the children
// were given their metrics, so a child may refer only to one placed before.
struct TLayoutConstraint {
    enum Kind : uint8_t {
        AsIs,          // the child's current value
        Absolute,      // Value from the parent's left or top edge
        RightOf,       // Value to the right of Sibling's right edge
        SameAs,        // the same as Sibling's
        ParentLess,    // the parent's width or height less Value
        PercentOfOwn,  // Value per cent of the child's other measure
    };
    Kind kind = AsIs;
    int value = 0;
    TWindow* sibling = nullptr;
};

struct TLayoutMetrics {
    TLayoutConstraint X;
    TLayoutConstraint Y;
    TLayoutConstraint Width;
    TLayoutConstraint Height;
};

class TLayoutWindow : public TWindow {
public:
    explicit TLayoutWindow(TWindow* parent = nullptr);

    void SetChildLayoutMetrics(TWindow& child, const TLayoutMetrics& metrics);
    bool RemoveChildLayoutMetrics(TWindow& child);
    // Places every child with metrics.
    void Layout();
    // The place the metrics give the child (its current place without any).
    TRect PlaceOf(TWindow& child) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const char* GetClassName() const override { return "VireonLayoutWindow"; }

private:
    std::vector<std::pair<TWindow*, TLayoutMetrics>> metrics_;
};

// One page of a printout: drawn into a metafile made for the printer, then
// played scaled into the window on a white sheet. Page 0 (and a page the
// printout does not have) shows the sheet empty.
class TPreviewPage : public TWindow {
public:
    TPreviewPage(TWindow* parent, TPrintout& printout, HDC printerDC, TSize pageSize, int page = 1);

    void SetPageNumber(int page);
    int GetPageNumber() const { return page_; }
    void Paint(TDC& dc, bool erase, TRect& rect) override;

protected:
    const char* GetClassName() const override { return "VireonPreviewPage"; }

private:
    TPrintout& printout_;
    HDC printerDC_;
    TSize pageSize_;
    int page_;
};
