// SimMemory: the 1 MB physical memory of a simulated board.
#include "tests/sim/sim_memory.h"

namespace sim {

// Bytes and read-only marks live in two parallel vectors of kSize entries, found by the same
// masked address, so both must keep that size.
SimMemory::SimMemory() : bytes_(kSize, 0), readOnly_(kSize, false) {}

bool SimMemory::write(uint32_t physical, uint8_t value)
{
    physical &= kMask;
    if (readOnly_[physical])
        return false;
    bytes_[physical] = value;
    return true;
}

void SimMemory::load(uint32_t physical, const uint8_t* data, size_t count)
{
    // The mask goes on each address in turn, so a block put at 0xFFFFE continues at 0 after two
    // bytes.
    for (size_t i = 0; i < count; ++i)
        bytes_[(physical + i) & kMask] = data[i];
}

std::vector<uint8_t> SimMemory::dump(uint32_t physical, size_t count) const
{
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = bytes_[(physical + i) & kMask];
    return out;
}

void SimMemory::clear(uint8_t value)
{
    bytes_.assign(kSize, value);
    readOnly_.assign(kSize, false);
}

void SimMemory::setReadOnly(uint32_t physical, uint32_t count, bool readOnly)
{
    // Past kSize the range would only mark the same cells again.
    for (uint32_t i = 0; i < count && i < kSize; ++i)
        readOnly_[(physical + i) & kMask] = readOnly;
}

} // namespace sim
