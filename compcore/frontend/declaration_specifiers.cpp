// The declaration specifiers (see declaration_specifiers.h).
#include "compcore/frontend/declaration_specifiers.h"

#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/origins.h"
#include "compcore/frontend/function_state.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "platform/services/resource_strings.h"

uint8_t gDeclaredPlacement = kPlaceAnymem;
uint8_t gDeclaredSharing = 0;
uint8_t gDeclaredBatteryBacked = 0;
uint8_t gDeclaredImplicitInt = 0;
uint16_t gDeclarationLine = 0;
uint16_t gDeclarationColumn = 0;
// Unlike the placement, which parseDeclaration resets, this value stays in force for later
// declarations until another valid "anymem" size replaces it.
int32_t gAnymemThreshold = kDefaultAnymemThreshold;

namespace {

constexpr unsigned kAnymemSizeText = 2012;

struct MemoryWord {
    const char* word;
    uint8_t code;
};
constexpr MemoryWord kMemoryWords[] = {
    {"root", kPlaceRoot},
    {"xmem", kPlaceXmem},
    {"anymem", kPlaceAnymem},
};

}  // namespace

uint8_t parseMemoryClass()
{
    for (const MemoryWord& entry : kMemoryWords) {
        if (!matchToken(entry.word))
            continue;
        if (entry.code == kPlaceAnymem) {
            const int32_t size = evalDirectiveConstantLong(0);
            // A refused size still returns the anymem code, so the function is placed by the
            // previous threshold.
            if (size < 0 || size > kMaxAnymemThreshold)
                reportErrorAtCursor("%s", loadResourceString(kAnymemSizeText));
            else
                gAnymemThreshold = size;
        }
        return entry.code;
    }
    return kNoMemoryClass;
}

int applyMemoryQualifier()
{
    const uint8_t code = parseMemoryClass();
    if (code == kNoMemoryClass)
        return 0;
    // With several placement words the last one decides, since each replaces the code and
    // recomputes the xmem bit.
    gDeclaredPlacement = code;
    applyXmemPlacement(code);
    return 1;
}

namespace {

// An anymem function goes to xmem when the threshold no longer fits between
// the root code's current offset and its origin's size. Both sides are 32-bit
// so that the largest threshold, 0x10000, never wraps to "fits".
bool anymemTakesXmem()
{
    const EmitCache& rootCode = *gCacheSelection.rootCode;
    // With offset 0x5000, threshold 0x2000 and origin size 0x6000, the sum 0x7000 exceeds the size
    // and the function goes to xmem. An exact fit stays in root.
    const int64_t needed = int64_t{rootCode.current().offset} + gAnymemThreshold;
    return needed > int64_t{rootCode.origin().size};
}

}  // namespace

void applyXmemPlacement(uint8_t code)
{
    bool xmem = false;
    // The BIOS flag overrides anymem only, so a named "xmem" still sets the bit there. A watch
    // scope clears it for each placement.
    if (gWatchScopeOnly || ((code & kPlaceAnymem) && gBiosCompileFlag))
        xmem = false;
    else if (code & kPlaceAnymem)
        xmem = anymemTakesXmem();
    else
        xmem = (code & kPlaceXmem) != 0;
    uint8_t& flags = gDeclaredFunctionFlags[0];
    // Written in both cases so that a bit left by an earlier word or by the defaults is cleared.
    flags = static_cast<uint8_t>(xmem ? flags | kFunctionXmemBit : flags & ~kFunctionXmemBit);
}
