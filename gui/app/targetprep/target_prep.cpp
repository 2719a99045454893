// Target preparation and the BIOS load.
#include "gui/app/targetprep/target_prep.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/driver/download_reconnect.h"
#include "compcore/driver/image_download.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/encrypted_reader.h"
#include "compcore/input/lib_master.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/link/trace_log.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/pass_phrase.h"
#include "compcore/project/target_options_store.h"
#include "gui/app/shell/check_marks.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/textstore/wait_cursor.h"
#include "gui/textwin/vrxedit.h"
#include "platform/services/busy_lines.h"
#include "platform/services/millisecond_clock.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int32_t gBiosFileTime = 0;
uint16_t gDebugTag = 0;
uint16_t gBiosPort = 0;
uint8_t gAnnounceTargetReady = 0;

namespace {

constexpr const char* kShellSourceFile = "gui\\vrxmainw";
constexpr int32_t kBiosMissingLine = 1184;
constexpr uint32_t kCannotOpenText = 5023;
constexpr uint32_t kColdLoaderFailedText = 4000;
constexpr uint32_t kTargetReadyText = 4002;
constexpr uint32_t kSendingColdLoaderText = 4003;
constexpr int32_t kTargetReadyPauseMs = 1500;
constexpr int kRawMode = 0;
constexpr int kFramedMode = 1;
constexpr int kPathSize = 260;
constexpr char kBiosFolder[] = "bios\\";
// The BIOS installed beside the program for a Z180 board, which a project
// without a BIOS file of its own compiles in place of "DefaultBIOS".
constexpr char kZ180Bios[] = "Z180BIOS.C";
// The BIOS is laid out for its load from the staging half of memory.
constexpr uint32_t kBiosLayout[4] = {0, 0, 0x80000, 0x80000};

bool fileExists(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// `first` and `second` joined into the buffer; false when they do not fit.
bool joinPath(char (&buffer)[kPathSize], const char* first, const char* second)
{
    const int written = std::snprintf(buffer, sizeof buffer, "%s%s", first, second);
    return written >= 0 && written < kPathSize;
}

// A loader file: the setting's name where it exists (from the current
// folder), else that name in the program's folder.
std::string loaderFile(const char* setting)
{
    if (fileExists(setting))
        return setting;
    return std::string(gExeDir) + setting;
}

bool targetlessCompile()
{
    return gCompileToFile && !gDiscoverBoard;
}

void reopenBusyBox()
{
    if (gBusyBoxOpen)
        closeBusyBox();
    openBusyBox(1, "", "");
}

void closeBusyBoxIfOpen()
{
    if (gBusyBoxOpen)
        closeBusyBox();
}

void setLinkBaud(int32_t baud)
{
    TCOptionsType options;
    getTargetOptions(options);
    options.biosBaud = baud;
    setTargetOptions(options);
}

void reopenAt(int32_t baud)
{
    setLinkBaud(baud);
    reopenTargetLink();
}

// Whether the PC side opens at the rate (the board is not asked).
bool linkOpensAt(int32_t rate)
{
    setLinkBaud(rate);
    TCOptionsType options;
    try {
        tcOpenConnection(gLinkOwner, getTargetOptions(options), kFramedMode, passPhraseDigest);
    } catch (const xUserCancel&) {
        throw;
    } catch (const xErr&) {
        return false;
    }
    return true;
}

// The fastest rate from the maximum down (halving) that both sides take;
// the link is left at it, or at the pilot baud when none above it was
// taken (the rate known to work).
void negotiateBaud(int32_t maximum, int32_t pilot)
{
    addBusyLine("Negotiating baud rate with target");
    uint32_t rate = static_cast<uint32_t>(maximum);
    bool accepted = false;
    while (!accepted && static_cast<int32_t>(rate) > pilot) {
        accepted = true;
        if (!linkOpensAt(static_cast<int32_t>(rate))) {
            rate >>= 1;
            accepted = false;
            continue;
        }
        reopenAt(pilot);
        if (!tcSetBaudRate(rate)) {
            rate >>= 1;
            accepted = false;
        }
    }
    reopenAt(accepted ? static_cast<int32_t>(rate) : pilot);
}

void writeDebugTag()
{
    TCOptionsType options;
    getTargetOptions(options);
    gDebugTag = static_cast<uint16_t>(std::rand());
    tcSetDebugTag(gDebugTag, static_cast<uint32_t>(options.debugTagRamOffset) + kStagedTagOffset);
}

bool biosSourceModified()
{
    cEditFrame* frame = findBiosEditor();
    return frame && frame->editor() && frame->editor()->isModified();
}

// The "bios" variant of a project's own BIOS file, formed apart from the
// project value, which takes it only when the file is there.
std::string projectBiosSource()
{
    SetCurrentDirectoryA(gExeDir);
    if (fileExists(gBiosFileName))
        return gBiosFileName;
    char candidate[kPathSize];
    if (!joinPath(candidate, kBiosFolder, gBiosFileName) || !fileExists(candidate))
        throw xFileOpen(kCannotOpenText, candidate, kShellSourceFile, kBiosMissingLine);
    lstrcpynA(gBiosFileName, candidate, kSettingPathSize);
    return candidate;
}

bool projectUsesOwnBios()
{
    return getUseBiosFileOption() && gBiosFileName[0] != '\0';
}

// The installed BIOS for a board of the CPU word, when the project names none.
const char* installedBiosFor(uint16_t cpuWord)
{
    return cpuWord == kZ180CpuWord ? kZ180Bios : gDefaultBios;
}

// The CPU word of the board the BIOS is compiled for: the chosen board's in
// a targetless compile, else the board's own answer.
uint16_t boardCpuWord()
{
    if (targetlessCompile())
        return static_cast<uint16_t>(gTargetlessBoard.cpuValue);
    IdBlock block{};
    int16_t product = 0;
    uint8_t ramUnits = 0, clockUnits = 0;
    uint16_t header = 0, cpuWord = 0;
    tcReadBoardInfo(block, product, ramUnits, header, cpuWord, clockUnits);
    return cpuWord;
}

} // namespace

bool boardIsZ180()
{
    return tcIsConnected() && gBoardCpuId == kZ180CpuWord;
}

bool setBiosSourceForCompile()
{
    std::string path;
    if (projectUsesOwnBios()) {
        path = projectBiosSource();
    } else {
        char joined[kPathSize];
        const std::string folder = std::string(gExeDir) + kBiosFolder;
        // The BIOS last compiled was chosen by the board's CPU, kept since.
        joinPath(joined, folder.c_str(), installedBiosFor(gBoardCpuId));
        path = joined;
    }
    if (gMainWindow)
        gMainWindow->setBiosSourcePath(path.c_str());
    uint32_t time = 0;
    if (path.empty() || !fileModificationTime(path.c_str(), time))
        return false;
    const bool changed = static_cast<int32_t>(time) != gBiosFileTime;
    gBiosFileTime = static_cast<int32_t>(time);
    return changed;
}

bool biosMayStay(bool sourceTimeChanged)
{
    gProgramRunKind = gIncludeRst28 ? 0 : 1;
    gAnnounceTargetReady = 0;
    uint16_t tag = static_cast<uint16_t>(gDebugTag - 1);
    if (gModuleMaster)
        gModuleMaster->releaseUsedModules();
    if (isBiosStale() || sourceTimeChanged || librariesChanged() || biosSettingsChanged())
        return false;
    TCOptionsType options;
    getTargetOptions(options);
    if (options.comPort != gBiosPort)
        return false;
    if (!options.useTcp) {
        uint8_t bytes[2] = {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8)};
        const uint32_t offset = static_cast<uint32_t>(options.debugTagRamOffset);
        tcGetDebugTag(bytes, gBiosStarted ? offset : offset + kStagedTagOffset);
        tag = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
    if (biosSourceModified())
        return false;
    return tag == gDebugTag;
}

int prepareTarget()
{
    gTargetStage = 1;
    openTargetLink();
    const int16_t loaded = gMainWindow ? gMainWindow->compileBios() : 0;
    if (loaded && gAnnounceTargetReady && !gNoDelayMessage) {
        if (!gBusyBoxOpen)
            openBusyBox(0, "", "");
        showMessage(0, "%s", loadResourceString(kTargetReadyText));
        delayWithMessages(kTargetReadyPauseMs);
        closeBusyBox();
    }
    gCompileWithBios = 0;
    return getErrorStatus();
}

void openTargetLink()
{
    gTargetStage = 1;
    tcCloseConnection();
    reopenBusyBox();
    TCOptionsType options;
    getTargetOptions(options);
    if (options.useTcp)
        tcSetRetries(0);
    if (gMainWindow) {
        if (cFrame* message = gMainWindow->debugFrame(kMessageWindow); message && message->GetHandle())
            message->Show(SW_HIDE);
    }
    recordBiosSettings();
    gRst28OfLoadedBios = gIncludeRst28;
    setBiosLoaded(0);
    if (gMainWindow && gMainWindow->debugMode() != 0)
        gMainWindow->setDebugMode(0);
    if (cEditFrame* first = gEditFrames.head; first && first->GetHandle())
        ::SetWindowPos(first->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (targetlessCompile())
        return;
    options.biosBaud = getLoaderBaudRates().pilotBios;
    setTargetOptions(options);
    reopenBusyBox();
    addBusyLine("Opening connection");
    tcOpenConnection(gMainWindow ? gMainWindow->GetHandle() : nullptr, options, kRawMode, passPhraseDigest);
    tcRegisterMessages();
    tcInstallTraceHooks();
}

bool loadColdLoader()
{
    if (targetlessCompile())
        return true;
    reopenBusyBox();
    showMessage(0, "%s", loadResourceString(kSendingColdLoaderText));
    const std::string file = loaderFile(gColdLoaderFileName);
    pollBusyBox();
    bool sent = false;
    try {
        sent = tcSendColdLoader(file.c_str(), getLoaderBaudRates().coldLoader);
    } catch (const xUserCancel&) {
        throw;
    } catch (const xTCErr&) {
        // Reported by the caller as the cold loader's failure.
        sent = false;
    }
    pollBusyBox();
    closeBusyBox();
    return sent;
}

void loadPilotBios()
{
    gTargetStage = 2;
    if (!targetlessCompile()) {
        const std::string file = loaderFile(gPilotBiosFileName);
        const LoaderBaudRates rates = getLoaderBaudRates();
        reopenBusyBox();
        addBusyLine("Sending Pilot Bios");
        pollBusyBox();
        tcSendPilotBios(file.c_str(), rates.pilotBios);
        pollBusyBox();
        reopenTargetLink();
        setLinkBaud(rates.pilotBios);
        TCOptionsType options;
        getTargetOptions(options);
        if (options.disableBaudNegotiation) {
            if (tcSetBaudRate(static_cast<uint32_t>(rates.bios)))
                reopenAt(rates.bios);
        } else {
            negotiateBaud(options.maxNegotiatedBaud, rates.pilotBios);
        }
        if (gCompileWithBios && !options.useTcp)
            writeDebugTag();
    }
    gBiosStarted = 0;
    setBiosLoaded(0);
}

void connectAndLoadLoaders()
{
    openTargetLink();
    loadColdLoader();
    loadPilotBios();
}

int16_t cMainWindow::compileBios()
{
    gCompileWithBios = 1;
    std::string path = std::string(gExeDir) + "BIOS\\";
    setBiosSourcePath(path.c_str());
    {
        const WaitCursor wait;
        gCompileWithBios = loadColdLoader() ? 1 : 0;
    }
    int16_t result = 0;
    if (!gCompileWithBios) {
        closeBusyBoxIfOpen();
        showMessage(1, "%s", loadResourceString(kColdLoaderFailedText));
        closeBusyBoxIfOpen();
        setBiosStale(1);
    } else {
        // Through the switch's setter, so that its menu item shows the change.
        // On both CPUs: the start-up code then starts the debug kernel, which
        // a Z180 BIOS defines as well; the menu item shows a Z180 board's
        // compile apart (boardIsZ180).
        setAssumePallexCpu(dynamic_cast<TFrameWindow*>(GetParentObject()), true);
        if (projectUsesOwnBios()) {
            CharUpperA(gBiosFileName);
            path = gBiosFileName;
        } else {
            CharUpperA(gDefaultBios);
            char joined[kPathSize];
            joinPath(joined, path.c_str(), gDefaultBios);
            path = joined;
        }
        setBiosSourcePath(path.c_str());
        const WaitCursor wait;
        try {
            loadPilotBios();
            if (!projectUsesOwnBios() && boardCpuWord() == kZ180CpuWord) {
                char joined[kPathSize];
                joinPath(joined, (std::string(gExeDir) + "BIOS\\").c_str(), kZ180Bios);
                setBiosSourcePath(joined);
            }
            std::memcpy(gCompileLayout, kBiosLayout, sizeof gCompileLayout);
            if (gImageFile) {
                std::fclose(gImageFile);
                gImageFile = nullptr;
            }
            uint32_t time = 0;
            if (fileModificationTime(biosSourcePath(), time))
                gBiosFileTime = static_cast<int32_t>(time);
            lstrcpynA(gCompileFileName, biosSourcePath(), sizeof gCompileFileName);
            tcTraceText(gCompileFileName);
            result = runCompile();
            TCOptionsType options;
            gBiosPort = static_cast<uint16_t>(getTargetOptions(options).comPort);
        } catch (...) {
            if (gImageFile) {
                std::fclose(gImageFile);
                gImageFile = nullptr;
            }
            gCompileWithBios = 0;
            setBiosStale(1);
            throw;
        }
    }
    closeBusyBoxIfOpen();
    gCompileWithBios = 0;
    return result;
}

void reconnectAndLoadBios()
{
    // It compiles the BIOS: a compile command like the others.
    emptyMessageWindow();
    gAnnounceTargetReady = 1;
    CommandHandler([] { prepareTarget(); }).run();
    setLinkBaud(debugBaudRate());
}
