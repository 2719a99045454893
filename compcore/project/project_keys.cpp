// The names of the project file and the per-section key tables.
#include "compcore/project/project_keys.h"

#include <cstdlib>
#include <iterator>

// Defines the names used in the project file and describes how each settings key is read,
// defaulted and first written. A ProjectKey is a position in projectKeyTable, so the names here
// must stand in exactly the order of the enum; a new name needs a place in both. The KeySpec
// arrays refer to names by that index, kFactorySections gathers the arrays, and keySpec searches
// them for one section and key. The recent-file and open-file entries have no KeySpec; the two
// entry-key arrays list their keys instead.
const char* projectKeyTable[kProjectKeyCount] = {
    "factory.vrp", "default.vrp", "bios\\coldload.bin", "bios\\pilot.bin",
    "",
    "DEFINES", "Defines",
    "COMM", "port", "coldload baud", "pilot baud", "bios baud", "stop bits", "use TCP", "TCP Port",
    "TCP Name", "Net Address", "Serial Response Timeout", "Ethernet Response Timeout",
    "Serial Retry Count", "Ethernet Retry Count", "Serial Poll Interval", "Ethernet Poll Interval",
    "Verify DSR", "Use USB to Serial Converter", "USB to Serial Delay", "Debug Tag RAM Offset",
    "Disable Baud Negotiation", "Max Negotiated Baud", "Pilot Bios Physical Address",
    "Compiler Options", "RTC Indices", "RTC Pointers", "Separate Instruction and Data",
    "Optimize For Size", "All Serious None", "Prototypes", "Demotion", "Pointers",
    "Restrict Watch Expressions", "Max Errors Shown", "Max Warnings Shown", "In RAM",
    "Debug Options", "Enable Breakpoints", "Enable Instruction Level Single Step",
    "Enable Watch Expressions", "Max Breakpoints", "Max Watch Expressions",
    "Include RST 28", "Include RST", "Include BIOS", "Include BIOS",
    "Poll Target", "Poll target while running",
    "Targetless Compile", "Board ID", "CPU ID", "CPU Revision", "Crystal Speed MHz",
    "RAM Size KBytes", "Flash Size KBytes", "Description",
    "Output File", "Output File Name", "Auto open STDIO", "Log STDIO", "Append",
    "Vireon Files", "LIB File", "BIOS File", "BQD File", "Use Lib File", "Use BIOS File",
    "Cold Loader File", "Pilot BIOS File",
    "MRU File List", "FileList", "Open Files", "Number Open",
    "MRU n Path", "MRU n X", "MRU n Y", "MRU n W", "MRU n H", "MRU n Maximized", "MRU n Top Row",
    "MRU n Cursor Row", "MRU n Cursor Col",
    "OpenFilenn", "OpenFilenn Path", "OpenFilenn X", "OpenFilenn Y", "OpenFilenn W",
    "OpenFilenn H", "OpenFilenn Maximized", "OpenFilenn Top Row", "OpenFilenn Cursor Row",
    "OpenFilenn Cursor Col",
    "\x07\x08",
};

// Callers pick keys by position, so this order is fixed: position 5 is the top row and 6 the
// maximized flag, although the name table holds those two the other way round. Swapping them here
// would exchange the two values in the file.
const ProjectKey kMruEntryKeys[kEntryKeyCount] = {
    kMruPathKey, kMruXKey, kMruYKey, kMruWKey, kMruHKey,
    kMruTopRowKey, kMruMaximizedKey, kMruCursorRowKey, kMruCursorColKey,
};
// Has the same layout as kMruEntryKeys, so one pair of entry routines can serve both lists. The
// names carry the "nn" pattern, whose two characters are replaced by the entry number before use.
const ProjectKey kOpenEntryKeys[kEntryKeyCount] = {
    kOpenPathKey, kOpenXKey, kOpenYKey, kOpenWKey, kOpenHKey,
    kOpenTopRowKey, kOpenMaximizedKey, kOpenCursorRowKey, kOpenCursorColKey,
};

namespace {

using T = KeyType;

// "COMM": the target-link options, the loader baud rates and the USB-serial
// switches, in reading order.
const KeySpec kCommKeys[] = {
    {kCommSection, kPortKey, T::Integer, 1, nullptr, 0, "1"},
    {kCommSection, kBiosBaudKey, T::Integer, 115200, nullptr, 0, "115200"},
    {kCommSection, kStopBitsKey, T::Integer, 2, nullptr, 0, "2"},
    {kCommSection, kUseTcpKey, T::Integer, 0, nullptr, 0, "0"},
    {kCommSection, kTcpPortKey, T::Integer, 4244, nullptr, 0, "4244"},
    {kCommSection, kSerialResponseTimeoutKey, T::Integer, 200, nullptr, 0, "200"},
    {kCommSection, kEthernetResponseTimeoutKey, T::Integer, 8000, nullptr, 0, "8000"},
    {kCommSection, kSerialRetryCountKey, T::Integer, 10, nullptr, 0, "10"},
    {kCommSection, kEthernetRetryCountKey, T::Integer, 0, nullptr, 0, "0"},
    {kCommSection, kSerialPollIntervalKey, T::Integer, 3000, nullptr, 0, "3000"},
    {kCommSection, kEthernetPollIntervalKey, T::Integer, 30000, nullptr, 0, "30000"},
    {kCommSection, kVerifyDsrKey, T::Integer, 1, nullptr, 0, "1"},
    {kCommSection, kPilotBiosAddressKey, T::Hex, 0x4000, nullptr, 0, "0x4000"},
    {kCommSection, kDebugTagRamOffsetKey, T::Hex, 0x1002, nullptr, 0, "0x1002"},
    {kCommSection, kMaxNegotiatedBaudKey, T::Integer, 460800, nullptr, 0, "460800"},
    {kCommSection, kDisableBaudNegotiationKey, T::Integer, 0, nullptr, 0, "0"},
    {kCommSection, kTcpNameKey, T::Text, 0, "", 255, ""},
    {kCommSection, kNetAddressKey, T::Text, 0, "", 15, ""},
    {kCommSection, kColdloadBaudKey, T::Integer, 2400, nullptr, 0, "2400"},
    {kCommSection, kPilotBaudKey, T::Integer, 57600, nullptr, 0, "57600"},
    {kCommSection, kUseUsbSerialKey, T::Flag, 0, nullptr, 0, "0"},
    {kCommSection, kUsbSerialDelayKey, T::Integer, 2000, nullptr, 0, "2000"},
};

// The two message limits are numbers kept as text of up to 15 characters, because
// readMessageLimits hands them on as strings. The warning level is a single letter. "In RAM" is an
// integer and not a flag, so a value such as 2 is not reduced to 1.
const KeySpec kCompilerKeys[] = {
    {kCompilerOptionsSection, kRtcIndicesKey, T::Flag, 1, nullptr, 0, "1"},
    {kCompilerOptionsSection, kRtcPointersKey, T::Flag, 1, nullptr, 0, "1"},
    {kCompilerOptionsSection, kOptimizeForSizeKey, T::Flag, 0, nullptr, 0, "0"},
    {kCompilerOptionsSection, kPrototypesKey, T::Flag, 1, nullptr, 0, "1"},
    {kCompilerOptionsSection, kDemotionKey, T::Flag, 1, nullptr, 0, "1"},
    {kCompilerOptionsSection, kPointersKey, T::Flag, 1, nullptr, 0, "1"},
    {kCompilerOptionsSection, kSeparateIandDKey, T::Flag, 0, nullptr, 0, "0"},
    {kCompilerOptionsSection, kAllSeriousNoneKey, T::Text, 0, "A", 1, "A"},
    {kCompilerOptionsSection, kMaxErrorsShownKey, T::Text, 0, "10", 15, "10"},
    {kCompilerOptionsSection, kMaxWarningsShownKey, T::Text, 0, "10", 15, "10"},
    {kCompilerOptionsSection, kInRamKey, T::Integer, 0, nullptr, 0, "0"},
    {kCompilerOptionsSection, kRestrictWatchKey, T::Flag, 0, nullptr, 0, "0"},
};

// The three switches are flags, where a non-zero value counts as 1; the two limits are plain
// integers that readDebugOptions narrows to 16 bits.
const KeySpec kDebugKeys[] = {
    {kDebugOptionsSection, kEnableBreakpointsKey, T::Flag, 1, nullptr, 0, "1"},
    {kDebugOptionsSection, kEnableStepKey, T::Flag, 1, nullptr, 0, "1"},
    {kDebugOptionsSection, kEnableWatchKey, T::Flag, 1, nullptr, 0, "1"},
    {kDebugOptionsSection, kMaxBreakpointsKey, T::Integer, 32, nullptr, 0, "32"},
    {kDebugOptionsSection, kMaxWatchesKey, T::Integer, 8, nullptr, 0, "8"},
};

// The read default equals the factory value, so a file without this key behaves like a fresh one.
const KeySpec kIncludeRstKeys[] = {
    {kIncludeRstSection, kIncludeRstKey, T::Flag, 1, nullptr, 0, "1"},
};
// The read default and the factory value differ: a file without the key reads as 0, while the
// factory settings write "1". Changing one does not change the other.
const KeySpec kIncludeBiosKeys[] = {
    {kIncludeBiosSection, kIncludeBiosKey, T::Flag, 0, nullptr, 0, "1"},
};
// As with "Include BIOS", a missing key means off although the factory settings write "1".
const KeySpec kPollTargetKeys[] = {
    {kPollTargetSection, kPollTargetKey, T::Flag, 0, nullptr, 0, "1"},
};

// The numbers are texts because readTargetless joins them into one board text and leaves their
// checking to the parser. The read defaults are zeros, while the factory values describe a
// complete board.
const KeySpec kTargetlessKeys[] = {
    {kTargetlessSection, kBoardIdKey, T::Text, 0, "0x0000", 15, "0x0101"},
    {kTargetlessSection, kCpuIdKey, T::Text, 0, "0000", 15, "2000"},
    {kTargetlessSection, kCpuRevisionKey, T::Text, 0, "0", 15, "0"},
    {kTargetlessSection, kCrystalSpeedKey, T::Text, 0, "0.0000", 15, "29.4912"},
    {kTargetlessSection, kRamSizeKey, T::Text, 0, "0", 15, "128"},
    {kTargetlessSection, kFlashSizeKey, T::Text, 0, "0", 15, "256"},
    {kTargetlessSection, kDescriptionKey, T::Text, 0, "", 255,
     "29MHz Brindle-9, 128k SRAM, 256k Flash"},
};

// Written only; the read defaults are the stdio window's start values.
const KeySpec kOutputFileKeys[] = {
    {kOutputFileSection, kAutoOpenStdioKey, T::Integer, 1, nullptr, 0, "1"},
    {kOutputFileSection, kLogStdioKey, T::Integer, 0, nullptr, 0, "0"},
    {kOutputFileSection, kAppendKey, T::Integer, 0, nullptr, 0, "0"},
    {kOutputFileSection, kOutputFileNameKey, T::Text, 0, "VR.OUT", 259, "VR.OUT"},
};

// "BQD File" has a null factory value, so the factory settings leave it out. The two loader files
// read as empty when missing; readFiles then puts in the default names, which are the same paths
// as the factory values here.
const KeySpec kVireonFilesKeys[] = {
    {kVireonFilesSection, kLibFileKey, T::Text, 0, "", 259, ""},
    {kVireonFilesSection, kBiosFileKey, T::Text, 0, "", 259, ""},
    {kVireonFilesSection, kBqdFileKey, T::Text, 0, "", 259, nullptr},
    {kVireonFilesSection, kColdLoaderFileKey, T::Text, 0, "", 259, "bios\\coldload.bin"},
    {kVireonFilesSection, kPilotBiosFileKey, T::Text, 0, "", 259, "bios\\pilot.bin"},
    {kVireonFilesSection, kUseLibFileKey, T::Flag, 0, nullptr, 0, "0"},
    {kVireonFilesSection, kUseBiosFileKey, T::Flag, 0, nullptr, 0, "0"},
};

// The defines text has no size limit when read (it is read whole).
const KeySpec kDefinesKeys[] = {
    {kDefinesSection, kDefinesKey, T::Text, 0, "", 0, ""},
};

// Takes N from the array type, so a key added to an array is counted without a second edit. The
// result points at the array and copies nothing, so the array must have static lifetime.
template <std::size_t N>
constexpr SectionSpec section(const KeySpec (&keys)[N])
{
    return {keys, N};
}

} // namespace

// A new key array must be listed here too; otherwise keySpec does not find its keys and aborts.
const SectionSpec kFactorySections[] = {
    section(kCommKeys),        section(kCompilerKeys),   section(kDebugKeys),
    section(kIncludeRstKeys),  section(kIncludeBiosKeys), section(kPollTargetKeys),
    section(kTargetlessKeys),  section(kOutputFileKeys), section(kVireonFilesKeys),
    section(kDefinesKeys),
};
// Other sources see the array without its length, so they need this count to walk it.
const std::size_t kFactorySectionCount = std::size(kFactorySections);

// Does a linear search and returns a reference into the static tables, which stays valid for the
// whole run.
const KeySpec& keySpec(ProjectKey sectionKey, ProjectKey key)
{
    for (const SectionSpec& s : kFactorySections) {
        for (std::size_t i = 0; i < s.count; ++i) {
            // Compares indexes, not names, so the section and the key both called "Include BIOS"
            // stay distinct. For kCommSection and kStopBitsKey the match is the third entry of the
            // first section, with read default 2.
            if (s.keys[i].section == sectionKey && s.keys[i].key == key)
                return s.keys[i];
        }
    }
    // A mismatched pair, such as kCommSection with kRtcIndicesKey, ends the program here instead
    // of yielding a wrong default.
    std::abort();   // every caller names a key of the tables
}
