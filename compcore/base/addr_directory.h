// Address directories: sorted pairs of target addresses that tie an xmem
// function to its root stub, and the two lookups that use them.
#pragma once

#include "compcore/base/addr24.h"

#include <cstddef>
#include <utility>
#include <vector>

// Pairs sorted by key in physical order (addr24Less); keys may repeat and a
// new key goes behind every key that is not greater than it.
template <typename T>
class CCAddrDirectory {
public:
    static constexpr size_t kInitialRoom = 257;
    static constexpr size_t kGrowth = 64;

    CCAddrDirectory() { pairs_.reserve(kInitialRoom); }

    void add(T key, T value)
    {
        if (pairs_.size() == pairs_.capacity())
            pairs_.reserve(pairs_.capacity() + kGrowth);
        auto it = pairs_.begin();
        size_t low = 0;
        size_t high = pairs_.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (addr24Less(key, pairs_[mid].first))
                high = mid;
            else
                low = mid + 1;
        }
        pairs_.insert(it + static_cast<std::ptrdiff_t>(low), {key, value});
    }

    // Binary search steered by addr24Less and matched by addr24Equal; the
    // value of the matching key, or null.
    const T* find(T key) const
    {
        size_t low = 0;
        size_t high = pairs_.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            const T& probe = pairs_[mid].first;
            if (addr24Equal(key, probe))
                return &pairs_[mid].second;
            if (addr24Less(key, probe))
                high = mid;
            else
                low = mid + 1;
        }
        return nullptr;
    }

    void clear() { pairs_.clear(); }
    size_t size() const { return pairs_.size(); }
    const std::pair<T, T>& at(size_t index) const { return pairs_[index]; }

private:
    std::vector<std::pair<T, T>> pairs_;
};

// Root stub address -> xmem entry of the function.
extern CCAddrDirectory<ADDR24> gRootStubDirectory;
// Xmem entry -> root stub address.
extern CCAddrDirectory<ADDR24> gXmemStubDirectory;

// On the maker's CPU, the xmem entry of a root stub; else the argument.
ADDR24 resolveRootStub(ADDR24 address);
// On the maker's CPU, the root stub of an xmem entry; else the argument.
ADDR24 findRootStub(ADDR24 address);
