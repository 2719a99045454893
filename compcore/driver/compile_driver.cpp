// The compile-and-load driver.
#include "compcore/driver/compile_driver.h"

#include "compcore/asm/line_assembler.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/holding.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/output_files.h"
#include "compcore/base/output_names.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/origins.h"
#include "compcore/codegen/startup_code.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/compile_pass.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/driver/image_download.h"
#include "compcore/driver/map_file.h"
#include "compcore/image/image_files.h"
#include "compcore/image/image_log.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/directives.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/line_supplier.h"
#include "compcore/tables/breakpoints.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/function_map.h"
#include "compcore/tables/limits_file.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <string>
#include <vector>

FILE* gBrkFile = nullptr;
uint8_t gStageFlashWrites = 1;
int gBiosTargetCpu = kMakerCpu;

namespace {

constexpr unsigned kCompilingText = 134;
constexpr unsigned kImageFilesFailedText = 617;
constexpr unsigned kBiosStagedText = 731;
constexpr unsigned kRefusedSourceText = 2160;
constexpr unsigned kNotReplacedText = 2177;
constexpr unsigned kBrkReadOnlyText = 5146;
constexpr unsigned kBrkFolderText = 5147;
constexpr char kRaiseSite[] = "compcore\\cc_fioz8";
constexpr int32_t kReadOnlyRaiseLine = 361;
constexpr int32_t kFolderRaiseLine = 366;

constexpr uint8_t kDownloadOutputFlags = 0x31;
constexpr uint16_t kFailedStackOrigin = 0xD000;
constexpr uint16_t kStackEnd = 0xDFFF;
constexpr int kStatusFailed = 2;

// The memory limits that directives of one compile may change, put back on
// every exit so that the next compile starts from the same values.
class SavedLimits {
public:
    SavedLimits() : rams_(gMemoryMap.rams), rame_(gMemoryMap.rame), ramg_(gMemoryMap.ramg), rome_(gMemoryMap.rome) {}
    ~SavedLimits()
    {
        gMemoryMap.rams = rams_;
        gMemoryMap.rame = rame_;
        gMemoryMap.ramg = ramg_;
        gMemoryMap.rome = rome_;
    }
    SavedLimits(const SavedLimits&) = delete;
    SavedLimits& operator=(const SavedLimits&) = delete;

private:
    uint16_t rams_, rame_, ramg_, rome_;
};

// The drive and folder of a path, with the trailing backslash.
std::string folderOf(const char* path)
{
    char full[MAX_PATH];
    char* name = nullptr;
    if (!GetFullPathNameA(path, sizeof full, full, &name) || !name)
        return path;
    *name = 0;
    return full;
}

FILE* openBreakpointFile(const char* sourcePath)
{
    const std::string path = outputPath(sourcePath, CompileOutput::Breakpoints);
    FILE* file = openOutput(path, "w");
    if (file)
        return file;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        throw xFileOpen(kBrkReadOnlyText, path.c_str(), kRaiseSite, kReadOnlyRaiseLine);
    throw xFileOpen(kBrkFolderText, folderOf(sourcePath).c_str(), kRaiseSite, kFolderRaiseLine);
}

void closeBreakpointFile()
{
    if (!gBrkFile)
        return;
    dumpBreakpointTable(gBrkFile);
    closeOutput(gBrkFile);
    gBrkFile = nullptr;
}

// The root code top from the last root code address setCodeBounds stored,
// rounded up to a multiple of 256.
void roundCodeTop()
{
    const uint16_t top = static_cast<uint16_t>((gMemoryMap.codeBoundLow + 0xFF) & 0xFF00);
    gMemoryMap.codeTop = top;
    gMemoryMap.codeTopLast = static_cast<uint16_t>(top - 1);
}

void recordWatchArea()
{
    const EmitCache* const watch = gCacheSelection.watchCode;
    if (!watch || &watch->origin() == &gNullOrigin)
        return;
    const OriginDirective& origin = watch->origin();
    const uint16_t start = origin.start.offset;
    const bool upward = !origin.cache || origin.cache->direction() > 0;
    const uint16_t farEnd = static_cast<uint16_t>(upward ? start + origin.size - 1 : start - origin.size + 1);
    gCompileInfo.watchCodeStart = start;
    gCompileInfo.watchCodeEnd = static_cast<uint16_t>(farEnd - 1);
}

void setStackFields(uint16_t origin, uint16_t end)
{
    gCompileInfo.stackOrigin = gMemoryMap.stackOrigin = origin;
    gCompileInfo.stackEnd = gMemoryMap.stackEnd = end;
}

void recordStack()
{
    // The program's own STACKORG counts, whatever source was read last.
    const Holding<uint16_t> programView(gInputState, kInputProgram);
    int16_t origin = 0;
    setStackFields(numericMacroValue("STACKORG", origin) ? static_cast<uint16_t>(origin) : kFailedStackOrigin,
                   kStackEnd);
}

void recordRanges()
{
    gCompileInfo.xmemCodeStart = gOriginContainer.lowestAddress(kXmemCodeOrigin);
    gCompileInfo.xmemCodeEnd = gOriginContainer.highestAddress(kXmemCodeOrigin);
    gCompileInfo.highestCode = highestCodeAddress();
    gCompileInfo.constStart = gOriginContainer.lowestAddress(kRootConstantsOrigin);
    gCompileInfo.constEnd = gOriginContainer.highestAddress(kRootConstantsOrigin);
}

// What follows the pass on every path: the source input ended, the map file
// written and the code address and memory-map words recorded.
void afterPass()
{
    endSourceInput();
    writeMapFile();
    setEmitAddress(gCacheSelection.rootCode->current());
    roundCodeTop();
    recordWatchArea();
}

// The pass's four start addresses.
struct PassStarts {
    ADDR24 rootCode, rootData, rootConst, bbData;
};

PassStarts passStarts()
{
    if (gCompileWithBios)
        return {gNullAddress, gNullAddress, gNullAddress, gNullAddress};
    return {addr24InCodeOrigin(gMemoryMap.rootCodeStart), addr24InCodeOrigin(gMemoryMap.dataEnd),
            gMemoryMap.rootConstResume, gMemoryMap.bbVarStart};
}

// Steps after a pass without errors: the image files, the transfer, the split.
int produceImage(const char* sourcePath)
{
    closeRomLog(0);
    uint32_t firstBlock = 0;
    if (buildImageFiles(sourcePath, gLimitCchexf, gLimitCcsvrm, outputExtension(CompileOutput::ImageLog),
                        outputExtension(CompileOutput::DownloadHex), outputExtension(CompileOutput::DownloadImage),
                        nullptr, &firstBlock) != 0) {
        showMessage(1, loadResourceString(kImageFilesFailedText),
                    outputPath(sourcePath, CompileOutput::ImageLog).c_str());
        return kStatusFailed;
    }
    bool wroteBin = false;
    if (gBiosCompileFlag && gStageFlashWrites) {
        if (!gCompileWithBios)
            showMessage(1, "%s", loadResourceString(kBiosStagedText));
    } else {
        wroteBin = transferImage(sourcePath, firstBlock);
    }
    // Only a ".bin" this compile wrote is split; an older one is left alone.
    if (!gStageFlashWrites && wroteBin)
        splitBinImage(sourcePath);
    return 0;
}

// Closes the image log however the compile ends. Every normal end closes it
// itself; an error report that reaches the error limit after the pass (the
// blocks left open, the start-up code's checks) ends the compile by an
// exception, and the log's file would stay open and locked.
class RomLogCloser {
public:
    RomLogCloser() = default;
    ~RomLogCloser() { closeRomLog(0); }
    RomLogCloser(const RomLogCloser&) = delete;
    RomLogCloser& operator=(const RomLogCloser&) = delete;
};

}  // namespace

uint16_t buildPassFlags()
{
    const int16_t* const options = gCompilerOptions;
    uint16_t flags = static_cast<uint16_t>(options[kOptionIndexChecks] * 2 + options[kOptionPointerChecks] * 4 +
                                           options[kOptionReserved] * 8 + options[kOptionOptimizeForSize] * 16);
    if (options[kOptionWarningLevel] >= 1)
        flags |= kPassSeriousWarnings;
    if (options[kOptionWarningLevel] >= 2)
        flags |= kPassTrivialWarnings;
    return flags;
}

namespace {

// One compile's steps, between the set-up and the output files' renames.
int compileAndLoadFiles(const char* sourcePath)
{
    gMapCurrentFunction.clear();
    purgeUnusedQnStrings();
    const SavedLimits limits;

    // A BIOS compile starts on the maker's CPU ("#pragma Zilog180" switches
    // later); a program compile on the CPU its BIOS chose, since the start-up
    // area is measured below, before the program's text is read.
    selectTargetCpu(gCompileWithBios ? kMakerCpu : gBiosTargetCpu);
    resetErrorList();
    if (hasOutputExtension(sourcePath)) {
        reportError(1, 1, loadResourceString(kRefusedSourceText), sourcePath);
        return getErrorStatus() | kStatusFailed;
    }
    if (prepareCompile(false) != 0)
        return getErrorStatus() | kStatusFailed;

    initMemoryMap(static_cast<uint16_t>(gCompileLayout[0]));
    layoutMemoryMap(static_cast<uint16_t>(gCompileLayout[1]));
    gCompileOutputFlags = kDownloadOutputFlags;
    showMessage(0, "%s", loadResourceString(kCompilingText));

    gWatchCompileMode = 0;
    resetSourceInput(1, 1);
    resetPreprocessorInput();
    clearBreakpointTable();
    clearFunctionRecords();
    if (gCompileWithBios)
        gOriginContainer.clear();

    const uint16_t passFlags = buildPassFlags();
    const uint32_t startTicks = gIncludeTimeStamp ? GetTickCount() : kNoTicks;
    gCompileInfo.startTicks = gCompileInfo.endTicks = startTicks;
    const PassStarts starts = passStarts();
    gTempCompileMode = 0;
    gBiosCompileFlag = 0;
    gProgramCompileFlag = 0;

    const RomLogCloser logCloser;
    gBrkFile = openBreakpointFile(sourcePath);
    uint16_t passResult = 0;
    try {
        passResult = compilePass(starts.rootCode, starts.rootData, starts.rootConst, starts.bbData, gNullAddress,
                                 gNullAddress, passFlags);
    } catch (...) {
        closeBreakpointFile();
        afterPass();
        setStackFields(kFailedStackOrigin, kStackEnd);
        throw;
    }
    allowMessages();
    closeBreakpointFile();
    afterPass();
    recordStack();
    recordRanges();
    if (gCompileWithBios)
        gBiosTargetCpu = gTargetCpuFlag == 1 ? kMakerCpu : kZ180Cpu;

    bool failed = passResult == 0;
    if (!failed && !gCompileWithBios && buildStartupCode(0, 0, nullptr) == 0)
        failed = true;
    int status = getErrorStatus();
    if (failed || (status & kStatusFailed)) {
        closeRomLog(0);
        return status | kStatusFailed;
    }
    return status | produceImage(sourcePath);
}

}  // namespace

int compileAndLoad(const char* sourcePath)
{
    // The compile reads back the log, the image and the ".bin" it wrote
    // itself; they take their names only when it has done with them, so that
    // a compile of another window sharing the folder never mixes in its own.
    OutputBatch outputs;
    int status = 0;
    announceWrittenFiles(false);
    try {
        const LibraryStreamsHeld libraries;
        status = compileAndLoadFiles(sourcePath);
    } catch (...) {
        // A compile that ends in error leaves no image of its own: the one
        // of the last good compile stays whole, or there is none.
        outputs.drop(isImageOutput);
        throw;
    }
    if (status & kStatusFailed)
        outputs.drop(isImageOutput);
    const std::vector<std::string> kept = outputs.commit();
    announceWrittenFiles(kept.empty());
    for (const std::string& path : kept)
        reportError(1, 1, loadResourceString(kNotReplacedText), path.c_str());
    return kept.empty() ? status : status | getErrorStatus() | kStatusFailed;
}
