// The preprocessor's origin-directive rows.
#include "compcore/input/origin_rows.h"

#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/origins.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/directives.h"
#include "compcore/input/parsing_services.h"

ADDR24 gRootVariablesAddress = gNullAddress;

namespace {

// Has to stay a power of two, because its complement serves as the rounding mask.
constexpr uint16_t kXmemBoundaryStep = 256;

void flushCache(EmitCache* cache)
{
    if (cache)
        cache->flush();
}

// A BIOS compile whose xmem code cache gets its first origin: the pointer
// checks' boundary lies on the next 256-byte step, the code 256 bytes on.
void placeXmemCodeBoundary(EmitCache* cache)
{
    if (!gBiosCompileFlag || !(gDefaultFunctionFlags[0] & kFunctionPointerCheckBit) || !gIncludeBiosInImage)
        return;
    // Adding 255 and clearing the low eight bits rounds up: offset 0x1234 becomes 0x1333, then
    // 0x1300, and the code starts at 0x1400. An offset already on a step, such as 0x1200, stays
    // there.
    ADDR24 boundary = addr24Add(cache->current(), kXmemBoundaryStep - 1);
    boundary.offset = static_cast<uint16_t>(boundary.offset & ~(kXmemBoundaryStep - 1));
    gMemoryMap.xmemCodeBoundary = boundary;
    cache->setAddress(addr24Add(boundary, kXmemBoundaryStep));
}

}  // namespace

// Each row flushes its cache before the parser can give it a new origin, so pending output is not
// carried over to the new address.
void runOriginDirective(OriginDirectiveKind kind)
{
    CacheSelection& s = gCacheSelection;
    switch (kind) {
    case OriginDirectiveKind::RootCode:
        flushCache(s.rootCode);
        parseOriginDirective(kRootCodeOrigin, s.rootCode);
        break;
    case OriginDirectiveKind::XmemCode: {
        EmitCache* const cache = s.xmemCode;
        // Read before parsing, since only the change from unbound to bound places the boundary;
        // later directives for a bound cache leave it alone.
        const bool boundBefore = cache && cache->isBound();
        flushCache(cache);
        parseOriginDirective(kXmemCodeOrigin, cache);
        if (cache && !boundBefore && cache->isBound())
            placeXmemCodeBoundary(cache);
        break;
    }
    case OriginDirectiveKind::WatchCode:
        flushCache(s.watchCode);
        parseOriginDirective(kWatchCodeOrigin, s.watchCode);
        break;
    case OriginDirectiveKind::RootConstants:
        // The selection is switched first, so the flush and the new origin both act on the
        // constants cache.
        s.rootConstants = s.constants;
        flushCache(s.rootConstants);
        parseOriginDirective(kRootConstantsOrigin, s.rootConstants);
        break;
    case OriginDirectiveKind::RootVariables:
        flushCache(s.rootVariables);
        // Both selections can name the same cache, which is then flushed just once.
        if (s.batteryBacked != s.rootVariables)
            flushCache(s.batteryBacked);
        parseOriginDirective(kRootVariablesOrigin, s.rootVariables);
        if (s.rootVariables)
            gRootVariablesAddress = s.rootVariables->current();
        break;
    case OriginDirectiveKind::WatchVariables:
        flushCache(s.wvarVariables);
        parseOriginDirective(kWatchVariablesOrigin, s.wvarVariables);
        break;
    }
}

void applyCodeOrigin()
{
    const ADDR24 address = parseOriginAddress();
    setEmitAddress(address);
    // Only an address below the xmem window sets the root code page; one inside the window leaves
    // it unchanged.
    if (address.offset < gXmemWindowBase && !(gCompileOutputFlags & 1))
        gMemoryMap.rootCodePage = address.page;
}

void applyDataOrigin()
{
    // One number is the variables' address in the root; two are the segment
    // and the offset, as "#corg" reads them.
    const int32_t first = parseConstantArgument(1);
    ADDR24 address = makeAddr24(0, static_cast<uint16_t>(first));
    // Looking no further than this line keeps the next line from supplying the offset. 4096 alone
    // gives page 0, offset 4096; 3 followed by 4096 gives page 3, offset 4096.
    const char next = skipSpacesInLine();
    if (next != 0 && next != '\n' && next != '\r')
        address = makeAddr24(static_cast<uint8_t>(first), static_cast<uint16_t>(parseConstantArgument(1)));
    setVariableAddress(address);
}

void recordBiosEnd()
{
    const ADDR24 highest = highestCodeAddress();
    // Page and offset are combined into one linear address, then masked to the physical range.
    gBiosEnd = (highest.page * kXmemPageSize + highest.offset) & kPhysicalMask;
    if (gCacheSelection.rootCode)
        gMemoryMap.vectorBase = gCacheSelection.rootCode->current().offset;
}

void switchXmemDebugCache(bool on)
{
    EmitCache* const xmem = gCacheSelection.xmemCode;
    if (!xmem || xmem->origin().debugMode == 0)
        return;
    // When the wanted cache does not exist, the current selection stays and nothing is flushed.
    EmitCache* const chosen = on ? debugXmemCache : nodebugXmemCache;
    if (!chosen)
        return;
    // The outgoing cache is flushed while it is still selected, before later code goes to the
    // other one.
    xmem->flush();
    gCacheSelection.xmemCode = chosen;
}
