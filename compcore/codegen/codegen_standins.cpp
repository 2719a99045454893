// STAND-INS of the code generator (see codegen_standins.h).
#include "compcore/codegen/codegen_standins.h"

#include "compcore/codegen/emit_cache_instances.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kAsmLineSize = 1024;
constexpr uint8_t kLongJumpOpcode = 0xC7;
}  // namespace

int32_t buildStartupCode(int, int, uint16_t* secondSize)
{
    if (secondSize)
        *secondSize = 0;
    return 0;
}

std::vector<EmittedLine>& emittedAsmLines()
{
    static std::vector<EmittedLine> lines;
    return lines;
}

int emitAsmLine(const char* format, ...)
{
    char line[kAsmLineSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    EmitCache* const cache = gCurrentCodeCache;
    emittedAsmLines().push_back({line, cache, cache ? cache->current() : gNullAddress});
    if (cache && std::strncmp(line, "ljp ", 4) == 0) {
        const uint32_t target = static_cast<uint32_t>(std::strtoul(line + 4, nullptr, 10));
        const uint8_t bytes[] = {kLongJumpOpcode, static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8),
                                 static_cast<uint8_t>(target >> 16)};
        cache->putBytes(bytes, 4);
    }
    return 0;
}

// --- Emission interface's neighbours: the watch scope, the image files and
// the pending push of the code generator.
#include "compcore/codegen/code_labels.h"

uint8_t gWatchScopeOnly = 0;

int fillBinImage(FILE*, uint32_t, uint32_t)
{
    return 0;
}

void flushPendingPush() {}
