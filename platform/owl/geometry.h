// Points, sizes, rectangles and colours as the windows and device contexts
// pass them around.
#pragma once

#include <windows.h>

#include <cstdint>

// Adds constructors and small helpers to the Win32 POINT, SIZE and RECT without adding data, so a
// pointer to one of these types can go straight to an API call; TColor likewise converts to and
// from COLORREF.
struct TPoint : POINT {
    TPoint() : POINT{0, 0} {}
    TPoint(int32_t px, int32_t py) : POINT{px, py} {}
};

struct TSize : SIZE {
    TSize() : SIZE{0, 0} {}
    TSize(int32_t dx, int32_t dy) : SIZE{dx, dy} {}
};

struct TRect : RECT {
    TRect() : RECT{0, 0, 0, 0} {}
    TRect(int32_t l, int32_t t, int32_t r, int32_t b) : RECT{l, t, r, b} {}
    TRect(const RECT& r) : RECT(r) {}
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return left >= right || top >= bottom; }
    TPoint TopLeft() const { return TPoint(left, top); }
    // Right and bottom edges are outside: a rectangle from 0 to 10 contains x = 9 but not x = 10,
    // so adjoining rectangles never both claim a point.
    bool Contains(const POINT& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// A colour reference with its parts.
class TColor {
public:
    TColor() = default;
    TColor(COLORREF value) : value_(value) {}
    // RGB puts red in the lowest byte: (255, 128, 0) is stored as 0x000080FF.
    TColor(uint8_t red, uint8_t green, uint8_t blue) : value_(RGB(red, green, blue)) {}
    static TColor System(int index) { return TColor(GetSysColor(index)); }
    operator COLORREF() const { return value_; }
    uint8_t Red() const { return GetRValue(value_); }
    uint8_t Green() const { return GetGValue(value_); }
    uint8_t Blue() const { return GetBValue(value_); }

private:
    COLORREF value_ = 0;
};
