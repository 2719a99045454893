// The emit caches' positioning and the selection of caches in use.
#include "compcore/codegen/emit_cache.h"

EmitCache gNullCache(+1, 32);
OriginDirective gNullOrigin = {{0, 0, 0}, &gNullCache, 0};

CacheSelection gCacheSelection = {};
EmitCache*& gCurrentCodeCache = gCacheSelection.currentCode;

EmitCache::EmitCache(int32_t direction, int16_t capacity)
    : direction_(direction), capacity_(capacity)
{
}

ADDR24 EmitCache::setAddress(ADDR24 address)
{
    blockStart_ = address;
    current_ = address;
    end_ = address;
    if (direction_ > 0)
        end_.offset = static_cast<uint16_t>(end_.offset + capacity_);
    initialised_ = 1;
    return address;
}

const OriginDirective& EmitCache::origin() const
{
    return bound_ ? *bound_ : gNullOrigin;
}
