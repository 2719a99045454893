// The project object's readers and writers of the settings sections.
#include "compcore/diag/cc_er.h"
#include "compcore/project/board_text.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/project_keys.h"
#include "compcore/project/project_paths.h"
#include "compcore/project/project_settings.h"
#include "compcore/project/project_main_window.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/project/target_options_store.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/vr_project.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <cstdio>
#include <string>

namespace {

// Moves settings between the sections of the project file and the program's global option records,
// with matching readers and writers. Several writers take their values from other variables than
// the reader filled: readInRam sets gProjectSettings.inRam, but writeInRam saves
// gDebugOptions.inRam. A value read that way gets back to the file only after it has been applied
// to the variable in use. Except for writeTargetless, the writers do nothing while the factory
// project is current. File names and message limits are owned by the project object, and
// gProjectSettings only points at them.
constexpr unsigned kBadBoardText = 2178;

}  // namespace

// ---- "COMM"

void TVRProject::readComm()
{
    TCOptionsType& o = gProjectTargetOptions;
    // The IDE setting "Port" wins; the project's port is read only when it
    // names none, so one project's port never carries into the next.
    o.comPort = gPortSetting;
    // -1 is the setting that names no port. With gPortSetting at 3, the project's "port" key is
    // not read at all.
    if (o.comPort == -1)
        o.comPort = readIntKey(kCommSection, kPortKey);
    o.biosBaud = readIntKey(kCommSection, kBiosBaudKey);
    // Only 2 is kept; 1 or another stored number becomes 0. writeComm may save that 0, which reads
    // back as 0 again.
    o.stopBits = readIntKey(kCommSection, kStopBitsKey) == 2 ? 2 : 0;
    o.useTcp = readIntKey(kCommSection, kUseTcpKey);
    // The field has 16 bits, so only the low 16 bits of the stored number are kept.
    o.tcpPort = static_cast<uint16_t>(readIntKey(kCommSection, kTcpPortKey));
    o.serialResponseTimeout = readIntKey(kCommSection, kSerialResponseTimeoutKey);
    o.ethernetResponseTimeout = readIntKey(kCommSection, kEthernetResponseTimeoutKey);
    o.serialRetryCount = readIntKey(kCommSection, kSerialRetryCountKey);
    o.ethernetRetryCount = readIntKey(kCommSection, kEthernetRetryCountKey);
    o.serialPollInterval = readIntKey(kCommSection, kSerialPollIntervalKey);
    o.ethernetPollInterval = readIntKey(kCommSection, kEthernetPollIntervalKey);
    o.verifyDsr = readIntKey(kCommSection, kVerifyDsrKey);
    o.pilotBiosPhysicalAddress = readIntKey(kCommSection, kPilotBiosAddressKey);
    o.debugTagRamOffset = readIntKey(kCommSection, kDebugTagRamOffsetKey);
    o.maxNegotiatedBaud = readIntKey(kCommSection, kMaxNegotiatedBaudKey);
    o.disableBaudNegotiation = readIntKey(kCommSection, kDisableBaudNegotiationKey);
    // The temporary string lives until the end of the statement, so its text must be copied into
    // the record and not merely pointed at.
    copyTextField(o.tcpName, readTextKey(kCommSection, kTcpNameKey).c_str(), sizeof o.tcpName);
    copyTextField(o.netAddress, readTextKey(kCommSection, kNetAddressKey).c_str(),
                  sizeof o.netAddress);
    // These two have no key in the section, so each read resets them to 0.
    o.dtrControl = 0;
    o.rtsControl = 0;

    gProjectLoaderBaudRates.coldLoader = readIntKey(kCommSection, kColdloadBaudKey);
    gProjectLoaderBaudRates.pilotBios = readIntKey(kCommSection, kPilotBaudKey);
    // "bios baud" is read a second time: it feeds both the target options and the loader rates.
    // writeComm saves it from the loader rates alone, so a change to the target options' copy only
    // would not reach the file.
    gProjectLoaderBaudRates.bios = readIntKey(kCommSection, kBiosBaudKey);

    bool useConverter = readFlagKey(kCommSection, kUseUsbSerialKey) != 0;
    // Flag and delay are handed over in one call, so the delay is passed on even when the
    // converter is off.
    tcSetUsbSerialOptions(useConverter, readIntKey(kCommSection, kUsbSerialDelayKey));
}

void TVRProject::writeComm()
{
    if (isFactoryProject())
        return;
    TCOptionsType o;
    // Fetches the options now in use into a local copy, not from the gProjectTargetOptions record
    // that readComm fills.
    getTargetOptions(o);
    LoaderBaudRates bauds = getLoaderBaudRates();
    uint8_t useConverter = 0;
    int32_t delay = 0;
    tcGetUsbSerialOptions(useConverter, delay);

    // Binds the section, so the lines below name only key and value. It accepts integers; the two
    // text keys go through writeTextKey.
    const auto put = [this](int key, int32_t value) { writeIntKey(kCommSection, key, value); };
    put(kPortKey, o.comPort);
    put(kColdloadBaudKey, bauds.coldLoader);
    put(kPilotBaudKey, bauds.pilotBios);
    put(kBiosBaudKey, bauds.bios);
    put(kStopBitsKey, o.stopBits);
    put(kUseTcpKey, o.useTcp);
    put(kTcpPortKey, o.tcpPort);
    put(kSerialResponseTimeoutKey, o.serialResponseTimeout);
    put(kEthernetResponseTimeoutKey, o.ethernetResponseTimeout);
    put(kSerialRetryCountKey, o.serialRetryCount);
    put(kEthernetRetryCountKey, o.ethernetRetryCount);
    writeTextKey(kCommSection, kTcpNameKey, o.tcpName);
    writeTextKey(kCommSection, kNetAddressKey, o.netAddress);
    put(kSerialPollIntervalKey, o.serialPollInterval);
    put(kEthernetPollIntervalKey, o.ethernetPollInterval);
    put(kDisableBaudNegotiationKey, o.disableBaudNegotiation);
    put(kVerifyDsrKey, o.verifyDsr);
    put(kUseUsbSerialKey, useConverter);
    put(kUsbSerialDelayKey, delay);
    // This key and the debug tag offset are of type Hex in the key table, whose rule is "0x%x":
    // 16384 stands in the file as 0x4000.
    put(kPilotBiosAddressKey, o.pilotBiosPhysicalAddress);
    put(kDebugTagRamOffsetKey, o.debugTagRamOffset);
    put(kMaxNegotiatedBaudKey, o.maxNegotiatedBaud);
}

// ---- "Targetless Compile"

void TVRProject::readTargetless()
{
    std::string id = readTextKey(kTargetlessSection, kBoardIdKey);
    std::string cpu = readTextKey(kTargetlessSection, kCpuIdKey);
    std::string revision = readTextKey(kTargetlessSection, kCpuRevisionKey);
    std::string crystal = readTextKey(kTargetlessSection, kCrystalSpeedKey);
    std::string ram = readTextKey(kTargetlessSection, kRamSizeKey);
    std::string flash = readTextKey(kTargetlessSection, kFlashSizeKey);
    // The description is not part of the joined board text, so it is copied on its own, whether or
    // not the other fields parse.
    copyTextField(gTargetlessBoard.description,
                  readTextKey(kTargetlessSection, kDescriptionKey).c_str(),
                  sizeof gTargetlessBoard.description);

    // The factory values give "0x0101:2000r0:29.4912:128:256". The separators are the syntax
    // parseBoardText is given, so the order and the "r" before the revision must stay.
    std::string text = id + ":" + cpu + "r" + revision + ":" + crystal + ":" + ram + ":" + flash;
    // A bad field leaves the later ones as they were, and the user is told
    // (a project without the section says nothing).
    const bool written = !(id + cpu + revision + crystal + ram + flash).empty();
    const char* badField = nullptr;
    // The parse stands first in the condition so that it runs whatever "written" holds. badField
    // is used only after a failed parse.
    if (!parseBoardText(text.c_str(), gTargetlessBoard, &badField) && written)
        showMessage(1, loadResourceString(kBadBoardText), path().c_str(), badField);
}

void TVRProject::writeTargetless()
{
    const TargetlessBoard& b = gTargetlessBoard;
    char id[16];
    // Pads to at least four hex digits, so 0x101 becomes "0x0101", the form of the factory value.
    std::snprintf(id, sizeof id, "0x%04x", static_cast<unsigned>(b.boardId));
    writeTextKey(kTargetlessSection, kBoardIdKey, id);
    // The section's keys are texts, so numbers are formatted here and not sent through
    // writeIntKey. Sixteen characters hold any 32-bit value with its sign.
    const auto put = [this](int key, int32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
        writeTextKey(kTargetlessSection, key, text);
    };
    // One cpuValue holds both the CPU ID and the revision; it is split over two keys.
    put(kCpuIdKey, cpuIdOf(b.cpuValue));
    put(kCpuRevisionKey, cpuRevisionOf(b.cpuValue));
    // The board keeps the crystal in Hz while the file has MHz: 29491200 Hz is 29.4912 MHz.
    writeTextKey(kTargetlessSection, kCrystalSpeedKey, crystalMhzText(b.crystalHz).c_str());
    put(kRamSizeKey, static_cast<int32_t>(b.ramKBytes));
    put(kFlashSizeKey, static_cast<int32_t>(b.flashKBytes));
    writeTextKey(kTargetlessSection, kDescriptionKey, b.description);
}

// ---- "Compiler Options"

void TVRProject::readMessageLimits()
{
    maxErrorsShown_ = readTextKey(kCompilerOptionsSection, kMaxErrorsShownKey);
    maxWarningsShown_ = readTextKey(kCompilerOptionsSection, kMaxWarningsShownKey);
    // gProjectSettings gets pointers into the two member strings, not copies. They hold only while
    // the project object lives and the strings stay unchanged, so they are set again after every
    // read.
    gProjectSettings.maxErrorsShown = maxErrorsShown_.c_str();
    gProjectSettings.maxWarningsShown = maxWarningsShown_.c_str();
}

void TVRProject::readCompilerOptions()
{
    ProjectSettings& s = gProjectSettings;
    s.indexChecks = readFlagKey(kCompilerOptionsSection, kRtcIndicesKey);
    s.pointerChecks = readFlagKey(kCompilerOptionsSection, kRtcPointersKey);
    s.optimizeForSize = readFlagKey(kCompilerOptionsSection, kOptimizeForSizeKey);
    s.prototypeWarnings = readFlagKey(kCompilerOptionsSection, kPrototypesKey);
    s.demotionWarnings = readFlagKey(kCompilerOptionsSection, kDemotionKey);
    s.pointerWarnings = readFlagKey(kCompilerOptionsSection, kPointersKey);
    s.separateIandD = readFlagKey(kCompilerOptionsSection, kSeparateIandDKey);
    // Keeps only the first character; for an empty text that is the terminating zero.
    s.warningLevel = readTextKey(kCompilerOptionsSection, kAllSeriousNoneKey).c_str()[0];
}

void TVRProject::readInRam()
{
    // Read as an integer and cut to 8 bits, so values other than 0 and 1 survive, unlike with the
    // flags above.
    gProjectSettings.inRam = static_cast<uint8_t>(readIntKey(kCompilerOptionsSection, kInRamKey));
}

void TVRProject::readRestrictWatch()
{
    gProjectSettings.restrictWatch = readFlagKey(kCompilerOptionsSection, kRestrictWatchKey);
}

void TVRProject::writeCompilerOptions()
{
    if (isFactoryProject())
        return;
    int16_t level, index, pointer, word4, optimize, ignored;
    uint16_t lit, mac, sym, cchexf, romc;
    WarningWords warnings;
    uint8_t separate;
    // Fills all the locals at once. Level, index, pointer, optimize and the warnings are saved
    // below; the others are received only because the call returns them together.
    getCompilerOptions(level, index, pointer, word4, optimize, lit, mac, sym, ignored, cchexf,
                       warnings, romc, separate);
    writeTextKey(kCompilerOptionsSection, kAllSeriousNoneKey, warningLevelLetter(level));
    const auto put = [this](int key, int32_t value) {
        writeIntKey(kCompilerOptionsSection, key, value);
    };
    put(kRtcIndicesKey, index);
    put(kRtcPointersKey, pointer);
    put(kOptimizeForSizeKey, optimize);
    put(kPrototypesKey, warnings.prototypes);
    put(kDemotionKey, warnings.demotion);
    put(kPointersKey, warnings.pointers);
    put(kSeparateIandDKey, gSeparateInstData);
    // The remaining keys of the section have their own writers, and writeFiles adds the "Vireon
    // Files" section, so one call here saves both sections. Each of the four checks for the
    // factory project itself and can also be called alone.
    writeMessageLimits();
    writeInRam();
    writeRestrictWatch();
    writeFiles();
}

void TVRProject::writeMessageLimits()
{
    if (isFactoryProject())
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(gMaxErrors));
    writeTextKey(kCompilerOptionsSection, kMaxErrorsShownKey, text);
    // The file has one warning limit, the sum of two: 6 serious and 4 trivial are saved as "10".
    // The split between them is not stored.
    std::snprintf(text, sizeof text, "%d", gMaxSeriousWarnings + gMaxTrivialWarnings);
    writeTextKey(kCompilerOptionsSection, kMaxWarningsShownKey, text);
}

void TVRProject::writeInRam()
{
    if (isFactoryProject())
        return;
    writeIntKey(kCompilerOptionsSection, kInRamKey, gDebugOptions.inRam);
}

void TVRProject::writeRestrictWatch()
{
    if (isFactoryProject())
        return;
    writeIntKey(kCompilerOptionsSection, kRestrictWatchKey, gDebugOptions.restrictWatch);
}

// ---- "Debug Options"

void TVRProject::readDebugOptions()
{
    // Reads straight into the record that writeDebugOptions saves from, so these values need no
    // step in between to be written back.
    DebugOptions& d = gDebugOptions;
    d.enableBreakpoints = readFlagKey(kDebugOptionsSection, kEnableBreakpointsKey);
    d.enableInstructionStep = readFlagKey(kDebugOptionsSection, kEnableStepKey);
    d.enableWatchExpressions = readFlagKey(kDebugOptionsSection, kEnableWatchKey);
    // Both limits are kept in 16 bits; higher bits of a stored number are dropped.
    d.maxBreakpoints = static_cast<uint16_t>(readIntKey(kDebugOptionsSection, kMaxBreakpointsKey));
    d.maxWatchExpressions = static_cast<uint16_t>(readIntKey(kDebugOptionsSection, kMaxWatchesKey));
}

void TVRProject::writeDebugOptions()
{
    // The factory project keeps the factory's values, as every other
    // section written from an options dialog does.
    if (isFactoryProject())
        return;
    const DebugOptions& d = gDebugOptions;
    writeIntKey(kDebugOptionsSection, kEnableBreakpointsKey, d.enableBreakpoints);
    writeIntKey(kDebugOptionsSection, kEnableStepKey, d.enableInstructionStep);
    writeIntKey(kDebugOptionsSection, kEnableWatchKey, d.enableWatchExpressions);
    writeIntKey(kDebugOptionsSection, kMaxBreakpointsKey, d.maxBreakpoints);
    writeIntKey(kDebugOptionsSection, kMaxWatchesKey, d.maxWatchExpressions);
}

// ---- The one-key sections

void TVRProject::readIncludeRst()
{
    gProjectSettings.includeRst28 = readFlagKey(kIncludeRstSection, kIncludeRstKey);
}

void TVRProject::readIncludeBios()
{
    // Without the key this gives 0, the read default, even though factory settings hold "1".
    gProjectSettings.includeBios = readFlagKey(kIncludeBiosSection, kIncludeBiosKey);
}

void TVRProject::readPollTarget()
{
    gProjectSettings.pollTarget = readFlagKey(kPollTargetSection, kPollTargetKey);
}

void TVRProject::writeIncludeRst()
{
    // Saves the value in use, gIncludeRst28, not the gProjectSettings field that readIncludeRst
    // fills. The next two writers follow the same pattern.
    if (!isFactoryProject())
        writeIntKey(kIncludeRstSection, kIncludeRstKey, gIncludeRst28);
}

void TVRProject::writeIncludeBios()
{
    if (!isFactoryProject())
        writeIntKey(kIncludeBiosSection, kIncludeBiosKey, gIncludeBios);
}

void TVRProject::writePollTarget()
{
    if (!isFactoryProject())
        writeIntKey(kPollTargetSection, kPollTargetKey, gPollTarget);
}

// ---- "Output File"

// Read back as written, so that the debugger options' stdio settings
// survive a restart.
void TVRProject::readOutputFile()
{
    // The key table lists these three as integers, but they are read as flags, so a stored 5
    // counts as on.
    gStdioAutoOpen = readFlagKey(kOutputFileSection, kAutoOpenStdioKey);
    gStdioLog = readFlagKey(kOutputFileSection, kLogStdioKey);
    gStdioAppend = readFlagKey(kOutputFileSection, kAppendKey);
    // lstrcpynA copies at most kSettingPathSize - 1 characters and adds the zero, so a longer name
    // is cut. The constant must not exceed the size of gStdioLogName.
    lstrcpynA(gStdioLogName, readTextKey(kOutputFileSection, kOutputFileNameKey).c_str(), kSettingPathSize);
}

void TVRProject::writeOutputFile()
{
    if (isFactoryProject())
        return;
    writeIntKey(kOutputFileSection, kAutoOpenStdioKey, gStdioAutoOpen);
    writeIntKey(kOutputFileSection, kLogStdioKey, gStdioLog);
    writeIntKey(kOutputFileSection, kAppendKey, gStdioAppend);
    writeTextKey(kOutputFileSection, kOutputFileNameKey, gStdioLogName);
}

// ---- "Vireon Files"

void TVRProject::readFiles()
{
    libFile_ = readTextKey(kVireonFilesSection, kLibFileKey);
    biosFile_ = readTextKey(kVireonFilesSection, kBiosFileKey);
    bqdFile_ = readTextKey(kVireonFilesSection, kBqdFileKey);
    coldLoaderFile_ = readTextKey(kVireonFilesSection, kColdLoaderFileKey);
    // Covers a missing key and a stored empty text alike, so the cold loader always has a name.
    // The library, BIOS and BQD names may stay empty.
    if (coldLoaderFile_.empty())
        coldLoaderFile_ = projectKeyTable[kDefaultColdLoaderName];
    pilotBiosFile_ = readTextKey(kVireonFilesSection, kPilotBiosFileKey);
    if (pilotBiosFile_.empty())
        pilotBiosFile_ = projectKeyTable[kDefaultPilotBiosName];
    // The two use flags go directly into gDebugOptions, where writeFiles takes them from; only the
    // names go through gProjectSettings.
    gDebugOptions.useLibFile = readFlagKey(kVireonFilesSection, kUseLibFileKey);
    gDebugOptions.useBiosFile = readFlagKey(kVireonFilesSection, kUseBiosFileKey);

    // The pointers are taken after the last change to the strings, since assigning to a string can
    // move its text. Code that changes one of these members later must set its pointer again.
    ProjectSettings& s = gProjectSettings;
    s.libFile = libFile_.c_str();
    s.biosFile = biosFile_.c_str();
    s.bqdFile = bqdFile_.c_str();
    s.coldLoaderFile = coldLoaderFile_.c_str();
    s.pilotBiosFile = pilotBiosFile_.c_str();
}

void TVRProject::writeFiles()
{
    if (isFactoryProject())
        return;
    writeIntKey(kVireonFilesSection, kUseLibFileKey, gDebugOptions.useLibFile);
    writeIntKey(kVireonFilesSection, kUseBiosFileKey, gDebugOptions.useBiosFile);
    writeTextKey(kVireonFilesSection, kLibFileKey, gLibFileName);
    writeTextKey(kVireonFilesSection, kBiosFileKey, gBiosFileName);
    // The BQD name comes from the member that readFiles filled, while the other four names come
    // from globals. It therefore goes back to the file as it was read.
    writeTextKey(kVireonFilesSection, kBqdFileKey, bqdFile_.c_str());
    writeTextKey(kVireonFilesSection, kColdLoaderFileKey, gColdLoaderFileName);
    writeTextKey(kVireonFilesSection, kPilotBiosFileKey, gPilotBiosFileName);
}
