/*
 * Gives a test caches, origins and switches in their start state and catches what the code under
 * test emits. SetUp builds on InputTest, resets the shared globals, then hooks generated lines and
 * block writes; TearDown removes both hooks and resets again, so that state does not leak into the
 * next test. Directives passed to run() go through the preprocessor and position the caches.
 * Emitted lines land in one process-wide list, beside the cache and address that were current.
 */
#include "tests/compcore/codegen/emit_fixture.h"

#include "compcore/base/memory_map.h"
#include "compcore/base/qn_string.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/base/target_cpu.h"
#include "compcore/image/image_log.h"
#include "compcore/input/cursor_diagnostics.h"

#include "compcore/asm/generated_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kLongJumpOpcode = 0xC7;

// Installed as gGeneratedLineHook. The address is taken before bytes are put, so it is where the
// line starts. Lines other than ljp add no bytes, and without a current cache a line is stored
// with gNullAddress.
bool recordLine(const char* line)
{
    EmitCache* const cache = gCurrentCodeCache;
    emittedAsmLines().push_back({line, cache, cache ? cache->current() : gNullAddress});
    if (cache && std::strncmp(line, "ljp ", 4) == 0) {
        // The target is decimal and goes out low byte first: "ljp 4096" gives C7 00 10 00.
        const uint32_t target = static_cast<uint32_t>(std::strtoul(line + 4, nullptr, 10));
        const uint8_t bytes[] = {kLongJumpOpcode, static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8),
                                 static_cast<uint8_t>(target >> 16)};
        cache->putBytes(bytes, 4);
    }
    return true;
}

// Every cache back to its state at program start.
void resetCache(EmitCache* cache)
{
    if (!cache)
        return;
    // Assigning a new cache drops the bytes, address and binding, while the four constructor
    // values that define this cache are carried over.
    const EmitCache fresh(cache->direction(), cache->capacity(), cache->overflowMessage(), cache->regionKind());
    *cache = fresh;
}

void resetAll()
{
    gOriginContainer.clear();
    for (EmitCache* cache : gEmitCacheTable)
        resetCache(cache);
    resetCache(&gNullCache);
    gCacheSelection = CacheSelection{};
    resetEmitCompileState();
    gLastCodeAddress = gNullAddress;
    gXmemCodeFinished = 0;
    gRootCodeFinished = 0;
    gCurrentOriginIndex = -1;
    gMemoryMap = MemoryMap{};
    gTempCompileMode = 0;
    gBiosCompileFlag = 0;
    emittedAsmLines().clear();
    recordedLogicalWrites().clear();
    // Labels of an earlier test must not be patched into this one's code.
    reportUndefinedLabels(7);
}

}  // namespace

std::vector<EmittedLine>& emittedAsmLines()
{
    static std::vector<EmittedLine> lines;
    return lines;
}

void EmitTest::SetUp()
{
    InputTest::SetUp();
    // The string table outlives a test, so it is set up once.
    if (!gStringTable)
        initQnStrings();
    resetAll();
    gGeneratedLineHook = recordLine;
    gXmemWindowBase = 0xE000;
    gTargetCpuFlag = 1;
    selectEmitCacheSet(0);
    gCurrentCodeCache = gCacheSelection.rootCode;
    installWriteRecorder();
}

void EmitTest::TearDown()
{
    removeWriteRecorder();
    resetAll();
    gGeneratedLineHook = nullptr;
    gTargetCpuFlag = 0;
    InputTest::TearDown();
}

std::vector<std::string> EmitTest::run(std::vector<std::string> lines)
{
    setLines(std::move(lines));
    return readAll();
}

void EmitTest::recordWrites()
{
    gTempCompileMode = 2;
    gMemoryMap.rome = 0x100;
}

OriginDirective& EmitTest::origin(const char* name)
{
    const int32_t index = gOriginContainer.find(name);
    if (index < 0)
        throw std::string("no origin ") + name;
    return gOriginContainer[static_cast<uint32_t>(index)];
}

std::string EmitTest::numbered(unsigned number, ...)
{
    char format[kDiagnosticTextSize];
    loadResourceStringInto(number, format, sizeof format);
    char text[kDiagnosticTextSize];
    va_list arguments;
    // The resource text is the format, so the arguments must match its conversions in number and
    // type.
    va_start(arguments, number);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

ADDR24 at(uint8_t page, uint16_t offset)
{
    return makeAddr24(page, offset);
}

std::string show(ADDR24 address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x:%04x", address.page, address.offset);
    return text;
}
