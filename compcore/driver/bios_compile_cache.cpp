// The BIOS compile cache.
#include "compcore/driver/bios_compile_cache.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/tables/compile_tables.h"

#include <algorithm>
#include <cstring>

BIOSCompileInfoCache gBiosCompileCache;

namespace {

// The working caches and the BIOS copies they are kept in.
struct CachePair {
    EmitCacheIndex working;
    EmitCacheIndex copy;
};
constexpr CachePair kCachePairs[] = {
    {kRootCodeCache, kSnapshotRootCodeCache},
    {kXmemCodeCache, kSnapshotXmemCodeCache},
    {kWatchCodeCache, kSnapshotWatchCodeCache},
    {kWvarVariablesCache, kSnapshotWvarVariablesCache},
    {kRootVariablesCache, kSnapshotRootVariablesCache},
    {kRootConstantsCache, kSnapshotConstantsCache},
    {kBatteryBackedCache, kSnapshotBatteryBackedCache},
};

// The xmem code cache is kept only while it is the one in use, not a debug
// or nodebug cache of an origin clause.
bool isKept(const CachePair& pair)
{
    return pair.working != kXmemCodeCache || gEmitCacheTable[kXmemCodeCache] == gCacheSelection.xmemCode;
}

size_t prototypeBytes()
{
    return static_cast<size_t>(gPrototypeRecordCount) * kPrototypeRecordSize;
}

}  // namespace

BIOSCompileInfoCache::BIOSCompileInfoCache() : macros_(kMacroTableBuckets) {}

BIOSCompileInfoCache::~BIOSCompileInfoCache() = default;

void BIOSCompileInfoCache::allocTables()
{
    sizeGlobalSymbolSnapshot(symbols_);
    prototypes_.assign(prototypeBytes(), 0);
}

void BIOSCompileInfoCache::save()
{
    saveTagTables(tags_);
    saveGlobalSymbols(symbols_);
    prototypes_.assign(gPrototypeRecords, gPrototypeRecords + prototypeBytes());
    prototypeLimit_ = gPrototypeRecordCount;
    prototypeEnd_ = gNextPrototypeOffset;

    origins_ = gOriginContainer.directives();
    macros_ = gMacroTable;

    biosEnd_ = gBiosEnd;
    rootCodeStart_ = gMemoryMap.rootCodeStart;
    dataEnd_ = gMemoryMap.dataEnd;

    // The emitted BIOS is kept from a compile for either CPU: the restore
    // always copies, so a Z180 BIOS whose code was not kept would hand the
    // next program stale or unbound caches (every origin then missing).
    if (!gTempCompileMode && !gWatchCompileMode) {
        for (const CachePair& pair : kCachePairs)
            if (isKept(pair) && gEmitCacheTable[pair.working] && gEmitCacheTable[pair.copy])
                *gEmitCacheTable[pair.copy] = *gEmitCacheTable[pair.working];
    }
    rootConstants_ = gCacheSelection.rootConstants;
    saved_ = true;
}

void BIOSCompileInfoCache::restore()
{
    if (saved_) {
        restoreTagTables(tags_.capacity, tags_.tags, tags_.count, tags_.memberCapacity, tags_.members,
                         tags_.memberCount);
    } else {
        clearGlobalTags();
    }
    restoreGlobalSymbols(symbols_);
    if (gPrototypeRecords) {
        const size_t bytes = prototypeBytes();
        if (saved_ && prototypeLimit_ == gPrototypeRecordCount && prototypes_.size() == bytes) {
            std::copy(prototypes_.begin(), prototypes_.end(), gPrototypeRecords);
            gNextPrototypeOffset = prototypeEnd_;
        } else {
            std::memset(gPrototypeRecords, 0, bytes);
            gNextPrototypeOffset = kPrototypeRecordSize;
        }
    }

    if (saved_)
        gOriginContainer.assign(origins_);
    else
        gOriginContainer.clear();
    gMacroTable = macros_;

    gBiosEnd = biosEnd_;
    gMemoryMap.rootCodeStart = rootCodeStart_;
    gMemoryMap.dataEnd = dataEnd_;

    for (const CachePair& pair : kCachePairs)
        if (isKept(pair) && gEmitCacheTable[pair.working] && gEmitCacheTable[pair.copy])
            *gEmitCacheTable[pair.working] = *gEmitCacheTable[pair.copy];
    if (rootConstants_)
        gCacheSelection.rootConstants = rootConstants_;
}

void allocBiosCacheTables()
{
    gBiosCompileCache.allocTables();
}
