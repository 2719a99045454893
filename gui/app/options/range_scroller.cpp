// The range scroller.
#include "gui/app/options/range_scroller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Maps 16-bit values to scroll bar positions and back, and keeps a caller's value and its text in
// step with the bar. Positions count downwards in value, so the top of the bar is the largest
// value. Set-up converts the value to a position and then the position back to a value, which
// snaps it onto the grid; line steps repeat the second half.
constexpr int kMaxPositions = 32767;
}

int rangePositionCount(const ScrollRange& range)
{
    // In a logarithmic range the maximum is the highest exponent, not a value. A linear range from
    // 0 to 0x4000 by 0x10 has 1024 steps; an empty range or a zero step has none.
    int count = 0;
    if (range.logarithmic)
        count = range.maximum;
    else if (range.step != 0 && range.maximum > range.minimum)
        count = (range.maximum - range.minimum) / range.step;
    return std::min(count, kMaxPositions);
}

int rangePositionOf(const ScrollRange& range, uint16_t value)
{
    const int count = rangePositionCount(range);
    // A damaged setting below the minimum (0 in a logarithmic range would
    // have no logarithm) counts as the minimum.
    const uint16_t v = std::max(value, range.minimum);
    int position = 0;
    if (range.logarithmic) {
        // A step below 2 has no usable logarithm to divide by; the lowest value is taken instead.
        if (range.step < 2 || v == 0)
            return count;
        double exponent = std::log(static_cast<double>(v)) / std::log(static_cast<double>(range.step));
        // Exact powers must not land one position off through rounding.
        const double nearest = std::round(exponent);
        if (std::fabs(exponent - nearest) < 1e-9)
            exponent = nearest;
        // The cast drops the fraction, which rounds the value up: with step 2 and count 15, 300
        // has exponent 8.23, lands on position 6 and reads back as 2 to the 9th, 512.
        position = static_cast<int>(count - exponent);
    } else {
        position = range.step ? count - (v - range.minimum) / range.step : 0;
    }
    return std::clamp(position, 0, count);
}

uint16_t rangeValueAt(const ScrollRange& range, int position)
{
    const int count = rangePositionCount(range);
    const int steps = count - std::clamp(position, 0, count);
    if (range.logarithmic) {
        // The loop stops once the value passes 16 bits, so the 32-bit product cannot overflow.
        uint32_t value = 1;
        for (int i = 0; i < steps && value <= 0xFFFF; ++i)
            value *= range.step;
        return static_cast<uint16_t>(value);
    }
    return static_cast<uint16_t>(steps * range.step + range.minimum);
}

cRangeScroller::cRangeScroller(TWindow* parent, uint32_t id, uint16_t* value, uint32_t textId, const char* format,
                               const ScrollRange& range)
    : TScrollBar(parent, id), value_(value), textId_(textId), format_(format), range_(range),
      count_(rangePositionCount(range))
{
}

void cRangeScroller::setup()
{
    SetRange(0, count_);
    SetPosition(rangePositionOf(range_, *value_));
    showPosition();
}

void cRangeScroller::showPosition()
{
    *value_ = rangeValueAt(range_, GetPosition());
    char text[32];
    std::snprintf(text, sizeof text, format_.c_str(), static_cast<unsigned>(*value_));
    if (TWindow* parent = GetParentObject())
        SetDlgItemTextA(parent->GetHandle(), static_cast<int>(textId_), text);
}

void cRangeScroller::SBLineDown()
{
    // With a count of 255 the last step goes from 253 to 254.
    if (GetPosition() + 1 < count_)
        TScrollBar::SBLineDown();
    showPosition();
}

void cRangeScroller::SBLineUp()
{
    TScrollBar::SBLineUp();
    showPosition();
}
