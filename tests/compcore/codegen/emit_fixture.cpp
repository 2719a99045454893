#include "tests/compcore/codegen/emit_fixture.h"

#include "compcore/base/memory_map.h"
#include "compcore/base/qn_string.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/base/target_cpu.h"
#include "compcore/image/image_log.h"
#include "compcore/input/cursor_diagnostics.h"

#include <cstdio>

namespace {

// Every cache back to its state at program start.
void resetCache(EmitCache* cache)
{
    if (!cache)
        return;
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

void EmitTest::SetUp()
{
    InputTest::SetUp();
    if (!gStringTable)
        initQnStrings();
    resetAll();
    gXmemWindowBase = 0xE000;
    gTargetCpuFlag = 1;
    selectEmitCacheSet(0);
    gCurrentCodeCache = gCacheSelection.rootCode;
}

void EmitTest::TearDown()
{
    resetAll();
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
