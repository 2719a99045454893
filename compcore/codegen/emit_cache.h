// The emit caches as far as the compile state uses them: a cache's position,
// direction and bound origin range, the null cache, the cache table and the
// selection of caches in use.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

class EmitCache;

// An origin directive as far as the compile state reads it: the region's
// start, the cache that fills it and its size in bytes.
struct OriginDirective {
    ADDR24 start;
    EmitCache* cache;
    int32_t size;
};

// The null directive "$nullorg": null start, size 0, filled by the null cache.
extern OriginDirective gNullOrigin;

class EmitCache {
public:
    // direction: +1 the addresses grow upward, -1 downward.
    EmitCache(int32_t direction, int16_t capacity);
    virtual ~EmitCache() = default;
    EmitCache(const EmitCache&) = delete;
    EmitCache& operator=(const EmitCache&) = delete;

    // Positions the cache at the address (it becomes initialised); returns it.
    ADDR24 setAddress(ADDR24 address);
    // The address at which the next byte lands.
    ADDR24 current() const { return current_; }
    int32_t direction() const { return direction_; }
    int16_t capacity() const { return capacity_; }
    int16_t initialised() const { return initialised_; }
    // 1 from construction: the cache may be made the current code cache.
    int16_t selectable() const { return selectable_; }

    // The bound directive, or the null directive while unbound.
    const OriginDirective& origin() const;
    void bind(const OriginDirective* directive) { bound_ = directive; }
    void unbind() { bound_ = nullptr; }

private:
    int32_t direction_;
    int16_t capacity_;
    ADDR24 blockStart_ = {0, 0, 0};
    ADDR24 current_ = {0, 0, 0};
    ADDR24 end_ = {0, 0, 0};
    int16_t initialised_ = 0;
    int16_t selectable_ = 1;
    const OriginDirective* bound_ = nullptr;
};

// The cache that swallows output; it serves the null origin.
extern EmitCache gNullCache;

// Entries of the cache table: the working set and its snapshot copies.
enum EmitCacheIndex : int {
    kRootCodeCache = 0,
    kXmemCodeCache = 1,
    kDebugXmemCache = 2,
    kNodebugXmemCache = 3,
    kWatchCodeCache = 4,
    kRootConstantsCache = 5,
    kRootVariablesCache = 6,
    kWvarVariablesCache = 7,
    kBatteryBackedCache = 8,
    kEmitCacheTableSize = 16,
};
extern EmitCache* gEmitCacheTable[kEmitCacheTableSize];

// The caches in use.
struct CacheSelection {
    EmitCache* rootCode;
    EmitCache* watchCode;
    EmitCache* xmemCode;
    EmitCache* constants;
    EmitCache* rootVariables;
    EmitCache* wvarVariables;
    EmitCache* rootConstants;
    EmitCache* currentCode;
    EmitCache* batteryBacked;
};
extern CacheSelection gCacheSelection;
// The current code cache: its current address is the compiler's code address.
extern EmitCache*& gCurrentCodeCache;
