// SimMemory: the 1 MB physical memory of a simulated board, RAM everywhere
// unless a range is marked read-only. It knows nothing of logical addresses:
// the CPU's mapping and the link's download modes sit on top of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

class SimMemory {
public:
    static constexpr uint32_t kSize = 0x100000;
    static constexpr uint32_t kMask = kSize - 1;

    SimMemory();

    // Reads one byte; the address wraps in 1 MB.
    uint8_t read(uint32_t physical) const { return bytes_[physical & kMask]; }
    // Writes one byte unless it is read-only; false (and nothing written) then.
    bool write(uint32_t physical, uint8_t value);
    // Copies bytes in from a physical address on (wrapping in 1 MB),
    // read-only or not: this is how images and ROMs are put in place.
    void load(uint32_t physical, const uint8_t* data, size_t count);
    void load(uint32_t physical, const std::vector<uint8_t>& data)
    {
        load(physical, data.data(), data.size());
    }
    // Copies count bytes out from a physical address on.
    std::vector<uint8_t> dump(uint32_t physical, size_t count) const;
    // Sets every byte to one value and clears every read-only mark.
    void clear(uint8_t value = 0);

    void setReadOnly(uint32_t physical, uint32_t count, bool readOnly = true);
    bool isReadOnly(uint32_t physical) const { return readOnly_[physical & kMask]; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<bool> readOnly_;
};

} // namespace sim
