// The memory map's two halves and the origin lookup of root offsets.
#include "compcore/base/memory_map.h"

#include "compcore/base/base_standins.h"
#include "compcore/codegen/startup_code.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/origins.h"
#include "compcore/project/target_options_store.h"

// Fills the global memory map in two steps and finds the page of a root offset. initMemoryMap must
// run first, because layoutMemoryMap places the start-up area from the base and size it stores.
// The layout also reads the heap, astk and free sizes already in the map.
MemoryMap gMemoryMap = {};
uint32_t gBiosEnd = 0;
uint16_t gCommonBottom = 0;

namespace {

uint16_t u16(int value)
{
    return static_cast<uint16_t>(value);
}

ADDR24 positionOf(const EmitCache* cache)
{
    return cache ? cache->current() : gNullAddress;
}

}  // namespace

void initMemoryMap(uint16_t dataOrigin)
{
    // A given origin is rounded up to a 256-byte boundary and one more 256 bytes is added: 0x8001
    // gives 0x8200, 0x8000 gives 0x8100.
    if (dataOrigin == 0)
        gMemoryMap.vectorBase = positionOf(gEmitCacheTable[kRootCodeCache]).offset;
    else
        gMemoryMap.vectorBase = u16(((dataOrigin + 0xFF) & ~0xFF) + 0x100);

    uint16_t dataSize = 0;
    const int32_t codeSize = buildStartupCode(0, 1, &dataSize);
    gMemoryMap.startupSize = u16(codeSize);
    gMemoryMap.startupDataSize = dataSize;

    gMemoryMap.logx = 0x0E;
    gMemoryMap.logr = 2;
}

void layoutMemoryMap(uint16_t ramTop)
{
    MemoryMap& map = gMemoryMap;
    map.startupStart = map.vectorBase;
    map.startupEnd = u16(map.vectorBase + map.startupSize - 1);
    map.rootConstStart = positionOf(gCacheSelection.rootConstants);
    map.rootConstResume = map.rootConstStart;
    map.bbVarStart = positionOf(gCacheSelection.batteryBacked);
    map.rootCodeStart = u16(map.startupEnd + 1);

    // With staged flash writes or a TCP link the BIOS end found when the BIOS
    // part ended stays; otherwise it follows the start-up area.
    const uint32_t biosEnd = u16(map.startupStart - 1);
    // A zero gBiosEnd counts as not yet found, so it is filled in even with staged writes or a TCP
    // link.
    if ((!gStageFlashWrites && !targetLinkUsesTcp()) || gBiosEnd == 0)
        gBiosEnd = biosEnd;

    if (ramTop != 0) {
        map.givenRamTop = u16(ramTop - 1);
        map.ramTop = u16(ramTop - 1);
    } else {
        map.ramTop = positionOf(gCacheSelection.rootVariables).offset;
    }
    gCommonBottom = map.ramTop;

    // Ends are inclusive, hence the +1 and -1: ramTop 0xDFFF with free 0x100 gives freeStart
    // 0xDF00 and astkEnd 0xDEFF. An area of size 0 starts one above its end and takes no room.
    map.freeStart = u16(map.ramTop - map.free + 1);
    map.astkEnd = u16(map.freeStart - 1);
    map.astkStart = u16(map.astkEnd - map.astk + 1);
    map.heapEnd = u16(map.astkStart - 1);
    map.heapStart = u16(map.heapEnd - map.heap + 1);
    map.dataEnd = u16(map.heapStart - 1);
}

ADDR24 addr24InCodeOrigin(uint16_t offset)
{
    const EmitCache* const rootVariables = gCacheSelection.rootVariables;
    const OriginDirective& origin = rootVariables ? rootVariables->origin() : gNullOrigin;
    // A downward origin starts at its highest address: start offset 0xDFFF with size 0x1000 covers
    // 0xD000 to 0xDFFF. Offsets outside the range get page 0.
    const bool upward = origin.cache == nullptr || origin.cache->direction() > 0;
    const ADDR24 low = upward ? origin.start : addr24Add(origin.start, 1 - origin.size);
    const ADDR24 high = upward ? addr24Add(origin.start, origin.size - 1) : origin.start;
    if (low.offset <= offset && offset <= high.offset)
        return makeAddr24(low.page, offset);
    return makeAddr24(0, offset);
}
