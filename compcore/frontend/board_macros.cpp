// The board macros of a compile and the flash description reader.
#include "compcore/frontend/board_macros.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/macro_table.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/option_records.h"
#include "compcore/project/profile_io.h"
#include "compcore/project/target_options_store.h"
#include "compcore/project/vr_project.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "platform/services/status_text.h"

#include <windows.h>

#include <cstdio>
#include <string>

// Board facts flow one way here: a BIOS compile first fills these globals, from the targetless
// description or from the attached target, and then turns them into predefined macros.
// prepareBoardMacros is the entry and runs that work through prepareBiosBoard. A later program
// compile reuses the flash id and the staged-writes flag left behind, to look up the flash
// description and send its parameters again. The order matters, because the baud rate, the macros
// and the CPU status text are all worked out from values the board read has just stored.
uint16_t gBoardId = 0;
int8_t gBoardRamUnits = 0;
uint16_t gBoardFlashId = 0;
uint8_t gBoardClockUnits = 0;
IdBlock gBoardIdBlock = {};

namespace {

constexpr unsigned kEmptyFlashSectionText = 577;
constexpr unsigned kNoFlashTableText = 2143;
constexpr int kSectionBufferSize = 256;

// Boards whose BIOS link runs at 38400 at most.
constexpr uint16_t kSlowLinkBoards[] = {0x1200, 0x1201};
constexpr int32_t kSlowLinkRates[] = {2400, 4800, 9600, 19200, 38400};
constexpr int32_t kLinkRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int32_t kSlowLinkMaximum = 38400;
constexpr uint8_t kSlowClockUnits = 12;
constexpr int32_t kSlowClockRate = 57600;

// The CPU in the status bar by the CPU word.
struct CpuStatus {
    bool (*matches)(uint16_t cpu);
    const char* text;
};
// The first match wins, so the entry that accepts every word must stay last.
const CpuStatus kCpuStatus[] = {
    {[](uint16_t cpu) { return cpu < 4; }, "CPU: PX-1"},
    {[](uint16_t cpu) { return cpu == 0x100; }, "CPU: PX-2"},
    {[](uint16_t cpu) { return cpu == kZ180CpuWord; }, "CPU: Z180"},
    {[](uint16_t) { return true; }, "Unknown CPU type"},
};

// The format must consume exactly one long; the ID block macros pass "%ldL" so that their value is
// a long constant in the compiled source.
void defineNumber(const char* name, long value, const char* format = "%ld")
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    defineMacro(name, text);
}

// The two parts are joined without a separator, so one of them has to bring its own.
std::string flashTablePath()
{
    return std::string(gExeDir) + gFlashTable;
}

template <size_t N>
bool contains(const int32_t (&rates)[N], int32_t rate)
{
    for (int32_t known : rates)
        if (known == rate)
            return true;
    return false;
}

bool isSlowLinkBoard(uint16_t id)
{
    for (uint16_t board : kSlowLinkBoards)
        if (board == id)
            return true;
    return false;
}

void defineBiosBaud()
{
    LoaderBaudRates rates = getLoaderBaudRates();
    const int32_t rate = rates.bios;
    if (isSlowLinkBoard(gBoardId)) {
        // A rate above the maximum is also lowered in the stored loader rates, so the link and the
        // macro agree: 115200 becomes 38400 in both. A lower rate missing from the table leaves
        // the macro undefined, where other boards get 0.
        if (rate > kSlowLinkMaximum) {
            defineNumber("_BIOSBAUD_", kSlowLinkMaximum);
            setLoaderBaudRates(rates.coldLoader, rates.pilotBios, kSlowLinkMaximum);
        } else if (contains(kSlowLinkRates, rate)) {
            defineNumber("_BIOSBAUD_", rate);
        }
        return;
    }
    // Twelve units are 7372800 Hz. Below that, 115200 is defined as 57600, while 38400 falls
    // through to the table; the stored loader rates stay as they are.
    if (gBoardClockUnits < kSlowClockUnits && rate >= kSlowClockRate)
        defineNumber("_BIOSBAUD_", kSlowClockRate);
    else
        defineNumber("_BIOSBAUD_", contains(kLinkRates, rate) ? rate : 0);
}

// The flash description as the loader takes it: sector size first.
void sendFlashParameters(uint16_t flashSize, uint16_t sectorSize, int16_t sectorCount, uint16_t writeMode)
{
    // All four parameters are integers, so a swapped pair would still compile.
    tcSendFlashParameters(sectorSize, static_cast<uint16_t>(sectorCount), flashSize, writeMode);
}

// The divisions drop remainders: 128 KB of RAM gives 4 units, 512 KB of flash gives 128 units of 4
// KB, and 22118400 Hz gives 36 clock units.
void readTargetlessBoard(uint16_t& flashSize)
{
    const TargetlessBoard& board = gTargetlessBoard;
    gBoardId = static_cast<uint16_t>(board.boardId);
    gBoardRamUnits = static_cast<int8_t>(board.ramKBytes / 32);
    flashSize = static_cast<uint16_t>(board.flashKBytes / 4);
    gBoardClockUnits = static_cast<uint8_t>(board.crystalHz / kClockUnitHz);
    gBoardCpuId = static_cast<uint16_t>(board.cpuValue);
}

void readAttachedBoard(uint16_t& flashSize)
{
    int16_t productId = 0;
    uint8_t ramUnits = 0;
    tcReadBoardInfo(gBoardIdBlock, productId, ramUnits, gBoardFlashId, gBoardCpuId, gBoardClockUnits);
    gBoardId = static_cast<uint16_t>(productId);
    gBoardRamUnits = static_cast<int8_t>(ramUnits);
    int32_t size = 0;
    int32_t pointer = 0;
    // The flash size counts 4096-byte units, so 128 units and a size of 16384 put the pointer at
    // 524288 - 16384 = 507904. When the check fails, both macros are still defined, as 0L.
    if (tcCheckIdBlock(gBoardIdBlock)) {
        size = gBoardIdBlock.idBlockSize + gBoardIdBlock.userBlockLoc;
        pointer = static_cast<int32_t>(gBoardIdBlock.flashSize) * 4096 - size;
    }
    defineNumber("_ID_BLOCK_SIZE_", size, "%ldL");
    defineNumber("_ID_BLOCK_PTR_", pointer, "%ldL");
    gStageFlashWrites = 0;
    uint16_t sectorSize = 0, writeMode = 0;
    int16_t sectorCount = 0;
    readFlashDescription(gBoardFlashId, flashSize, sectorSize, sectorCount, writeMode);
    sendFlashParameters(flashSize, sectorSize, sectorCount, writeMode);
    defineNumber("_SECTOR_SIZE_", sectorSize);
    if (gDiscoverBoard)
        showCompileBusyBox();
}

void prepareBiosBoard()
{
    if (gCurrentProject)
        gCurrentProject->pushDefines();
    uint16_t flashSize = 0;
    // Board discovery asks the target even when the compile goes to a file.
    if (gCompileToFile && !gDiscoverBoard)
        readTargetlessBoard(flashSize);
    else
        readAttachedBoard(flashSize);
    // This has to follow the board read, since readFlashDescription sets the flag from the write
    // mode.
    if (gCompileInRam == 1)
        gStageFlashWrites = 0;
    defineBiosBaud();

    defineMacro(gCompileInRam == 1 ? "_RAM_" : gCompileInRam == 2 ? "_FAST_RAM_" : "_FLASH_", "1");
    defineNumber("_CRYSTAL_SPEED_", static_cast<long>(gBoardClockUnits) * static_cast<long>(kClockUnitHz));
    defineNumber("_FREQ_DIV_19200_", gBoardClockUnits);
    // Units of 32 KB become units of 4 KB, the same unit as the flash size: 4 units give 32.
    defineNumber("_RAM_SIZE_", gBoardRamUnits * 8);
    defineNumber("_FLASH_SIZE_", flashSize);
    defineNumber("_BOARD_TYPE_", gBoardId);
    defineNumber("_CPU_ID_", gBoardCpuId);
    defineNumber("__SEPARATE_INST_DATA__", static_cast<int8_t>(gSeparateInstData));
}

}  // namespace

void readFlashDescription(uint16_t flashId, uint16_t& flashSize, uint16_t& sectorSize, int16_t& sectorCount,
                          uint16_t& writeMode)
{
    const std::string path = flashTablePath();
    FILE* file = std::fopen(path.c_str(), "r");
    // The open only proves that the file exists; the values are read by path below. The fatal
    // report must not return, as fclose needs an open file.
    if (!file)
        reportFatalAtCursor(loadResourceString(kNoFlashTableText), path.c_str());
    std::fclose(file);

    char section[8];
    // Section names are four lowercase hex digits with leading zeros: id 0x1F reads section
    // "001f".
    std::snprintf(section, sizeof section, "%04x", flashId);
    char keys[kSectionBufferSize] = {};
    // Only emptiness is tested, so a section longer than the buffer does no harm: a truncated read
    // still returns a nonzero count.
    if (GetPrivateProfileSectionA(section, keys, sizeof keys, path.c_str()) == 0)
        reportTrivialWarning("%s", loadResourceString(kEmptyFlashSectionText));
    sectorSize = static_cast<uint16_t>(readProfileInt(section, "sector size", 128, path.c_str()));
    sectorCount = static_cast<int16_t>(readProfileInt(section, "num sectors", 1, path.c_str()));
    flashSize = static_cast<uint16_t>(readProfileInt(section, "flash size", 16, path.c_str()));
    writeMode = static_cast<uint16_t>(readProfileInt(section, "write mode", 2, path.c_str()));
    gStageFlashWrites = (writeMode == 1 || writeMode > 16) ? 1 : 0;
}

uint8_t getRestrictWatchOption()
{
    return gDebugOptions.restrictWatch;
}

void prepareBoardMacros()
{
    if (gBiosCompileFlag) {
        prepareBiosBoard();
    } else if (gTempCompileMode == 0 && !gCompileToFile && gCompileInRam != 1 && gStageFlashWrites) {
        // The flash id comes from the last BIOS compile that read an attached board. Reading the
        // description also sets gStageFlashWrites afresh.
        uint16_t flashSize = 0, sectorSize = 0, writeMode = 0;
        int16_t sectorCount = 0;
        readFlashDescription(gBoardFlashId, flashSize, sectorSize, sectorCount, writeMode);
        sendFlashParameters(flashSize, sectorSize, sectorCount, writeMode);
    }
    // Runs after the branches above because a BIOS compile may just have changed gBoardCpuId.
    for (const CpuStatus& status : kCpuStatus)
        if (status.matches(gBoardCpuId)) {
            showStatusText(status.text);
            break;
        }
    defineMacro("_RESTRICT_WATCHCODE_", getRestrictWatchOption() ? "1" : "0");
}
