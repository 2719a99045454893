// The board's memory as the link addresses it.
#include "board/board_memory.h"

namespace board {

bool physicalOf(std::uint8_t mode, std::uint32_t address, std::uint8_t page, std::uint32_t& physical)
{
    switch (mode) {
    case 0:
        physical = address & sim::SimMemory::kMask;
        return true;
    case 1:
        // Only the low 16 bits of the offset count: page 0x12 with offset 0x0345 gives 0x12345,
        // and page 0xFF with 0xFFFF wraps to 0x0EFFF.
        physical = (std::uint32_t{page} * 4096 + (address & 0xFFFF)) & sim::SimMemory::kMask;
        return true;
    case 3:
        physical = address & 0xFFFF;
        return true;
    default:
        // physical keeps its old value here, so test the result first.
        return false;
    }
}

} // namespace board
