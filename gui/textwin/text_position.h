// Text positions: one 32-bit value with the line (from 0) in the high 16 bits
// and the byte column (from 0) in the low 16 bits; a range runs from its start
// up to, not including, its end.
#pragma once

#include <cstdint>

// "No position" where a signed position is expected.
constexpr int32_t kNoPosition = -1;

constexpr uint32_t textPosition(int line, int column)
{
    return (static_cast<uint32_t>(line) << 16) | static_cast<uint16_t>(column);
}
constexpr int positionLine(uint32_t position)
{
    return static_cast<int>(position >> 16);
}
constexpr int positionColumn(uint32_t position)
{
    return static_cast<int>(position & 0xFFFF);
}
