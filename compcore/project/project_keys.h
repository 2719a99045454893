// The names of the project file: the table of every file, section and key
// name (`projectKeyTable`) and, per section, the keys with their type, read
// default and factory value.
#pragma once

#include <cstddef>
#include <cstdint>

// Indexes into projectKeyTable.
enum ProjectKey : int {
    kFactoryProjectName, kDefaultProjectName, kDefaultColdLoaderName, kDefaultPilotBiosName,
    kCurrentProjectPath,
    kDefinesSection, kDefinesKey,
    kCommSection, kPortKey, kColdloadBaudKey, kPilotBaudKey, kBiosBaudKey, kStopBitsKey,
    kUseTcpKey, kTcpPortKey, kTcpNameKey, kNetAddressKey, kSerialResponseTimeoutKey,
    kEthernetResponseTimeoutKey, kSerialRetryCountKey, kEthernetRetryCountKey,
    kSerialPollIntervalKey, kEthernetPollIntervalKey, kVerifyDsrKey, kUseUsbSerialKey,
    kUsbSerialDelayKey, kDebugTagRamOffsetKey, kDisableBaudNegotiationKey,
    kMaxNegotiatedBaudKey, kPilotBiosAddressKey,
    kCompilerOptionsSection, kRtcIndicesKey, kRtcPointersKey, kSeparateIandDKey,
    kOptimizeForSizeKey, kAllSeriousNoneKey, kPrototypesKey, kDemotionKey, kPointersKey,
    kRestrictWatchKey, kMaxErrorsShownKey, kMaxWarningsShownKey, kInRamKey,
    kDebugOptionsSection, kEnableBreakpointsKey, kEnableStepKey, kEnableWatchKey,
    kMaxBreakpointsKey, kMaxWatchesKey,
    kIncludeRstSection, kIncludeRstKey, kIncludeBiosSection, kIncludeBiosKey,
    kPollTargetSection, kPollTargetKey,
    kTargetlessSection, kBoardIdKey, kCpuIdKey, kCpuRevisionKey, kCrystalSpeedKey,
    kRamSizeKey, kFlashSizeKey, kDescriptionKey,
    kOutputFileSection, kOutputFileNameKey, kAutoOpenStdioKey, kLogStdioKey, kAppendKey,
    kVireonFilesSection, kLibFileKey, kBiosFileKey, kBqdFileKey, kUseLibFileKey,
    kUseBiosFileKey, kColdLoaderFileKey, kPilotBiosFileKey,
    kMruListSection, kFileListKey, kOpenFilesSection, kNumberOpenKey,
    kMruPathKey, kMruXKey, kMruYKey, kMruWKey, kMruHKey, kMruMaximizedKey, kMruTopRowKey,
    kMruCursorRowKey, kMruCursorColKey,
    kOpenFileSection, kOpenPathKey, kOpenXKey, kOpenYKey, kOpenWKey, kOpenHKey,
    kOpenMaximizedKey, kOpenTopRowKey, kOpenCursorRowKey, kOpenCursorColKey,
    kUndefineMarker,
    kProjectKeyCount
};
static_assert(kProjectKeyCount == 100, "projectKeyTable holds 100 names");

// Entry kCurrentProjectPath points at the current project's path text while a
// project object lives (the empty text otherwise); every reader and writer
// names the file through it.
extern const char* projectKeyTable[kProjectKeyCount];

// The nine keys of one recent or open file entry, in reading and writing
// order, for the "MRU n" and the "OpenFilenn" patterns.
constexpr int kEntryKeyCount = 9;
extern const ProjectKey kMruEntryKeys[kEntryKeyCount];
extern const ProjectKey kOpenEntryKeys[kEntryKeyCount];
// The "MRU n" section pattern (its n at index 4), which the table does not hold.
constexpr const char* kMruSectionPattern = "MRU n";
constexpr std::size_t kMruDigitIndex = 4;
constexpr std::size_t kOpenNumberIndex = 8;   // the nn of "OpenFilenn"

// How a key's value is read and written.
enum class KeyType : uint8_t {
    Integer,   // read with the integer rule, written "%d"
    Hex,       // read with the integer rule, written "0x%x"
    Flag,      // read non-zero as 1, written "1" or "0"
    Text,      // read into at most maxChars characters
};

struct KeySpec {
    ProjectKey section;
    ProjectKey key;
    KeyType type;
    int32_t readDefault;        // integers and flags
    const char* textDefault;    // texts; null for integers
    uint16_t maxChars;          // texts
    const char* factoryValue;   // null: the factory settings do not write it
};

struct SectionSpec {
    const KeySpec* keys;
    std::size_t count;
};

// The sections in the order the factory settings write them, each with its
// keys in the factory writing order.
extern const SectionSpec kFactorySections[];
extern const std::size_t kFactorySectionCount;

// The description of a key of a section (every key named by the tables has one).
const KeySpec& keySpec(ProjectKey section, ProjectKey key);
