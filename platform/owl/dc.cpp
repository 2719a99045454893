// Device contexts over the GDI calls.
#include "platform/owl/dc.h"

#include <initializer_list>

// Derived classes that release their context have set hdc_ to null by now; this restores for those
// that leave it set, such as TBorrowedDC.
TDC::~TDC()
{
    if (hdc_)
        RestoreObjects();
}

// Remembers what was selected before the first change of each kind. After fonts A and then B, the
// slot still holds the original font, not A. Other kinds, such as regions, are selected but not
// remembered.
void TDC::SelectObject(HGDIOBJ object)
{
    HGDIOBJ old = ::SelectObject(hdc_, object);
    HGDIOBJ* first = nullptr;
    switch (GetObjectType(object)) {
    case OBJ_FONT: first = &firstFont_; break;
    case OBJ_BRUSH: first = &firstBrush_; break;
    case OBJ_PEN: first = &firstPen_; break;
    case OBJ_BITMAP: first = &firstBitmap_; break;
    default: break;
    }
    if (first && !*first)
        *first = old;
}

// Emptying each slot makes a second call do nothing. GDI objects must be out of the context before
// their owner deletes them.
void TDC::RestoreObjects()
{
    for (HGDIOBJ* first : {&firstFont_, &firstBrush_, &firstPen_, &firstBitmap_}) {
        if (*first) {
            ::SelectObject(hdc_, *first);
            *first = nullptr;
        }
    }
}

bool TDC::ExtTextOut(int x, int y, uint32_t options, const TRect* rect, const char* text, int count)
{
    return ::ExtTextOutA(hdc_, x, y, options, rect, text, static_cast<UINT>(count), nullptr) != 0;
}

TSize TDC::TabbedTextOut(int x, int y, const char* text, int count, int tabCount, const int* tabs, int origin)
{
    LONG extent = ::TabbedTextOutA(hdc_, x, y, text, count, tabCount, tabs, origin);
    // The result packs both sizes: 0x00100050 means 80 wide and 16 high. Failure gives 0 by 0.
    return TSize(LOWORD(extent), HIWORD(extent));
}

bool TDC::TextOut(int x, int y, const char* text, int count)
{
    return ::TextOutA(hdc_, x, y, text, count) != 0;
}

bool TDC::FillRect(const TRect& rect, HBRUSH brush)
{
    return ::FillRect(hdc_, &rect, brush) != 0;
}

TSize TDC::GetTextExtent(const char* text, int count) const
{
    // Stays 0 by 0 if the call fails.
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(hdc_, text, count, &size);
    return TSize(size.cx, size.cy);
}

bool TDC::GetTextMetrics(TEXTMETRICA& metrics) const
{
    return ::GetTextMetricsA(hdc_, &metrics) != 0;
}

// Takes effect in the MM_ISOTROPIC and MM_ANISOTROPIC modes; in MM_ISOTROPIC it must come before
// SetViewportExt.
bool TDC::SetWindowExt(const TSize& extent)
{
    return ::SetWindowExtEx(hdc_, extent.cx, extent.cy, nullptr) != 0;
}

bool TDC::SetViewportExt(const TSize& extent)
{
    return ::SetViewportExtEx(hdc_, extent.cx, extent.cy, nullptr) != 0;
}

TClientDC::TClientDC(HWND window) : TDC(GetDC(window)), window_(window) {}

// The order matters: objects go back while the handle is valid, then the null keeps the base
// destructor off a released context.
TClientDC::~TClientDC()
{
    RestoreObjects();
    ReleaseDC(window_, hdc_);
    hdc_ = nullptr;
}

TWindowDC::TWindowDC(HWND window) : TDC(GetWindowDC(window)), window_(window) {}

TWindowDC::~TWindowDC()
{
    RestoreObjects();
    ReleaseDC(window_, hdc_);
    hdc_ = nullptr;
}

TScreenDC::TScreenDC() : TDC(GetDC(nullptr)) {}

TScreenDC::~TScreenDC()
{
    RestoreObjects();
    ReleaseDC(nullptr, hdc_);
    hdc_ = nullptr;
}

TPaintDC::TPaintDC(HWND window) : TDC(nullptr), Ps{}, window_(window)
{
    // BeginPaint fills Ps, which does not exist yet while the base class is being constructed, so
    // the handle is set here.
    hdc_ = BeginPaint(window, &Ps);
}

TPaintDC::~TPaintDC()
{
    RestoreObjects();
    EndPaint(window_, &Ps);
    hdc_ = nullptr;
}

TMemoryDC::TMemoryDC(HDC compatible) : TDC(CreateCompatibleDC(compatible)) {}

TMemoryDC::~TMemoryDC()
{
    RestoreObjects();
    // A created context is deleted, whereas one from GetDC is released.
    DeleteDC(hdc_);
    hdc_ = nullptr;
}
