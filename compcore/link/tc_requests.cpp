// The target requests over the link operations.
#include "compcore/link/tc_requests.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/output_files.h"
#include "compcore/base/output_names.h"
#include "compcore/link/discovery.h"
#include "compcore/link/kernel_requests.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/loader_senders.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/trace_log.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "platform/services/status_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

TcState gTcState;
bool gTcOpening = false;
std::uint16_t gStopStatus = 0;
std::uint8_t gSendFlags = 0;
WatchResult gWatchResults[kWatchResultCount];

namespace {

constexpr const char* kErrorCaption = "error";

// Link codes and the message each is reported with; a code outside the
// table is a plain communication failure.
struct ErrorMapping {
    int code;
    std::uint32_t message;
    bool throws;   // false: a box only, the request goes on
};
constexpr ErrorMapping kErrorMappings[] = {
    {253, 5166, false},   // the target cannot run watches
    {254, 5165, false},   // ... step instructions
    {255, 5164, false},   // ... keep breakpoints
    {kLinkSerialOpenFailed, 5162, true},
    {kLinkSerialSettingsRefused, 5161, true},
    {kLinkNoAnswer, 5160, true},
    {kLinkAborted, 5163, true},
    {kLinkColdLoaderNoDsr, 4000, true},
    {kLinkColdLoaderFileMissing, 5151, true},
    {kLinkPilotBiosFileUnusable, 5152, true},
};
constexpr std::uint32_t kCommunicationFailed = 5033;

// Link event kinds and the texts they are reported with (type, subtype).
constexpr std::uint32_t kEventTexts[] = {5170, 5168, 5167};
constexpr const char* kLoaderDroppedText = "Loader dropped connection with Vireon";

// Shows the status text (none for a null one), runs the operation, reports
// a failure and clears the text.
template <typename Operation>
void runRequest(const char* status, Operation operation)
{
    if (status) {
        showStatusText(status);
    }
    const int code = operation();
    if (code != kLinkOk) {
        tcReportError(code);
    }
    if (status) {
        showStatusText("");
    }
}

void closeHandle(HANDLE& handle)
{
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
}

// Tracing starts with the first open: a file already open (a reopen) is
// written on. A folder where the file cannot be made leaves tracing silent.
void openTrace()
{
    if (!gTcTraceSettings.enabled) {
        return;
    }
    if (gTcState.traceFile == INVALID_HANDLE_VALUE) {
        gTcState.traceFile = CreateFileA(kTraceFileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (gTcState.traceMutex == INVALID_HANDLE_VALUE) {
        HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
        gTcState.traceMutex = mutex ? mutex : INVALID_HANDLE_VALUE;
    }
}

// Sets a flag for its lifetime, also when an exception passes.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

// A link opened or closed awaits nothing: no answer of the link before may
// end a request, or leave one waiting, on the next.
void forgetAwaitedAnswers()
{
    gTcState.awaitingStop = false;
    gTcState.starting = false;
    gTcState.watchesRunning = false;
    gTcState.watchRunAcknowledged = false;
}

// The running watches' data has not come within a request's time of their
// acknowledgement (the board lost it, or it comes too late to show).
bool watchDataOverdue()
{
    if (!gTcState.watchRunAcknowledged) {
        return false;   // the run still waits for its acknowledgement
    }
    const std::uint32_t tries = static_cast<std::uint32_t>(std::max<std::int32_t>(tcGetRetries(), 0)) + 1;
    const std::uint32_t budget = static_cast<std::uint32_t>(std::max<std::int32_t>(tcGetTimeout(), 0)) * tries;
    return GetTickCount() - gTcState.watchRunAcknowledgedAt > budget;
}

} // namespace

// ---- Connection and link control.

void tcOpenConnection(HWND owner, TCOptionsType options, int mode, PassPhraseProvider provider)
{
    showStatusText("Opening Connection");
    // A new link: its failures are its own again.
    gTcState.closedAfterFailure = false;
    gTcOpening = true;
    const int code = linkOpen(owner, options, mode, provider);
    gTcOpening = false;
    if (code != kLinkOk) {
        tcReportError(code);
    }
    gSendFlags = kSendRegisterDataOnly;
    std::memset(gWatchResults, 0, sizeof gWatchResults);
    gTcState.linkOpen = true;
    forgetAwaitedAnswers();
    openTrace();
    showStatusText("");
}

bool tcIsConnected()
{
    return gTcState.linkOpen;
}

bool tcLinkLost()
{
    return gTcState.linkOpen && linkReaderEnded();
}

void tcAbort()
{
    linkAbort();
}

void tcCloseConnection()
{
    showStatusText("Closing Connection");
    const int code = linkClose();
    if (code == kLinkNotConnected) {
        tcReportError(code);
    }
    if (code == kLinkBusyClose) {
        // A request still runs: it is ended, and the link counts as open
        // until a later close goes through.
        tcAbort();
        return;
    }
    gTcState.linkOpen = false;
    gTcState.programStopped = false;
    forgetAwaitedAnswers();
    closeHandle(gTcState.traceFile);
    closeHandle(gTcState.traceMutex);
    showStatusText("");
}

void tcCloseAfterFailure()
{
    // Only a link that was open has requests to silence: a failure met with
    // the link closed (a compile's) leaves the next request's failure its own.
    if (gTcState.linkOpen) {
        gTcState.closedAfterFailure = true;
    }
    tcAbort();
    tcCloseConnection();
}

void tcInstallTraceHooks()
{
    if (gTcTraceSettings.enabled) {
        installTraceHooks();
    }
}

void tcGetLinkEvent(LinkEvent& event)
{
    linkGetLinkEvent(event);
}

void tcSetLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype)
{
    linkSetLinkEvent(kind, type, subtype);
}

void tcReportLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype)
{
    if (kind == kEventLoaderDropped) {
        showMessageBox(kLoaderDroppedText, kErrorCaption);
        return;
    }
    if (kind < 0 || kind >= static_cast<std::int32_t>(std::size(kEventTexts))) {
        return;
    }
    char format[256];
    loadResourceStringInto(kEventTexts[kind], format, sizeof format);
    char text[80];
    std::snprintf(text, sizeof text, format, static_cast<int>(type), static_cast<int>(subtype));
    showMessageBox(text, kErrorCaption);
}

void tcSetRetries(std::int32_t retries)
{
    linkSetRetries(retries);
}

std::int32_t tcGetRetries()
{
    std::int32_t retries = 0;
    linkGetRetries(retries);
    return retries;
}

void tcSetTimeout(std::int32_t ms)
{
    linkSetTimeout(ms);
}

std::int32_t tcGetTimeout()
{
    std::int32_t ms = 0;
    linkGetTimeout(ms);
    return ms;
}

void tcSetUsbSerialOptions(bool useConverter, std::int32_t delayMs)
{
    linkSetUsbSerialOptions(useConverter ? 1 : 0, delayMs);
}

void tcGetUsbSerialOptions(std::uint8_t& useConverter, std::int32_t& delayMs)
{
    linkGetUsbSerialOptions(useConverter, delayMs);
}

void tcSendMessage(int type, int subtype, const std::uint8_t* data, std::size_t length)
{
    runRequest(nullptr, [&] { return linkSendMessage(type, subtype, data, length); });
}

void tcReportError(int code)
{
    showStatusText("Communication error");
    // A request that a close for an already reported failure ended (its
    // wait aborted: "cancelled"), or that was sent after that close ("failed"),
    // says nothing new: the user has one box for the one failure.
    const bool afterFailure = gTcState.closedAfterFailure;
    std::uint32_t message = kCommunicationFailed;
    for (const ErrorMapping& mapping : kErrorMappings) {
        if (mapping.code != code) {
            continue;
        }
        if (!mapping.throws) {
            if (!afterFailure) {
                showMessageBox(loadResourceString(mapping.message), kErrorCaption);
            }
            return;
        }
        message = mapping.message;
        break;
    }
    if (afterFailure) {
        throw xTCErrAfterFailure(message, kTcErrorSource, kTcErrorLine);
    }
    throw xTCErr(message, kTcErrorSource, kTcErrorLine);
}

// ---- Loader (SYS) requests.

void tcReadPhysical(std::uint32_t address, std::uint16_t length, std::uint8_t* buffer)
{
    runRequest("Sending Read Packet", [&] { return linkReadPhysical(address, length, buffer); });
}

void tcReadLogical(ADDR24 address, std::uint16_t length, std::uint8_t* buffer)
{
    runRequest("Sending Read Packet",
               [&] { return linkReadLogical(address.page, address.offset, length, buffer); });
}

void tcWritePhysical(std::uint32_t address, std::uint16_t length, const std::uint8_t* data)
{
    runRequest("Sending Write Packet", [&] { return linkWritePhysical(address, length, data); });
}

void tcWriteLogical(ADDR24 address, std::uint16_t length, const std::uint8_t* data)
{
    runRequest("Sending Write Packet",
               [&] { return linkWriteLogical(address.page, address.offset, length, data); });
}

void tcWriteFilePackets(const char* path, const char* extension, std::uint32_t offset, std::uint32_t base,
                        std::uint32_t count, TcPacketFilter filter, std::uint16_t filterArgument,
                        std::uint32_t fileOffset)
{
    // A compile's own file, renamed into place only when the compile ends.
    if (extension && *extension == '.')
        ++extension;
    const std::string file = outputReadPath(outputStem(path) + "." + (extension ? extension : ""));
    runRequest("Sending Write Packets", [&] {
        return linkWriteFilePackets(file.c_str(), offset, base, count, filter, filterArgument, fileOffset,
                                    [](const std::string& text) { showStatusText(text.c_str()); });
    });
}

bool tcEraseFlash(std::uint32_t value)
{
    const int code = linkEraseFlash(value);
    // The user's Cancel is no refused erase: what it cancelled ends here.
    if (code == kLinkAborted || code == kLinkQuit) {
        tcReportError(code);
    }
    return code != kLinkOk;
}

void tcStartBios(std::uint8_t mode)
{
    runRequest(nullptr, [&] { return linkStartBios(mode); });
}

bool tcSetBaudRate(std::uint32_t rate)
{
    bool accepted = true;
    runRequest("Setting baud rate", [&] {
        const int code = linkSetBaudRate(rate);
        if (code == kLinkNegativeReply) {
            accepted = false;
            return static_cast<int>(kLinkOk);
        }
        return code;
    });
    return accepted;
}

void tcReadBoardInfo(IdBlock& block, std::int16_t& productID, std::uint8_t& ramUnits, std::uint16_t& headerValue,
                     std::uint16_t& cpuId, std::uint8_t& clockUnits)
{
    runRequest("Reading board info",
               [&] { return linkReadBoardInfo(block, productID, ramUnits, headerValue, cpuId, clockUnits); });
}

bool tcCheckIdBlock(IdBlock block)
{
    return linkCheckIdBlock(block);
}

void tcSendFlashParameters(std::uint16_t sectorSize, std::uint16_t sectors, std::uint16_t flashSize,
                           std::uint16_t writeMode)
{
    runRequest("Sending flash parameters",
               [&] { return linkSendFlashParameters(flashSize, sectorSize, sectors, writeMode); });
}

void tcGetDebugTag(std::uint8_t* buffer, std::uint32_t location)
{
    showStatusText("Getting debug tag");
    std::uint8_t tag[2];
    if (linkReadPhysical((kPhysicalMask - location) & kPhysicalMask, sizeof tag, tag) == kLinkOk) {
        std::memcpy(buffer, tag, sizeof tag);
    }
    showStatusText("");
}

void tcSetDebugTag(std::uint16_t tag, std::uint32_t location)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8)};
    runRequest("Setting debug tag",
               [&] { return linkWritePhysical((kPhysicalMask - location) & kPhysicalMask, sizeof bytes, bytes); });
}

void tcPollSys()
{
    runRequest("Sending Poll", [] { return linkPollSys(); });
}

bool tcSendColdLoader(const char* path, std::int32_t baud)
{
    const int code = linkSendColdLoader(path ? path : "", baud);
    if (code != kLinkOk) {
        tcReportError(code);
        return false;
    }
    return true;
}

void tcSendPilotBios(const char* path, std::int32_t baud)
{
    runRequest("Sending pilot bios", [&] { return linkSendPilotBios(path ? path : "", baud); });
}

void tcStartDiscovery(std::uint16_t port)
{
    runRequest("Initializing Discovery", [&] { return linkStartDiscovery(port); });
}

void tcPollDiscovery(char* name, char* address, char* port, char* status, char* mac)
{
    runRequest("Discovering attached loaders",
               [&] { return linkPollDiscovery(name, address, port, status, mac); });
}

void tcEndDiscovery()
{
    runRequest("Ending Discovery", [] { return linkEndDiscovery(); });
}

// ---- Debug-kernel (DBG) requests.

void tcResetTarget()
{
    gTcState.programStopped = false;
    runRequest("Reseting target", [] { return linkResetTarget(); });
}

void tcSendResetCommand()
{
    gTcState.programStopped = false;
    runRequest("Reseting target", [] { return linkSendLoaderCommand(kLoaderResetTarget); });
}

void tcSetRemoteBaudRate(std::uint32_t rate)
{
    runRequest(nullptr, [&] { return linkSetRemoteBaudRate(rate); });
}

void tcPollDebug()
{
    runRequest("Sending Poll", [] { return linkPollDebug(); });
}

void tcStartProgram()
{
    showStatusText("Starting program");
    gTcState.awaitingStop = true;
    gTcState.starting = true;
    gTcState.programStopped = false;
    runRequest(nullptr, [] {
        const int code = linkStartProgram();
        if (code != kLinkOk) {
            // No answer of this start is awaited any more.
            gTcState.awaitingStop = false;
            gTcState.starting = false;
        }
        return code;
    });
    showStatusText("");
}

void tcStopProgram()
{
    showStatusText("Stopping program");
    gTcState.awaitingStop = true;
    runRequest(nullptr, [] {
        const int code = linkStopProgram();
        if (code != kLinkOk) {
            gTcState.awaitingStop = false;
        }
        return code;
    });
    showStatusText("");
}

void tcRunProgram()
{
    gTcState.programStopped = false;
    runRequest("Running program", [] { return linkRunProgram(); });
}

void tcSingleStep(int kind, int over)
{
    showStatusText("Sending Singlestep");
    gTcState.awaitingStop = true;
    gTcState.programStopped = false;
    runRequest(nullptr, [&] {
        const int code = linkSingleStep(kind, over);
        if (code != kLinkOk) {
            gTcState.awaitingStop = false;
        }
        return code;
    });
    showStatusText("");
}

void tcReadRegisters()
{
    runRequest("Reading registers", [] { return linkReadRegisters(); });
}

void tcWriteRegisters(TargetRegisters registers)
{
    // The place of execution and the interrupt priority are the stop's, not
    // the caller's.
    registers.pc = gTargetRegisters.pc;
    const RegisterRecord record = registerRecordOf(registers, static_cast<std::uint8_t>(gStopStatus));
    runRequest("Writing registers", [&] { return linkWriteRegisters(record); });
}

void tcGetEnabledOptions(std::uint8_t& bits, std::uint8_t& maxWatches, std::uint8_t& maxBreakpoints)
{
    runRequest("Getting enabled options", [&] { return linkGetEnabledOptions(bits, maxWatches, maxBreakpoints); });
}

void tcToggleBreakpoint(std::uint32_t address, std::uint8_t flags, std::uint16_t value)
{
    runRequest("Toggling breakpoint", [&] { return linkToggleBreakpoint(address, flags, value); });
}

void tcClearBreakpoints()
{
    runRequest("Removing all breakpoints", [] { return linkClearBreakpoints(); });
}

void tcAddWatch(std::uint8_t page, std::uint16_t offset, std::uint8_t length)
{
    const std::uint32_t location = static_cast<std::uint32_t>(page) << 16 | offset;
    runRequest("Adding watch", [&] { return linkAddWatch(location, length); });
}

void tcDeleteWatch(std::uint16_t index)
{
    runRequest("Deleting watch", [&] {
        const FlagScope deleting(gTcState.deletingWatch);
        return linkDeleteWatch(index);
    });
}

void tcRunWatches()
{
    if (gTcState.watchesRunning && !watchDataOverdue()) {
        return;
    }
    runRequest("Running watches", [] {
        gTcState.watchesRunning = true;
        gTcState.watchRunAcknowledged = false;
        const int code = linkRunWatches();
        // Without a link nothing went out, and no data will come.
        if (code != kLinkOk || !gTcState.linkOpen) {
            gTcState.watchesRunning = false;
            return code;
        }
        // The data may have come inside the wait, right behind the
        // acknowledgement.
        if (gTcState.watchesRunning) {
            gTcState.watchRunAcknowledged = true;
            gTcState.watchRunAcknowledgedAt = GetTickCount();
        }
        return code;
    });
}

bool tcTakeWatchRunAnswer()
{
    // Data that comes before the run's acknowledgement is an earlier run's
    // (or a stop's): the board acknowledges a run before it sends its data.
    if (!gTcState.watchesRunning || linkAwaitingAnswer(kLinkDbg, kDbgExecAllWatches)) {
        return false;
    }
    gTcState.watchesRunning = false;
    gTcState.watchRunAcknowledged = false;
    return true;
}

void tcDeleteAllWatches()
{
    runRequest("Deleting watches", [] { return linkDeleteAllWatches(); });
}

void tcSendStdioChar(std::uint8_t character)
{
    runRequest("Sending stdio char", [&] { return linkSendStdioChar(character); });
}

void tcSendStdioCharCount(std::uint8_t count)
{
    runRequest("Sending stdio char count", [&] { return linkSendStdioCharCount(count); });
}

void tcSetSendFlag(int bit, bool on)
{
    const std::uint8_t mask = static_cast<std::uint8_t>((1u << bit) & 0xFF);
    gSendFlags = static_cast<std::uint8_t>(on ? gSendFlags | mask : gSendFlags & ~mask);
    runRequest("Setting send flags", [] { return linkSetSendFlags(gSendFlags); });
}

std::uint32_t tcGetWatchLocation(std::uint16_t n)
{
    if (n >= kWatchResultCount) {
        return 0;
    }
    if (n == 0) {
        return gWatchResults[0].location;
    }
    const WatchResult& previous = gWatchResults[n - 1];
    return previous.location + static_cast<std::uint32_t>(static_cast<std::int32_t>(previous.codeSize));
}

void tcCopyWatchResult(std::uint16_t n, std::uint8_t* out)
{
    if (n >= kWatchResultCount) {
        return;
    }
    std::memcpy(out, &gWatchResults[n], 10);
}
