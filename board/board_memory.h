// The board's memory as the link addresses it: one 1 MB physical memory
// (the simulator's, so that code put there by the link can be run) and the
// address modes of the link's memory header.
#pragma once

#include "board/sim/sim_memory.h"

#include <cstdint>
#include <vector>

namespace board {

// The physical address of a memory header's address: mode 0 physical, mode 1
// page x 4096 + offset, mode 3 the offset itself; all within 1 MB.
// False for a mode the board does not know.
bool physicalOf(std::uint8_t mode, std::uint32_t address, std::uint8_t page, std::uint32_t& physical);

class BoardMemory {
public:
    std::vector<std::uint8_t> read(std::uint32_t physical, std::size_t count) const
    {
        return memory_.dump(physical, count);
    }
    // Writes as the link does: every byte, read-only marks aside.
    void write(std::uint32_t physical, const std::uint8_t* bytes, std::size_t count)
    {
        memory_.load(physical, bytes, count);
    }
    sim::SimMemory& memory() { return memory_; }

private:
    sim::SimMemory memory_;
};

} // namespace board
