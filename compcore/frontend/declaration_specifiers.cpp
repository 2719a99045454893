// The declaration specifiers (see declaration_specifiers.h).
#include "compcore/frontend/declaration_specifiers.h"

#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "platform/services/resource_strings.h"

uint8_t gDeclaredPlacement = kPlaceAnymem;
uint8_t gDeclaredSharing = 0;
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
            if (size < 0 || size > kMaxAnymemThreshold)
                reportErrorAtCursor("%s", loadResourceString(kAnymemSizeText));
            else
                gAnymemThreshold = size;
        }
        return entry.code;
    }
    return kNoMemoryClass;
}
