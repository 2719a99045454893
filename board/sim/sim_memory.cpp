// SimMemory: the 1 MB physical memory of a simulated board.
#include "board/sim/sim_memory.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace sim {

namespace {

// Clean stores kept for the next memory; a few are enough for the
// simulators a test holds at once, and more would only hold memory.
constexpr size_t kKeptStores = 4;

struct StorePool {
    std::mutex lock;
    std::vector<SimMemory::Store*> clean;
};

// Never destroyed, so that a memory that outlives the others at exit can
// still give its store back.
StorePool& storePool()
{
    static StorePool* const pool = new StorePool;
    return *pool;
}

SimMemory::Store* takeCleanStore()
{
    StorePool& pool = storePool();
    {
        const std::lock_guard<std::mutex> hold(pool.lock);
        if (!pool.clean.empty()) {
            SimMemory::Store* const store = pool.clean.back();
            pool.clean.pop_back();
            return store;
        }
    }
    return new SimMemory::Store();   // value-initialised: all zeros
}

// Zeros the bytes and marks of every touched page.
void wipe(SimMemory::Store& store)
{
    constexpr size_t kPageBytes = size_t{1} << SimMemory::kPageShift;
    for (uint32_t page = 0; page < SimMemory::kPages; ++page) {
        if (!store.touched[page])
            continue;
        std::memset(store.bytes + page * kPageBytes, 0, kPageBytes);
        std::memset(store.readOnly + page * kPageBytes, 0, kPageBytes);
        store.touched[page] = false;
    }
}

} // namespace

void SimMemory::GiveBack::operator()(Store* store) const
{
    if (!store)
        return;
    wipe(*store);
    StorePool& pool = storePool();
    {
        const std::lock_guard<std::mutex> hold(pool.lock);
        if (pool.clean.size() < kKeptStores) {
            pool.clean.push_back(store);
            return;
        }
    }
    delete store;
}

SimMemory::SimMemory() : store_(takeCleanStore()) {}

SimMemory::SimMemory(const SimMemory& other) : SimMemory()
{
    *this = other;
}

SimMemory& SimMemory::operator=(const SimMemory& other)
{
    if (this != &other) {
        std::memcpy(store_->bytes, other.store_->bytes, kSize);
        std::memcpy(store_->readOnly, other.store_->readOnly, kSize);
        // Every page may differ from zero now: a wipe clears them all.
        std::fill(std::begin(store_->touched), std::end(store_->touched), true);
    }
    return *this;
}

SimMemory::SimMemory(SimMemory&& other) noexcept : store_(std::move(other.store_))
{
    other.store_.reset(takeCleanStore());
}

SimMemory& SimMemory::operator=(SimMemory&& other) noexcept
{
    if (this != &other) {
        store_ = std::move(other.store_);
        other.store_.reset(takeCleanStore());
    }
    return *this;
}

SimMemory::~SimMemory() = default;

void SimMemory::touch(uint32_t physical, size_t count)
{
    if (count >= kSize) {
        std::fill(std::begin(store_->touched), std::end(store_->touched), true);
        return;
    }
    const uint32_t first = (physical & kMask) >> kPageShift;
    const uint32_t last = static_cast<uint32_t>(((physical & kMask) + count - 1) >> kPageShift);
    for (uint32_t page = first; page <= last; ++page)
        store_->touched[page & (kPages - 1)] = true;
}

void SimMemory::load(uint32_t physical, const uint8_t* data, size_t count)
{
    if (count == 0)
        return;
    touch(physical, count);
    for (size_t i = 0; i < count; ++i)
        store_->bytes[(physical + i) & kMask] = data[i];
}

std::vector<uint8_t> SimMemory::dump(uint32_t physical, size_t count) const
{
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = store_->bytes[(physical + i) & kMask];
    return out;
}

void SimMemory::clear(uint8_t value)
{
    wipe(*store_);
    if (value != 0) {
        std::memset(store_->bytes, value, kSize);
        std::fill(std::begin(store_->touched), std::end(store_->touched), true);
    }
}

void SimMemory::setReadOnly(uint32_t physical, uint32_t count, bool readOnly)
{
    count = std::min(count, kSize);
    if (count == 0)
        return;
    touch(physical, count);
    for (uint32_t i = 0; i < count; ++i)
        store_->readOnly[(physical + i) & kMask] = readOnly ? 1 : 0;
}

} // namespace sim
