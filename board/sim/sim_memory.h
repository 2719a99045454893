// SimMemory: the 1 MB physical memory of a simulated board, RAM everywhere
// unless a range is marked read-only. It knows nothing of logical addresses:
// the CPU's mapping and the link's download modes sit on top of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sim {

class SimMemory {
public:
    static constexpr uint32_t kSize = 0x100000;
    static constexpr uint32_t kMask = kSize - 1;

    // All zeros, nothing read-only.
    SimMemory();
    SimMemory(const SimMemory& other);
    SimMemory& operator=(const SimMemory& other);
    // A moved-from memory is all zeros again.
    SimMemory(SimMemory&& other) noexcept;
    SimMemory& operator=(SimMemory&& other) noexcept;
    ~SimMemory();

    // Reads one byte; the address wraps in 1 MB.
    uint8_t read(uint32_t physical) const { return store_->bytes[physical & kMask]; }
    // Writes one byte unless it is read-only; false (and nothing written) then.
    bool write(uint32_t physical, uint8_t value)
    {
        physical &= kMask;
        if (store_->readOnly[physical])
            return false;
        store_->bytes[physical] = value;
        store_->touched[physical >> kPageShift] = true;
        return true;
    }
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
    bool isReadOnly(uint32_t physical) const { return store_->readOnly[physical & kMask] != 0; }

    // The bytes and marks behind a memory. A test builds thousands of
    // simulators, and zeroing a fresh megabyte for each (with the page
    // faults of a new allocation) cost more than running its code: stores
    // are kept for reuse, and a store given back is wiped in the 4 KB pages
    // that were written or marked since it was last clean.
    static constexpr unsigned kPageShift = 12;
    static constexpr uint32_t kPages = kSize >> kPageShift;
    struct Store {
        uint8_t bytes[kSize];
        uint8_t readOnly[kSize];
        bool touched[kPages];
    };

private:
    struct GiveBack {
        void operator()(Store* store) const;
    };
    void touch(uint32_t physical, size_t count);

    std::unique_ptr<Store, GiveBack> store_;
};

} // namespace sim
