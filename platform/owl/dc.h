// Device contexts: the drawing calls the windows use, with the objects they
// select put back when the context ends.
#pragma once

#include "platform/owl/geometry.h"

#include <windows.h>

#include <cstdint>

class TDC {
public:
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;
    virtual ~TDC();

    HDC GetHdc() const { return hdc_; }
    operator HDC() const { return hdc_; }

    // Selects an object; the first object of each kind is put back by
    // RestoreObjects and at the end of the context.
    void SelectObject(HGDIOBJ object);
    void RestoreObjects();

    TColor SetTextColor(TColor colour) { return ::SetTextColor(hdc_, colour); }
    TColor GetTextColor() const { return ::GetTextColor(hdc_); }
    TColor SetBkColor(TColor colour) { return ::SetBkColor(hdc_, colour); }
    TColor GetBkColor() const { return ::GetBkColor(hdc_); }
    int SetBkMode(int mode) { return ::SetBkMode(hdc_, mode); }
    TColor GetNearestColor(TColor colour) const { return ::GetNearestColor(hdc_, colour); }

    bool ExtTextOut(int x, int y, uint32_t options, const TRect* rect, const char* text, int count);
    TSize TabbedTextOut(int x, int y, const char* text, int count, int tabCount, const int* tabs, int origin);
    bool TextOut(int x, int y, const char* text, int count);
    bool FillRect(const TRect& rect, HBRUSH brush);
    TSize GetTextExtent(const char* text, int count) const;
    bool GetTextMetrics(TEXTMETRICA& metrics) const;
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(hdc_, index); }

    int SetMapMode(int mode) { return ::SetMapMode(hdc_, mode); }
    bool SetWindowExt(const TSize& extent);
    bool SetViewportExt(const TSize& extent);
    bool DPtoLP(POINT* points, int count = 1) const { return ::DPtoLP(hdc_, points, count) != 0; }
    bool LPtoDP(POINT* points, int count = 1) const { return ::LPtoDP(hdc_, points, count) != 0; }

protected:
    explicit TDC(HDC hdc = nullptr) : hdc_(hdc) {}
    HDC hdc_;

private:
    HGDIOBJ firstFont_ = nullptr;
    HGDIOBJ firstBrush_ = nullptr;
    HGDIOBJ firstPen_ = nullptr;
    HGDIOBJ firstBitmap_ = nullptr;
};

// The client area of a window.
class TClientDC : public TDC {
public:
    explicit TClientDC(HWND window);
    ~TClientDC() override;

private:
    HWND window_;
};

// The whole window, frame included.
class TWindowDC : public TDC {
public:
    explicit TWindowDC(HWND window);
    ~TWindowDC() override;

private:
    HWND window_;
};

// The screen.
class TScreenDC : public TDC {
public:
    TScreenDC();
    ~TScreenDC() override;
};

// The context of a WM_PAINT between BeginPaint and EndPaint.
class TPaintDC : public TDC {
public:
    explicit TPaintDC(HWND window);
    ~TPaintDC() override;
    PAINTSTRUCT Ps;

private:
    HWND window_;
};

// A memory context compatible with another one (for drawing bitmaps).
class TMemoryDC : public TDC {
public:
    explicit TMemoryDC(HDC compatible);
    ~TMemoryDC() override;
};

// A context owned elsewhere (a metafile being recorded, a context handed in
// by Windows): the object only puts back what was selected through it.
class TBorrowedDC : public TDC {
public:
    explicit TBorrowedDC(HDC dc) : TDC(dc) {}
};
