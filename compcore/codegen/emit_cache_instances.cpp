// The static emit caches, their table and the selection of caches in use.
#include "compcore/codegen/emit_cache_instances.h"

#include <memory>
#include <vector>

namespace {

// Direction, capacity, overflow message and region kind of each instance.
constexpr int32_t kUp = +1;
constexpr int32_t kDown = -1;
constexpr int16_t kDebugXmemCapacity = 4096;
constexpr int32_t kXmemOverflow = 433;
constexpr int32_t kXmemRegion = 2;

// The xmem caches the "debug" and "nodebug" clauses created; directives
// restored from the BIOS compile cache may still point at any of them.
std::vector<std::unique_ptr<XmemCache>>& createdXmemCaches()
{
    static std::vector<std::unique_ptr<XmemCache>> caches;
    return caches;
}

}  // namespace

NullCache gNullCache(kUp, 32, 2070, 0);

EmitCacheInstances gEmitCaches = {
    RootCache(kUp, 4096, 432, 1),
    XmemCache(kUp, 8192, kXmemOverflow, kXmemRegion),
    WatchCache(kUp, 256, 2070, 3),
    ConstantCache(kUp, 1024, 2071, 7),
    VariableCache(kDown, 256, 2072, 4),
    VariableCache(kDown, 256, 2072, 6),
    VariableCache(kDown, 256, 2072, 4),
    RootCache(kUp, 4096, 432, 1),
    XmemCache(kUp, 8192, kXmemOverflow, kXmemRegion),
    WatchCache(kUp, 256, 2070, 3),
    ConstantCache(kUp, 1024, 2071, 7),
    VariableCache(kDown, 256, 2072, 4),
    VariableCache(kDown, 256, 2072, 6),
    VariableCache(kDown, 256, 2072, 4),
};

EmitCache* gEmitCacheTable[kEmitCacheTableSize] = {
    &gEmitCaches.rootCode,
    &gEmitCaches.xmemCode,
    nullptr,
    nullptr,
    &gEmitCaches.watchCode,
    &gEmitCaches.constants,
    &gEmitCaches.rootVariables,
    &gEmitCaches.wvarVariables,
    &gEmitCaches.batteryBacked,
    &gEmitCaches.snapshotRootCode,
    &gEmitCaches.snapshotXmemCode,
    &gEmitCaches.snapshotWatchCode,
    &gEmitCaches.snapshotConstants,
    &gEmitCaches.snapshotRootVariables,
    &gEmitCaches.snapshotWvarVariables,
    &gEmitCaches.snapshotBatteryBacked,
};

EmitCache*& debugXmemCache = gEmitCacheTable[kDebugXmemCache];
EmitCache*& nodebugXmemCache = gEmitCacheTable[kNodebugXmemCache];
EmitCache* const batteryBackedCache = &gEmitCaches.batteryBacked;

CacheSelection gCacheSelection = {};
EmitCache*& gCurrentCodeCache = gCacheSelection.currentCode;

XmemCache* createDebugXmemCache(bool debug)
{
    auto cache = std::make_unique<XmemCache>(kUp, kDebugXmemCapacity, kXmemOverflow, kXmemRegion);
    XmemCache* const created = cache.get();
    createdXmemCaches().push_back(std::move(cache));
    gEmitCacheTable[debug ? kDebugXmemCache : kNodebugXmemCache] = created;
    return created;
}
