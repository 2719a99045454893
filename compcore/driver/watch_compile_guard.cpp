// The compiler state a watch compile borrows (see watch_compile_guard.h).
#include "compcore/driver/watch_compile_guard.h"

#include "compcore/base/addr24.h"
#include "compcore/base/addr_directory.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/memory_map.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emit_cache.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/driver/compile_info.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/declare_list.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/frontend/statements.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/tag_tables.h"
#include "compcore/tables/unique_label.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

namespace {

using FunctionFlags = std::array<uint8_t, 3>;

FunctionFlags flagsOf(const uint8_t (&flags)[3])
{
    return {flags[0], flags[1], flags[2]};
}

void putFlags(uint8_t (&flags)[3], const FunctionFlags& saved)
{
    std::copy(saved.begin(), saved.end(), flags);
}

// The line buffers read from scratch: a compile that ended inside a line
// leaves a character pushed back and echo targets set, which the next
// compile would read before its own text.
void resetLineReaders()
{
    for (ExpandableBuffer<char>* buffer : {gLineBuffer, gExpandedLine, gMacroOutput, gIdentifierScratch})
        if (buffer)
            buffer->resetReader();
    clearCurrentLine();
}

// A cache as it stood: its buffer, positions and binding.
struct SavedCache {
    EmitCache* cache;
    std::unique_ptr<EmitCache> copy;
};

// The program's caches of the selection, each once; the watch code area is
// the watch's own.
std::vector<EmitCache*> programCaches()
{
    const CacheSelection& s = gCacheSelection;
    std::vector<EmitCache*> caches;
    for (EmitCache* cache : {s.rootCode, s.xmemCode, s.constants, s.rootVariables, s.wvarVariables,
                             s.rootConstants, s.batteryBacked, static_cast<EmitCache*>(&gNullCache)})
        if (cache && cache != s.watchCode && std::find(caches.begin(), caches.end(), cache) == caches.end())
            caches.push_back(cache);
    return caches;
}

} // namespace

struct WatchCompileGuard::Saved {
    // The modes and the watch's scope.
    uint16_t watchCompileMode = gWatchCompileMode;
    uint16_t tempCompileMode = gTempCompileMode;
    uint8_t watchScopeOnly = gWatchScopeOnly;
    uint8_t watchScopeUseix = gWatchScopeUseix;
    uint8_t watchScopeClass = gWatchScopeClass;
    std::array<const char*, 2> lineArray = {gLineArray[0], gLineArray[1]};
    ADDR24 watchCodeStart = gWatchCodeStart;
    ADDR24 watchDataStart = gWatchDataStart;

    // The function being compiled and its frame.
    FunctionFlags functionFlags = flagsOf(gFunctionFlags);
    FunctionFlags declaredFlags = flagsOf(gDeclaredFunctionFlags);
    FunctionFlags defaultFlags = flagsOf(gDefaultFunctionFlags);
    uint8_t defaultClass = currentDefaultClass();
    int16_t inFunctionBody = gInFunctionBody;
    uint16_t functionDepth = gFunctionDepth;
    int16_t blockDepth = gBlockDepth;
    int16_t stackDepth = gStackDepth;
    int16_t localFrameSize = gLocalFrameSize;
    int16_t registerLocalBytes = gRegisterLocalBytes;
    int16_t parameterBytes = gParameterBytes;
    int16_t frameBias = gFrameBias;
    uint8_t ixFrame = gIxFrame;
    int16_t epilogEmitted = gEpilogEmitted;
    uint16_t frameLocalReferences = gFrameLocalReferenceCount;
    std::vector<ADDR24> functionStarts = gFunctionStartTable;

    // The pass switches.
    uint16_t seriousWarnings = gShowSeriousWarnings;
    uint16_t trivialWarnings = gShowTrivialWarnings;
    // Set by an error and cleared by the expression level that sees it: an
    // error after the watch's expression has ended (an unbalanced ")", an
    // open string or comment) leaves it set, and the next compile's first
    // load would be skipped as the remains of a failed expression.
    uint8_t errorSeen = gErrorSeen;
    uint8_t fixupsEnabled = gFixupsEnabled;
    uint32_t xmemWindowBase = gXmemWindowBase;
    uint16_t codeBoundLow = gMemoryMap.codeBoundLow;
    uint16_t codeBoundHigh = gMemoryMap.codeBoundHigh;

    // The program's code and data.
    CacheSelection selection = gCacheSelection;
    std::vector<SavedCache> caches;
    // The watch code area, put back only when the compile failed.
    SavedCache watchArea{nullptr, nullptr};
    CCAddrDirectory<ADDR24> rootStubs = gRootStubDirectory;
    CCAddrDirectory<ADDR24> xmemStubs = gXmemStubDirectory;

    // The input.
    uint16_t inputState = gInputState;
    uint16_t inputLine = gInputLine;
    uint8_t inputColumn = gInputColumn;
    uint16_t prologueCountdown = gPrologueCountdown;
    uint16_t endOfInput = gEndOfInput;
    uint16_t lineConfined = gLineConfined;
    std::vector<MatchBlockInfo> blockStack = gBlockStack;
    ConditionStack conditionStack = gConditionStack;

    // The global symbols, entries and names whole: a watch compile marks the
    // symbols it reads (the stopped function's among them) as well as adding
    // its own.
    GlobalSymbolSnapshot globalSymbols;

    // Generated labels.
    uint32_t uniqueLabelCounter = gUniqueLabelCounter;
    std::array<char, sizeof gGeneratedLabelPrefix> labelPrefix{};

    Saved()
    {
        std::memcpy(labelPrefix.data(), gGeneratedLabelPrefix, labelPrefix.size());
        if (EmitCache* area = gCacheSelection.watchCode) {
            watchArea.cache = area;
            watchArea.copy = std::make_unique<EmitCache>(area->direction(), area->capacity());
            *watchArea.copy = *area;
        }
        sizeGlobalSymbolSnapshot(globalSymbols);
        saveGlobalSymbols(globalSymbols);
        for (EmitCache* cache : programCaches()) {
            auto copy = std::make_unique<EmitCache>(cache->direction(), cache->capacity());
            *copy = *cache;
            caches.push_back({cache, std::move(copy)});
        }
    }

    void restore()
    {
        gWatchCompileMode = watchCompileMode;
        gTempCompileMode = tempCompileMode;
        gWatchScopeOnly = watchScopeOnly;
        gWatchScopeUseix = watchScopeUseix;
        gWatchScopeClass = watchScopeClass;
        gLineArray[0] = lineArray[0];
        gLineArray[1] = lineArray[1];
        gWatchCodeStart = watchCodeStart;
        gWatchDataStart = watchDataStart;

        putFlags(gFunctionFlags, functionFlags);
        putFlags(gDeclaredFunctionFlags, declaredFlags);
        putFlags(gDefaultFunctionFlags, defaultFlags);
        setCurrentDefaultClass(static_cast<int8_t>(defaultClass));
        gInFunctionBody = inFunctionBody;
        gFunctionDepth = functionDepth;
        gBlockDepth = blockDepth;
        gStackDepth = stackDepth;
        gLocalFrameSize = localFrameSize;
        gRegisterLocalBytes = registerLocalBytes;
        gParameterBytes = parameterBytes;
        gFrameBias = frameBias;
        gIxFrame = ixFrame;
        gEpilogEmitted = epilogEmitted;
        gFrameLocalReferenceCount = frameLocalReferences;
        gFunctionStartTable = std::move(functionStarts);

        gShowSeriousWarnings = seriousWarnings;
        gShowTrivialWarnings = trivialWarnings;
        gErrorSeen = errorSeen;
        gFixupsEnabled = fixupsEnabled;
        gXmemWindowBase = xmemWindowBase;
        gMemoryMap.codeBoundLow = codeBoundLow;
        gMemoryMap.codeBoundHigh = codeBoundHigh;

        for (const SavedCache& saved : caches)
            *saved.cache = *saved.copy;
        gCacheSelection = selection;
        gRootStubDirectory = std::move(rootStubs);
        gXmemStubDirectory = std::move(xmemStubs);

        gInputState = inputState;
        gInputLine = inputLine;
        gInputColumn = inputColumn;
        gPrologueCountdown = prologueCountdown;
        gEndOfInput = endOfInput;
        gLineConfined = lineConfined;
        resetLineReaders();
        gBlockStack = std::move(blockStack);
        gConditionStack = std::move(conditionStack);

        gUniqueLabelCounter = uniqueLabelCounter;
        std::memcpy(gGeneratedLabelPrefix, labelPrefix.data(), labelPrefix.size());
    }
};

WatchCompileGuard::WatchCompileGuard() : saved_(std::make_unique<Saved>()), exceptions_(std::uncaught_exceptions())
{
}

WatchCompileGuard::~WatchCompileGuard()
{
    // The local scope of the watch's function ends with it.
    resetLocalSymbols();
    clearLocalTags();
    undoLoggedSymbols();
    restoreGlobalSymbols(saved_->globalSymbols);
    saved_->restore();
    const SavedCache& area = saved_->watchArea;
    if (area.cache && std::uncaught_exceptions() > exceptions_)
        *area.cache = *area.copy;
}
