// The compile pass.
#include "compcore/driver/compile_pass.h"

#include "compcore/asm/line_assembler.h"
#include "compcore/base/addr_directory.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/holding.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/path_completion.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/origins.h"
#include "compcore/codegen/startup_code.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_info.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/frontend/top_level.h"
#include "compcore/frontend/xdata_tables.h"
#include "compcore/image/image_log.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/source_editors.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/directives.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/predefined_macros.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/function_map.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Runs one pass over a program, BIOS or watch text and records where its output landed.
// compilePass sets the switches, positions and selects the emit caches, then lets runPass read the
// text that ProgramText opens as gProgramStream, flush the caches and record the results. Caches,
// origins, symbols and gCompileInfo are shared globals, so order matters: positions are set before
// the text is read, caches are flushed before the end positions are recorded, and undefined labels
// are reported last. When an exception ends the pass, cleanUpFailedPass resets the caches instead
// of finishing them.
constexpr unsigned kCannotOpenText = 5023;
constexpr uint16_t kDefaultStackOrigin = 0xD000;
constexpr uint16_t kStackEnd = 0xDFFF;
constexpr int kBiosRoomBytes = 128;

// The pass's scope of forward jumps, popped on every exit.
class JumpScope {
public:
    JumpScope() { pushJumpFixupScope(); }
    ~JumpScope() { popJumpFixupScope(); }
    JumpScope(const JumpScope&) = delete;
    JumpScope& operator=(const JumpScope&) = delete;
};

// The program text of the pass as gProgramStream: the source file, or a
// modified debug-editor buffer written into a temporary file that is deleted
// on every exit. Null (the empty text) when neither can be read.
class ProgramText {
public:
    ProgramText() = default;
    ~ProgramText() { close(); }
    ProgramText(const ProgramText&) = delete;
    ProgramText& operator=(const ProgramText&) = delete;

    void open()
    {
        SourceEditorView* editor = findDebugEditor();
        // The editor's text wins only when it is modified and belongs to the file being compiled;
        // otherwise the copy on disk is read.
        if (editor && editor->isModified() && samePath(editor->fileName(), gCompileFileName)) {
            gProgramStream = fromEditor(*editor);
        } else {
            gProgramStream = std::fopen(gCompileFileName, "rb");
            setPositionMacros(0, 0, 0);
        }
        if (!gProgramStream)
            reportError(1, 1, loadResourceString(kCannotOpenText), gCompileFileName);
    }

    // May run more than once in a pass: runPass or cleanUpFailedPass calls it, then the
    // destructor. Nulling the stream and clearing the path turn the later calls into no-ops.
    void close()
    {
        if (gProgramStream)
            std::fclose(gProgramStream);
        gProgramStream = nullptr;
        if (!tempPath_.empty())
            DeleteFileA(tempPath_.c_str());
        tempPath_.clear();
    }

private:
    FILE* fromEditor(SourceEditorView& editor)
    {
        char folder[MAX_PATH];
        char path[MAX_PATH];
        // With 0 as the unique number, GetTempFileNameA picks a free name and also creates the
        // file, so it exists before fopen runs.
        if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "vrx", 0, path))
            return nullptr;
        // Stored before fopen so that close() deletes the file even when it cannot be opened.
        tempPath_ = path;
        FILE* file = std::fopen(path, "w+bD");
        if (!file)
            return nullptr;
        for (uint16_t line = 0; line < editor.lineCount(); ++line) {
            std::fputs(editor.lockLine(line), file);
            editor.unlockLine(line);
            std::fputc('\n', file);
        }
        // Besides going back to the first line, this is the repositioning that C requires between
        // writing and reading an update stream.
        std::rewind(file);
        return file;
    }

    std::string tempPath_;
};

void setBit(uint8_t& byte, uint8_t bit, bool on)
{
    // With byte 0x05 and bit 0x04, off gives 0x01 and on leaves 0x05; the other bits are kept.
    byte = static_cast<uint8_t>(on ? byte | bit : byte & ~bit);
}

// Each switch is written for both states, so a flag missing from this pass also clears what an
// earlier pass had set.
void applyPassFlags(uint16_t flags)
{
    gTempCompileMode = flags & kPassWatch;
    setBit(gDefaultFunctionFlags[0], 0x04, flags & kPassIndexChecks);
    setBit(gDefaultFunctionFlags[0], kFunctionPointerCheckBit, flags & kPassPointerChecks);
    setBit(gDefaultFunctionFlags[0], kFunctionThirdOptionBit, flags & kPassReservedOption);
    setBit(gDefaultFunctionFlags[1], kFunctionSizeOptBit, flags & kPassOptimizeForSize);
    gShowSeriousWarnings = (flags & kPassSeriousWarnings) ? 1 : 0;
    gShowTrivialWarnings = (flags & kPassTrivialWarnings) ? 1 : 0;
}

// Each cache once, nulls dropped (the selection may name one cache twice).
std::vector<EmitCache*> distinct(std::initializer_list<EmitCache*> caches)
{
    std::vector<EmitCache*> result;
    for (EmitCache* cache : caches)
        if (cache && std::find(result.begin(), result.end(), cache) == result.end())
            result.push_back(cache);
    return result;
}

ADDR24 withoutZeroByte(ADDR24 address)
{
    address.zero = 0;
    return address;
}

ADDR24 rootCodePosition()
{
    return gCacheSelection.rootCode->current();
}

ADDR24 rootDataPosition()
{
    return gCacheSelection.rootVariables->current();
}

// Places a BIOS symbol the program finds at a fixed distance into the start-up
// data block behind the BIOS's root constants.
void placeBiosSymbol(const char* name, uint16_t offset)
{
    // A BIOS that does not declare the symbol is accepted: nothing is placed and the memory map
    // stays as it was.
    symbol* entry = lookupSymbol(name, 0, gGlobalSymbols);
    if (!entry)
        return;
    gMemoryMap.rootConstResume = gCacheSelection.rootConstants->current();
    gMemoryMap.bbVarStart = gCacheSelection.batteryBacked->current();
    entry->address = addr24Add(gMemoryMap.rootConstResume, offset);
    defineLabel(name, entry->address, kFixupGlobal);
    entry->bodySeen = 1;
}

void recordStack()
{
    // The program's own STACKORG counts, whatever source was read last.
    const Holding<uint16_t> programView(gInputState, kInputProgram);
    int16_t origin = 0;
    gCompileInfo.stackEnd = kStackEnd;
    // The macro value arrives signed: a STACKORG of 0xD000 reads as -12288, and the cast turns it
    // back into 0xD000.
    gCompileInfo.stackOrigin =
        numericMacroValue("STACKORG", origin) ? static_cast<uint16_t>(origin) : kDefaultStackOrigin;
}

// Step 20 of a pass that is not a watch compile.
void recordCompileResults()
{
    recordStack();
    EmitCache* const xmem = gCacheSelection.xmemCode;
    // Without a bound origin, xmemCodeStart keeps the value compilePass gave it before the text
    // was read.
    if (xmem && &xmem->origin() != &gNullOrigin)
        gCompileInfo.xmemCodeStart = xmem->origin().start;
    gCompileInfo.xmemCodeEnd = gOriginContainer.highestAddress(kXmemCodeOrigin);
    gCompileInfo.codeEnd = rootCodePosition();
    gCompileInfo.dataEnd = rootDataPosition();
    // The BIOS binds the root data cache to its origin only while it is read:
    // at the start of its pass the position is no address yet. Its root data
    // begins where that origin starts (the data grows down from there).
    EmitCache* const data = gCacheSelection.rootVariables;
    if (gBiosCompileFlag && data && &data->origin() != &gNullOrigin)
        gCompileInfo.dataStart = data->origin().start;
    gCompileInfo.linesCompiled = gSuppliedLineCount;
    gCompileInfo.codeStart = withoutZeroByte(gCompileInfo.codeStart);
    gCompileInfo.codeEnd = withoutZeroByte(gCompileInfo.codeEnd);
    gCompileInfo.endTicks = gIncludeTimeStamp ? GetTickCount() : kNoTicks;
    if (!gCompileWithBios) {
        // An undefined entry routine gives a null gProgramEntry here. The lookup precedes
        // reportUndefinedLabels in runPass, so the reference exists by the time labels are
        // reported.
        const LabelReference entry = referenceLabel(gBiosCompileFlag ? "biosmain" : "main", addr24InCodeOrigin(0),
                                                    kFixupGlobal, 0, 0, nullptr);
        gProgramEntry = entry.defined ? entry.address : gNullAddress;
        setEmitAddress(rootCodePosition());
    } else {
        placeBiosSymbol("prog_param", gParameterBlockOffset);
        placeBiosSymbol("vr_timestamp", gTimeStampOffset);
    }
}

// What a pass ended by an exception leaves: the buffered bytes dropped, the
// positions recorded, the label scopes ended without reports.
void cleanUpFailedPass(ProgramText& text, bool watch, bool closeLog)
{
    // Closed first, so the program stream and any temporary file are gone before the rest of the
    // clean-up.
    text.close();
    for (EmitCache* cache : distinct({gCacheSelection.rootCode, gCacheSelection.xmemCode, gCacheSelection.watchCode,
                                      gCacheSelection.rootVariables, gCacheSelection.rootConstants,
                                      gCacheSelection.batteryBacked}))
        cache->reset();
    // A watch pass leaves the program's compile information alone, here as on the normal path.
    if (!watch) {
        gCompileInfo.codeEnd = rootCodePosition();
        gCompileInfo.dataStart = rootDataPosition();
        gCompileInfo.xmemCodeEnd = gOriginContainer.highestAddress(kXmemCodeOrigin);
        gCompileInfo.linesCompiled = gSuppliedLineCount;
    }
    setErrorFile(nullptr, 0);
    // The same mode that runPass uses when real errors have been counted.
    reportUndefinedLabels(7);
    if (closeLog && (gCompileOutputFlags & kOutputToRomLog))
        closeRomLog(0);
}

// Steps 11 to 22: the text, the loop and what follows it.
void runPass(ProgramText& text, bool watch)
{
    text.open();
    compileTopLevel();

    if (!watch) {
        OriginCollision work(gOriginContainer);
        checkOriginOverlaps(work);
    }
    text.close();
    EmitCache* const xmem = gCacheSelection.xmemCode;
    // Pads the extended code to an even length: a position ending at offset 0x0235 gets one zero
    // byte and moves to 0x0236. The byte has to go in before finish() is called on the cache.
    if (!watch && xmem && (xmem->current().offset & 1))
        xmem->putByte(0x00);

    for (EmitCache* cache : distinct({gCacheSelection.rootCode, xmem, gCacheSelection.watchCode}))
        cache->finish();
    if (!watch)
        for (EmitCache* cache : distinct({gCacheSelection.rootVariables, gCacheSelection.batteryBacked}))
            cache->finish();
    // Root constants may share the root code cache, which the loop above has already finished;
    // only a separate cache is finished here.
    if (gCacheSelection.rootConstants != gCacheSelection.rootCode && gCacheSelection.rootConstants)
        gCacheSelection.rootConstants->finish();
    for (EmitCache* cache : {nodebugXmemCache, debugXmemCache})
        if (cache)
            cache->finish();

    // The caches are finished by now, so these positions are the pass's end positions.
    setEmitAddress(rootCodePosition());
    setCodeBounds(rootCodePosition().offset, rootDataPosition().offset);
    if (gBiosCompileFlag)
        gMemoryMap.biosRootCodeEnd = rootCodePosition().offset;
    setErrorFile(nullptr, 0);
    // Asks for the room before recordCompileResults takes the cache positions for the BIOS
    // symbols.
    if (gCompileWithBios)
        for (EmitCache* cache :
             distinct({xmem, gCacheSelection.rootCode, gCacheSelection.rootVariables, gCacheSelection.batteryBacked}))
            cache->ensureRoom(kBiosRoomBytes, 1);

    if (!watch)
        recordCompileResults();

    // The count includes warnings, so equality means there are no real errors: 3 entries with 3
    // warnings are clean, 4 entries with 3 warnings hold one error.
    const bool clean = gErrorState.count == static_cast<int16_t>(gErrorState.warnings);
    reportUndefinedLabels(clean ? 3 : 7);
    // The global symbols of a watch are taken back to the program's mark.
    if (!watch)
        recordSymbolRestoreMark();
}

}  // namespace

// Prepares the global state in a fixed order, then runs the text inside a try block. The given
// start addresses go to the caches of the current selection before selectEmitCacheSet is called.
uint16_t compilePass(ADDR24 rootCodeStart, ADDR24 rootDataStart, ADDR24 rootConstStart, ADDR24 bbDataStart,
                     ADDR24 watchCodeStart, ADDR24 watchDataStart, uint16_t passFlags)
{
    const JumpScope scope;
    gBlockStack.clear();
    if (gCompileWithBios)
        gDataWaitsUsed = 0;
    gFixupsEnabled = 1;
    gFrameLocalReferenceCount = 0;

    applyPassFlags(passFlags);
    const bool watch = (passFlags & kPassWatch) != 0;
    gXmemWindowBase = static_cast<uint32_t>(gMemoryMap.logx) * kXmemPageSize;
    if (watch)
        resetCompileState();

    // Receives the address of gBiosCompileFlag, which decides the cache set, the unbinding and the
    // entry name further on, so it must run before them.
    if (gCompileWithBios)
        beginBiosCompile(&gBiosCompileFlag);

    gWatchCodeStart = watchCodeStart;
    gWatchDataStart = watchDataStart;
    gCacheSelection.rootCode->setAddress(rootCodeStart);
    gCacheSelection.rootVariables->setAddress(rootDataStart);
    gCacheSelection.batteryBacked->setAddress(bbDataStart);
    // Without separate instruction and data space, rootConstStart is not used.
    if (gSeparateInstData)
        gCacheSelection.rootConstants->setAddress(rootConstStart);

    if (!watch) {
        const MemoryMap& map = gMemoryMap;
        // Only the low 16 bits are kept. With 4096-byte pages, roms 0 and romx 6 give 0x6000.
        gCompileInfo.rootOriginBase = static_cast<uint16_t>((map.roms + map.romx) * kXmemPageSize);
        // For example, rams 0x80, logx 0x0E and logr 0x06 give page 0x88, so the base is 0x88000.
        gCompileInfo.xdataBase = (static_cast<uint32_t>(map.rams) + map.logx - map.logr) * kXmemPageSize;
        initXdataArea(static_cast<uint32_t>(map.rame) * kXmemPageSize);
    }

    selectEmitCacheSet(gBiosCompileFlag ? 0 : 1);
    // The BIOS text binds the caches to its own origins while it is read, so none may stay bound
    // from before. The dataStart taken below is therefore provisional, and recordCompileResults
    // replaces it once the root data cache has an origin.
    if (gBiosCompileFlag)
        for (EmitCache* cache :
             distinct({gCacheSelection.rootCode, gCacheSelection.xmemCode, gCacheSelection.watchCode,
                       gCacheSelection.wvarVariables, gCacheSelection.rootVariables, gCacheSelection.batteryBacked,
                       gCacheSelection.constants, gCacheSelection.rootConstants}))
            cache->unbind();

    if (!watch) {
        if (gBiosCompileFlag)
            gCompileInfo.dataStart = rootDataPosition();
        // Start and end begin equal, so the range is empty until the end of the pass moves
        // codeEnd.
        gCompileInfo.codeStart = gCompileInfo.codeEnd = addr24InCodeOrigin(0);
        gCompileInfo.xmemCodeStart = gCompileInfo.xmemCodeEnd = gOriginContainer.highestAddress(kXmemCodeOrigin);
        // No text is open yet at this point, so returning needs no clean-up beyond the jump
        // scope's destructor.
        if ((gCompileOutputFlags & kOutputToRomLog) && openRomLog(gCompileFileName, 0) != 0)
            return 0;
        resetDeclarationDefaults();
    }

    gRootStubDirectory.clear();
    gXmemStubDirectory.clear();
    setEmitAddress(rootCodePosition());

    // A watch expression must not disturb the line count of the program compiled before it.
    if (!watch)
        gSuppliedLineCount = 0;
    // Declared outside the try block so that the handlers can close it before they reset the
    // caches.
    ProgramText text;
    try {
        runPass(text, watch);
    } catch (const xCCErrOvflo&) {
        cleanUpFailedPass(text, watch, true);
        if (watch)
            undoLoggedSymbols();
        return 0;
    } catch (...) {
        // The log is closed only for a pass that is not a watch, the kind that opens it above.
        cleanUpFailedPass(text, watch, !watch);
        throw;
    }
    // The added 1 keeps success apart from the 0 of failure: no references give 1, three give 4.
    return static_cast<uint16_t>(1 + gFrameLocalReferenceCount);
}
