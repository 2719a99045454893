// The emit-cache classes' overrides.
#include "compcore/codegen/emit_cache_classes.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/origins.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "platform/services/resource_strings.h"

namespace {

constexpr unsigned kXmemOverflowText = 433;
constexpr unsigned kConstantsOverflowText = 2071;
constexpr unsigned kVariablesOverflowText = 2072;
constexpr int kLongJumpSize = 4;

[[noreturn]] void fatal(unsigned number)
{
    reportFatalAtCursor("%s", loadResourceString(number));
    // A fatal report is silent once a fatal error has ended the compile;
    // the compile is over all the same.
    throw xCCErrOvflo(__FILE__, __LINE__);
}

void captureOpcode(ADDR24 address, uint8_t byte)
{
    if (gPendingOpcodeSlot && addr24Equal(gPendingOpcodeAddress, address)) {
        *gPendingOpcodeSlot = byte;
        gPendingOpcodeSlot = nullptr;
    }
}

int jumpOperand(ADDR24 address)
{
    return static_cast<int>(addr24Value(address) & 0xFFFFFF);
}

}  // namespace

// --- Code caches ---------------------------------------------------------------

void EmitCacheForCode::reset()
{
    EmitCache::reset();
    current_ = blockStart_;
}

ADDR24 EmitCacheForCode::putByte(uint8_t byte)
{
    captureOpcode(current_, byte);
    return EmitCache::putByte(byte);
}

ADDR24 EmitCacheForCode::putByteAt(ADDR24 address, uint8_t byte)
{
    captureOpcode(address, byte);
    return EmitCache::putByteAt(address, byte);
}

void EmitCacheForCode::overflow()
{
    fatal(static_cast<unsigned>(overflowMessage_));
}

void XmemCache::finish()
{
    EmitCacheForCode::finish();
    gXmemCodeFinished = 1;
}

void XmemCache::clearFinished()
{
    gXmemCodeFinished = 0;
}

int XmemCache::isFinished()
{
    return gXmemCodeFinished;
}

void XmemCache::overflow()
{
    fatal(kXmemOverflowText);
}

int XmemCache::afterRoomCheck()
{
    return crossWindow(0, 1);
}

void XmemCache::jumpToFollowingOrigin()
{
    const OriginDirective* const following = followingOrigin(origin());
    if (following)
        emitAsmLine("ljp %d", jumpOperand(following->start));
}

// Moves the cache to the next page before n more bytes would run past the
// window's end.
int XmemCache::crossWindow(int n, int jump)
{
    const bool wantJump = jump && gCurrentCodeCache == gCacheSelection.xmemCode;
    if (gSourceMode != 1)
        return 0;
    const uint32_t windowEnd = gXmemWindowBase + kXmemPageSize;
    if (static_cast<uint32_t>(current_.offset) + static_cast<uint32_t>(n) < windowEnd)
        return 0;
    if (gTargetCpuFlag != 1)
        return crossZ180Window(wantJump);
    ADDR24 next = makeAddr24(static_cast<uint8_t>(current_.page + 1),
                             static_cast<uint16_t>(current_.offset - kXmemPageSize));
    if (next.offset <= gXmemWindowBase - kLongJumpSize)
        next.offset = static_cast<uint16_t>(gXmemWindowBase);
    if (wantJump) {
        next = addr24Add(next, kLongJumpSize);
        emitAsmLine("ljp %d", jumpOperand(next));
    }
    setAddress(next);
    return 1;
}

// The Z180 has no long jump: the running code calls the BIOS's page routine
// with the next page in A, which maps it and returns 4 KB lower, so
// the code goes on at the same physical address, now seen through the next
// page. Only A changes.
int XmemCache::crossZ180Window(bool wantJump)
{
    if (wantJump) {
        emitAsmLine("ld a, %d", static_cast<uint8_t>(current_.page + 1));
        emitAsmLine("call %s", kXmemPageRoutine);
    }
    setAddress(makeAddr24(static_cast<uint8_t>(current_.page + 1),
                          static_cast<uint16_t>(current_.offset - kXmemPageSize)));
    return 1;
}

void RootCache::finish()
{
    EmitCacheForCode::finish();
    gRootCodeFinished = 1;
}

void RootCache::clearFinished()
{
    gRootCodeFinished = 0;
}

int RootCache::isFinished()
{
    return gRootCodeFinished;
}

void NullCache::writeBlock(ADDR24, uint16_t, const uint8_t*)
{
}

// --- Data caches -------------------------------------------------------------

int ConstantCache::pagesUsed()
{
    return current_.offset / static_cast<int>(kXmemPageSize) + 1;
}

void ConstantCache::overflow()
{
    fatal(kConstantsOverflowText);
}

void VariableCache::overflow()
{
    fatal(kVariablesOverflowText);
}

void VariableCache::writeBlock(ADDR24, uint16_t, const uint8_t*)
{
}
