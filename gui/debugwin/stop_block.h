// The block a debug window shows for one stop of the program. Shown again
// at the same stop (the watches run again or added to, a register changed,
// the window opened), the block takes the place of the one shown before
// instead of adding a second one a user could not tell from it.
#pragma once

#include <cstdint>

class cTextCircular;

class StopBlock {
public:
    // Before the block's lines are appended: when the window's last block
    // belongs to the stop the target stands at, its lines go.
    void begin(cTextCircular& window);
    // After them: the last `lines` lines are the block of that stop.
    void end(int lines);
    // The window was emptied: it holds no block.
    void forget() { lines_ = 0; }

private:
    std::uint32_t stop_ = 0;
    int lines_ = 0;
};
