/*
 * Emits a jump with an open target from root code, keeps its fixup in gProgramEntryJump, and
 * flushes the caches afterwards.
 */
#include "compcore/codegen/program_entry_jump.h"

#include "compcore/codegen/emit_cache_instances.h"

#include <initializer_list>

JumpFixup gProgramEntryJump = {0, 0};

namespace {

constexpr uint8_t kJumpOpcode = 0xC3;

void makeCurrent(EmitCache* cache)
{
    gCurrentCodeCache = cache;
    // Setting the address the cache already has switches emission to it without moving it.
    cache->setAddress(cache->current());
}

}  // namespace

void emitProgramEntryJump()
{
    // Without code caches (the reading head alone) there is no code to jump from.
    if (!gCurrentCodeCache || !gCacheSelection.rootCode)
        return;
    EmitCache* const xmem = gCacheSelection.xmemCode;
    const bool fromXmem = xmem && gCurrentCodeCache == xmem;
    if (fromXmem)
        makeCurrent(gCacheSelection.rootCode);
    // The null address only fills the operand until the fixup is completed.
    gProgramEntryJump = emitJump(gNullAddress, kJumpOpcode);
    if (fromXmem)
        makeCurrent(xmem);
    for (EmitCache* cache : {gCacheSelection.rootCode, gCacheSelection.xmemCode, gCacheSelection.watchCode,
                             gCacheSelection.rootVariables, gCacheSelection.rootConstants})
        if (cache)
            cache->flush();
}
