// A scroll bar that steps a 16-bit value through a fixed grid, linear or in
// powers of a step, and writes the value as text into a neighbouring control.
#pragma once

#include "platform/owl/controls.h"

#include <cstdint>
#include <string>

struct ScrollRange {
    uint16_t minimum;
    uint16_t maximum;
    uint16_t step;
    uint8_t logarithmic;   // values are step raised to (n - position)
};

// Positions run from 0 (the largest value) to the position count n.
int rangePositionCount(const ScrollRange& range);
// The position of a value, clamped to 0..n; a value off the grid goes to
// the position below it (linear) or at or above it (logarithmic), and a
// value under the minimum counts as the minimum.
int rangePositionOf(const ScrollRange& range, uint16_t value);
uint16_t rangeValueAt(const ScrollRange& range, int position);

class cRangeScroller : public TScrollBar {
public:
    // The value lives in the caller; textId names the control of the same
    // dialog that shows it in the given printf format.
    cRangeScroller(TWindow* parent, uint32_t id, uint16_t* value, uint32_t textId, const char* format,
                   const ScrollRange& range);

    // Called by the dialog's set-up: the range, the position of the value,
    // and the value put back onto the grid and shown.
    void setup();

    // A line step towards smaller values stops one position short of n.
    void SBLineDown() override;
    void SBLineUp() override;

private:
    // Stores the value of the current position and shows it.
    void showPosition();

    uint16_t* value_;
    uint32_t textId_;
    std::string format_;
    ScrollRange range_;
    int count_;
};
