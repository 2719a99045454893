// The physical memory: every new memory starts as a fresh board's, zeros
// and writable, whatever the memories before it held.
#include "board/sim/sim_memory.h"

#include <gtest/gtest.h>

#include <utility>

namespace sim {
namespace {

// True when every byte reads zero and takes a write.
bool isFresh(SimMemory& memory)
{
    for (uint32_t address = 0; address < SimMemory::kSize; ++address) {
        if (memory.read(address) != 0 || memory.isReadOnly(address))
            return false;
    }
    return memory.write(0x12345, 7) && memory.read(0x12345) == 7;
}

// Writes, loads across the 1 MB wrap and marks read-only, as a run does.
void useUp(SimMemory& memory)
{
    memory.write(0x00000, 1);
    memory.write(0x4FFF, 2);
    memory.load(0xFFFFE, {3, 4, 5, 6});
    memory.setReadOnly(0x80000, 0x2001);
}

TEST(SimMemory, AMemoryAfterOthersIsZerosAndWritable)
{
    for (int round = 0; round < 6; ++round) {
        SimMemory held;
        SimMemory memory;
        useUp(held);
        useUp(memory);
    }
    SimMemory filled;
    filled.clear(0xA5);
    filled.setReadOnly(0, SimMemory::kSize);
    {
        SimMemory dropped = std::move(filled);
    }
    SimMemory memory;
    EXPECT_TRUE(isFresh(memory));
    EXPECT_TRUE(isFresh(filled)) << "a moved-from memory";
}

TEST(SimMemory, ACopyKeepsTheBytesAndMarksOfItsOriginal)
{
    SimMemory original;
    useUp(original);
    SimMemory copy = original;
    EXPECT_EQ(copy.read(0x4FFF), 2);
    EXPECT_EQ(copy.dump(0xFFFFE, 4), (std::vector<uint8_t>{3, 4, 5, 6}));
    EXPECT_TRUE(copy.isReadOnly(0x82000));
    EXPECT_FALSE(copy.isReadOnly(0x82001));
    EXPECT_FALSE(copy.write(0x80000, 9));
    original.clear();
    EXPECT_EQ(copy.read(0x4FFF), 2);
}

} // namespace
} // namespace sim
