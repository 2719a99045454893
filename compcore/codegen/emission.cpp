// The emission interface: code bytes, patch writes through the owning cache,
// static data space, the flash size macro and the binary image file.
#include "compcore/codegen/emission.h"

#include "compcore/asm/line_assembler.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/output_names.h"
#include "compcore/base/target_cpu.h"
#include "compcore/base/output_files.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/frontend/function_state.h"
#include "compcore/image/image_files.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/origins.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/macro_table.h"
#include "compcore/tables/compiler_options.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>

uint8_t gInGeneratedLine = 0;
uint16_t gBoardCpuId = 0;
uint8_t gNoBouncers = 0;

bool noBouncersInEffect()
{
    return gNoBouncers != 0 && gTargetCpuFlag == 1;
}
FILE* gBinFile = nullptr;

namespace {

// Revisions 0 to 2 of the first CPU model need a nop before a guarded byte.
constexpr uint16_t kFirstGuardlessCpu = 3;
constexpr uint8_t kNop = 0x00;

constexpr int kStaticRoom = 128;
constexpr int kRoomAfterCheck = 1;

constexpr char kFlashSizeMacro[] = "FLASH_SIZE";
// A chain of macros longer than this (or one that comes back to a name) is
// taken to have ended.
constexpr int kFlashSizeHops = 32;
constexpr int kFlashSizeShift = 12;

constexpr unsigned kCannotOpenText = 5023;
constexpr char kBinFileMode[] = "w+b";

// Closes the binary file at program end if a compile left it open.
struct BinFileCloser {
    ~BinFileCloser() { closeBinFile(); }
} gBinFileCloser;

// Whether the address lies in the range of the origin the cache is bound to
// (start inclusive, start plus size exclusive).
bool originRangeHolds(EmitCache* cache, ADDR24 address)
{
    if (!cache)
        return false;
    const OriginDirective& directive = cache->origin();
    const ADDR24 end = addr24Add(directive.start, directive.size);
    return !addr24Less(address, directive.start) && addr24Less(address, end);
}

// The cache that owns a patch address.
EmitCache* patchCacheFor(ADDR24 address)
{
    if (gSeparateInstData && gTempCompileMode != 0)
        return gCacheSelection.watchCode;
    if (!addr24InXmemWindow(address)) {
        if (isInRootConstantsRegion(address))
            return gCacheSelection.rootConstants;
        return gWatchScopeOnly ? gCacheSelection.watchCode : gCacheSelection.rootCode;
    }
    EmitCache* chosen = gCacheSelection.xmemCode;
    if (originRangeHolds(nodebugXmemCache, address))
        chosen = nodebugXmemCache;
    if (originRangeHolds(debugXmemCache, address))
        chosen = debugXmemCache;
    return chosen;
}

}  // namespace

void emitByte(uint8_t opcode)
{
    // The guard is asked for every byte: asking disarms it.
    if (hlGuardCheck(opcode) && gBoardCpuId < kFirstGuardlessCpu)
        gCurrentCodeCache->putByte(kNop);
    gCurrentCodeCache->putByte(opcode);
}

void emitValueAt(ADDR24 address, uint32_t value, int count)
{
    EmitCache* const cache = patchCacheFor(address);
    if (!cache)
        return;
    cache->flush();
    for (int i = 0; i < count; ++i) {
        cache->putByteAt(address, static_cast<uint8_t>(value >> (8 * i)));
        address = addr24Add(address, 1);
    }
}

void emitByteAt(ADDR24 address, uint8_t byte)
{
    emitValueAt(address, byte, 1);
}

void emitWordAt(ADDR24 address, uint16_t value)
{
    emitValueAt(address, value, 2);
}

ADDR24 allocateStaticVariable(int count, bool batteryBacked)
{
    EmitCache* const cache = batteryBacked ? gCacheSelection.batteryBacked : gCacheSelection.rootVariables;
    cache->putRepeated(0, count);
    cache->ensureRoom(kStaticRoom, kRoomAfterCheck);
    return cache->current();
}

uint32_t flashSizeFromMacro()
{
    std::string name = kFlashSizeMacro;
    std::set<std::string> seen;
    uint32_t candidate = 0;
    for (int hop = 0; hop < kFlashSizeHops && seen.insert(name).second; ++hop) {
        const char* const body = macroBody(name.c_str());
        if (!body)
            break;
        if (std::isdigit(static_cast<unsigned char>(body[0])))
            candidate = static_cast<uint32_t>(std::strtol(body, nullptr, 0));
        name = body;
    }
    return candidate << kFlashSizeShift;
}

bool openBinFile(const char* sourcePath)
{
    closeBinFile();
    const std::string path = outputPath(sourcePath, CompileOutput::Bin);
    gBinFile = openOutput(path, kBinFileMode);
    if (!gBinFile) {
        char text[kDiagnosticTextSize];
        formatNumberedText(text, sizeof text, kCannotOpenText, path.c_str());
        reportErrorAtCursor("%s", text);
        return false;
    }
    if (gIncludeBiosInImage)
        fillBinImage(gBinFile, 0, 0);
    return true;
}

bool writeBinAt(uint32_t count, uint32_t fileOffset, const uint8_t* bytes)
{
    // Bytes written at another place than their own would corrupt the file:
    // when the place cannot be reached nothing is written.
    if (!gBinFile || fileOffset > static_cast<uint32_t>(LONG_MAX) ||
        std::fseek(gBinFile, static_cast<long>(fileOffset), SEEK_SET) != 0)
        return false;
    return std::fwrite(bytes, 1, count, gBinFile) == count;
}

void closeBinFile()
{
    if (gBinFile) {
        closeOutput(gBinFile);
        gBinFile = nullptr;
    }
}
