// The target requests: the one layer through which the IDE talks to the
// board. Each request shows its status text, runs one link operation and
// turns a failure into xTCErr; beside them the small link state that the
// debugger and the handlers of unsolicited messages share.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/link/board_info.h"
#include "compcore/link/connection.h"
#include "compcore/link/ethernet_connection.h"
#include "compcore/project/tc_options.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct TcState {
    bool linkOpen = false;
    bool deletingWatch = false;   // while tcDeleteWatch runs
    bool awaitingStop = false;    // a start, stop or step waits for its stop report
    bool starting = false;        // a start waits for its answer
    bool watchesRunning = false;  // EXECALLWATCHES sent, its WATCHDATA not yet taken
    // The board acknowledged the running watches at this tick count: their
    // WATCHDATA is the next one, due within a request's time.
    bool watchRunAcknowledged = false;
    std::uint32_t watchRunAcknowledgedAt = 0;
    // A started program stands at the stop reported last; cleared when the
    // target is set running, reset or the link opened or closed.
    bool programStopped = false;
    // The link was closed for a failure its catcher reports; until the next
    // open every request failure is that close's doing and shows no box.
    bool closedAfterFailure = false;
    std::uint32_t stopsReported = 0;   // stop reports (and start answers) so far
    // The trace file and its mutex (INVALID_HANDLE_VALUE while closed).
    HANDLE traceFile = INVALID_HANDLE_VALUE;
    HANDLE traceMutex = INVALID_HANDLE_VALUE;
};
extern TcState gTcState;
extern bool gTcOpening;
// The interrupt priority of the last register report, zero-extended.
extern std::uint16_t gStopStatus;
// The SETSENDFLAGS byte as last sent (bit 3 SendRegisterData after an open).
extern std::uint8_t gSendFlags;

// One watch's result as the kernel reports it.
#pragma pack(push, 1)
struct WatchResult {
    std::uint8_t unused;
    std::uint8_t typeCode;
    std::uint32_t declarator;
    std::uint8_t value[4];
    std::uint32_t location;   // page << 16 | offset of the watch's code
    std::int8_t codeSize;
};
#pragma pack(pop)
static_assert(sizeof(WatchResult) == 15, "WatchResult is a 15-byte record");
constexpr std::size_t kWatchResultCount = 256;
extern WatchResult gWatchResults[kWatchResultCount];

constexpr std::uint8_t kSendRegisterDataOnly = 0x08;
// Where xTCErr is raised from, as the "/debug" display shows it.
constexpr const char* kTcErrorSource = "compcore\\tc";
constexpr std::int32_t kTcErrorLine = 1714;

// ---- Connection and link control.
void tcOpenConnection(HWND owner, TCOptionsType options, int mode, PassPhraseProvider provider);
bool tcIsConnected();
// The link is open but its other side has gone: the next request fails.
bool tcLinkLost();
void tcAbort();
void tcCloseConnection();
// Ends a request that waits and closes the link, for a failure that the
// caller reports: the requests this ends, and those sent before the next
// open, fail without a box of their own (one failure, one box).
void tcCloseAfterFailure();
void tcInstallTraceHooks();
void tcGetLinkEvent(LinkEvent& event);
void tcSetLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype);
void tcReportLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype);
void tcSetRetries(std::int32_t retries);
std::int32_t tcGetRetries();
void tcSetTimeout(std::int32_t ms);
std::int32_t tcGetTimeout();
// The USB-to-serial switches the loader senders read.
void tcSetUsbSerialOptions(bool useConverter, std::int32_t delayMs);
void tcGetUsbSerialOptions(std::uint8_t& useConverter, std::int32_t& delayMs);
// Sends one message without waiting.
void tcSendMessage(int type, int subtype, const std::uint8_t* data, std::size_t length);
// Shows "Communication error" and throws the mapped xTCErr; the codes of a
// missing target capability (253-255) only show a box. After
// tcCloseAfterFailure (until the next open) it shows no box and throws an
// xTCErrAfterFailure.
void tcReportError(int code);

// ---- Loader (SYS) requests.
void tcReadPhysical(std::uint32_t address, std::uint16_t length, std::uint8_t* buffer);
void tcReadLogical(ADDR24 address, std::uint16_t length, std::uint8_t* buffer);
void tcWritePhysical(std::uint32_t address, std::uint16_t length, const std::uint8_t* data);
void tcWriteLogical(ADDR24 address, std::uint16_t length, const std::uint8_t* data);
// Decides per packet (its offset, the filter argument) whether it is sent;
// the same type as the link's packet filter.
using TcPacketFilter = bool (*)(std::uint32_t offset, std::uint16_t argument);
// The pipelined write of a file range; the file is `path` with its
// extension replaced by `extension`.
void tcWriteFilePackets(const char* path, const char* extension, std::uint32_t offset, std::uint32_t base,
                        std::uint32_t count, TcPacketFilter filter, std::uint16_t filterArgument,
                        std::uint32_t fileOffset);
// True when the erase failed; nothing is reported, except a cancel or the
// end of the session, which are reported like any request's.
bool tcEraseFlash(std::uint32_t value);
void tcStartBios(std::uint8_t mode);
// False when the target refused the rate.
bool tcSetBaudRate(std::uint32_t rate);
void tcReadBoardInfo(IdBlock& block, std::int16_t& productID, std::uint8_t& ramUnits, std::uint16_t& headerValue,
                     std::uint16_t& cpuId, std::uint8_t& clockUnits);
bool tcCheckIdBlock(IdBlock block);
void tcSendFlashParameters(std::uint16_t sectorSize, std::uint16_t sectors, std::uint16_t flashSize,
                           std::uint16_t writeMode);
// Nothing is reported; on failure the buffer keeps what it held.
void tcGetDebugTag(std::uint8_t* buffer, std::uint32_t location);
void tcSetDebugTag(std::uint16_t tag, std::uint32_t location);
void tcPollSys();
bool tcSendColdLoader(const char* path, std::int32_t baud);
void tcSendPilotBios(const char* path, std::int32_t baud);
void tcStartDiscovery(std::uint16_t port);
void tcPollDiscovery(char* name, char* address, char* port, char* status, char* mac);
void tcEndDiscovery();

// ---- Debug-kernel (DBG) requests.
struct TargetRegisters;   // tc_messages.h

void tcResetTarget();
void tcSendResetCommand();
void tcSetRemoteBaudRate(std::uint32_t rate);
void tcPollDebug();
void tcStartProgram();
void tcStopProgram();
void tcRunProgram();
// kind 2 instruction, 3 source; over 1 step over, 0 step into.
void tcSingleStep(int kind, int over);
void tcReadRegisters();
void tcWriteRegisters(TargetRegisters registers);
void tcGetEnabledOptions(std::uint8_t& bits, std::uint8_t& maxWatches, std::uint8_t& maxBreakpoints);
void tcToggleBreakpoint(std::uint32_t address, std::uint8_t flags, std::uint16_t value);
void tcClearBreakpoints();
void tcAddWatch(std::uint8_t page, std::uint16_t offset, std::uint8_t length);
void tcDeleteWatch(std::uint16_t index);
// Nothing while the last run's WATCHDATA is still due; a run whose data did
// not come within a request's time is over, and a new one is sent.
void tcRunWatches();
// The WATCHDATA that arrives now answers the running watches (and ends
// their run): the board sends it after the run's acknowledgement.
bool tcTakeWatchRunAnswer();
void tcDeleteAllWatches();
void tcSendStdioChar(std::uint8_t character);
void tcSendStdioCharCount(std::uint8_t count);
void tcSetSendFlag(int bit, bool on);
// Where watch n's code starts; 0 for n outside the buffer.
std::uint32_t tcGetWatchLocation(std::uint16_t n);
// Copies the first 10 bytes of record n (status, type, declarator, value);
// nothing for n outside the buffer.
void tcCopyWatchResult(std::uint16_t n, std::uint8_t* out);
