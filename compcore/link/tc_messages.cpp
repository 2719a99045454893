// The slot table of the target's messages and their handlers.
#include "compcore/link/tc_messages.h"

#include "compcore/link/connection.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/target_events.h"
#include "compcore/link/tc_requests.h"
#include "platform/services/modal_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

TargetRegisters gTargetRegisters;

namespace {

constexpr const char* kErrorCaption = "error";
// The acknowledgement of one STDIO message: its subtype with the ACK bit.
constexpr int kStdioAck = kDbgStdio | 0x80;

// A stop (or the start's answer) arrived: the program stands there.
void noteStopReported()
{
    ++gTcState.stopsReported;
    gTcState.programStopped = true;
}

struct Registration {
    int type;
    int subtype;
    LinkHandler handler;
    bool wait;
    bool reply;
};

// In the order of registration. Subtypes not listed stay unregistered.
const Registration kRegistrations[] = {
    {kLinkSys, kSysRead, nullptr, true, true},
    {kLinkSys, kSysWrite, nullptr, true, true},
    {kLinkSys, kSysNoop, nullptr, true, true},
    {kLinkSys, kSysNak, onSystemNak, true, false},
    {kLinkSys, kSysTargetText, onTargetText, true, false},
    {kLinkSys, kSysFlashData, nullptr, true, true},
    {kLinkDbg, kDbgNoop, nullptr, true, true},
    {kLinkDbg, kDbgLoginAnswer, nullptr, false, true},
    {kLinkDbg, kDbgColdLoader, nullptr, false, true},
    {kLinkDbg, kDbgPilotHeader, nullptr, true, true},
    {kLinkDbg, kDbgPilotBody, nullptr, true, true},
    {kLinkDbg, kDbgLoaderExtension59, nullptr, true, true},
    {kLinkDbg, kDbgLoaderExtension58, nullptr, true, true},
    {kLinkDbg, kDbgLoaderCommand, nullptr, true, true},
    {kLinkDbg, kDbgLoaderDropped, onLinkDropped, false, false},
    {kLinkDbg, kDbgStartProgram, onProgramStarted, true, false},
    {kLinkDbg, kDbgRunProgram, nullptr, true, true},
    {kLinkDbg, kDbgRegisterData, onRegisterData, true, false},
    {kLinkDbg, kDbgAsmData, onAsmData, false, false},
    {kLinkDbg, kDbgStackData, onStackData, false, false},
    {kLinkDbg, kDbgWatchData, onWatchData, false, false},
    {kLinkDbg, kDbgStopProgram, nullptr, true, true},
    {kLinkDbg, kDbgSingleStep, nullptr, true, true},
    {kLinkDbg, kDbgStdio, onStdioData, false, false},
    {kLinkDbg, kDbgToggleBreakpoint, nullptr, true, true},
    {kLinkDbg, kDbgAtBreakpoint, onStopReport, false, false},
    {kLinkDbg, kDbgClearBreakpoints, nullptr, true, true},
    {kLinkDbg, kDbgSetSendFlags, nullptr, true, true},
    {kLinkDbg, kDbgAddWatch, nullptr, true, true},
    {kLinkDbg, kDbgDeleteWatch, nullptr, true, true},
    {kLinkDbg, kDbgDeleteAllWatches, nullptr, true, true},
    {kLinkDbg, kDbgExecWatch, nullptr, true, true},
    {kLinkDbg, kDbgExecAllWatches, nullptr, true, true},
    {kLinkDbg, kDbgWriteRegisterData, nullptr, true, true},
    {kLinkDbg, kDbgReset, nullptr, true, true},
    {kLinkDbg, kDbgSendChar, onStdioCharRequest, false, false},
    {kLinkDbg, kDbgCharReady, nullptr, true, true},
    {kLinkDbg, kDbgEnabledOptions, nullptr, true, true},
    {kLinkDbg, kDbgLoaderExtension26, nullptr, true, true},
    {kLinkDbg, kDbgLoaderExtension27, nullptr, true, true},
    {kLinkSys, kSysInfoProbe, nullptr, true, true},
    {kLinkSys, kSysStartBios, nullptr, false, true},
    {kLinkSys, kSysSetBaudRate, nullptr, true, true},
    {kLinkDbg, kDbgRemoteBaudRate, nullptr, true, true},
    {kLinkSys, kSysEraseFlash, nullptr, true, true},
};
static_assert(std::size(kRegistrations) == 45, "the slot table has 45 rows");

std::uint16_t le16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void putLe16(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// Lets the reader go on while this handler works (it may send requests
// whose answers the reader must receive).
void releaseReader()
{
    if (InSendMessage()) {
        ReplyMessage(0);
    }
}

} // namespace

TargetRegisters registersOfRecord(const std::uint8_t* record)
{
    TargetRegisters registers;
    registers.af = le16(record + kRecordAf);
    registers.bc = le16(record + kRecordBc);
    registers.de = le16(record + kRecordDe);
    registers.hl = le16(record + kRecordHl);
    registers.sp = le16(record + kRecordSp);
    registers.pc = ADDR24{le16(record + kRecordPc), record[kRecordXpc], 0};
    registers.ix = le16(record + kRecordIx);
    registers.iy = le16(record + kRecordIy);
    registers.afAlt = le16(record + kRecordAfAlt);
    registers.bcAlt = le16(record + kRecordBcAlt);
    registers.deAlt = le16(record + kRecordDeAlt);
    registers.hlAlt = le16(record + kRecordHlAlt);
    return registers;
}

RegisterRecord registerRecordOf(const TargetRegisters& registers, std::uint8_t interruptPriority)
{
    RegisterRecord record = {};
    std::uint8_t* bytes = record.bytes;
    putLe16(bytes + kRecordSp, registers.sp);
    bytes[kRecordXpc] = registers.pc.page;
    putLe16(bytes + kRecordAfAlt, registers.afAlt);
    putLe16(bytes + kRecordBcAlt, registers.bcAlt);
    putLe16(bytes + kRecordDeAlt, registers.deAlt);
    putLe16(bytes + kRecordHlAlt, registers.hlAlt);
    putLe16(bytes + kRecordAf, registers.af);
    putLe16(bytes + kRecordBc, registers.bc);
    putLe16(bytes + kRecordDe, registers.de);
    putLe16(bytes + kRecordHl, registers.hl);
    putLe16(bytes + kRecordIx, registers.ix);
    putLe16(bytes + kRecordIy, registers.iy);
    bytes[kRecordIp] = interruptPriority;
    putLe16(bytes + kRecordPc, registers.pc.offset);
    return record;
}

void tcRegisterMessages()
{
    for (const Registration& row : kRegistrations) {
        linkRegisterSlot(row.type, row.subtype, row.handler, 0, row.wait, row.reply);
    }
}

void onSystemNak(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    // Bytes the target left out print as 00.
    auto byteAt = [&](std::size_t i) { return i < length ? data[i] : 0u; };
    char text[80];
    std::snprintf(text, sizeof text, "System Nak - reason: %02x type: %02x, subtype: %02x", byteAt(0), byteAt(1),
                  byteAt(2));
    showMessageBox(text, kErrorCaption);
}

void onTargetText(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    tcAbort();
    // The text starts at offset 4; the value at offset 2 sizes the target's
    // buffer, and the payload bounds it too.
    constexpr std::size_t kTextStart = 4;
    std::string text;
    if (length > kTextStart) {
        const std::size_t size = std::min<std::size_t>(le16(data + 2), length - kTextStart);
        const auto* start = reinterpret_cast<const char*>(data + kTextStart);
        text.assign(start, strnlen(start, size));
    }
    showMessageBox(text.c_str(), kErrorCaption);
}

void onLinkDropped(const std::uint8_t*, std::uint16_t, std::uintptr_t)
{
    tcSetLinkEvent(kEventLoaderDropped, kLinkDbg, kDbgLoaderDropped);
}

void onProgramStarted(const std::uint8_t*, std::uint16_t, std::uintptr_t)
{
    gTcState.awaitingStop = false;
    gTcState.starting = false;
    noteStopReported();
    releaseReader();
    reportTargetStopped(gStopStatus);
}

void onRegisterData(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    if (length < kRegisterRecordSize) {
        return;   // not a whole record: keep the registers of the last stop
    }
    gTargetRegisters = registersOfRecord(data);
    gStopStatus = data[kRecordIp];
}

void onAsmData(const std::uint8_t*, std::uint16_t, std::uintptr_t) {}

void onStackData(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    reportStackData(data, length);
}

void onWatchData(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    std::memcpy(gWatchResults, data, std::min<std::size_t>(length, sizeof gWatchResults));
    if (!tcTakeWatchRunAnswer()) {
        return;   // no run's answer: the buffer only
    }
    // The run is over whatever else goes on; but its results, asked for
    // before a watch was deleted or the program started again, no longer
    // fit the list or the program: the run the delete or the start is
    // followed by shows instead.
    if (gTcState.deletingWatch || gTcState.starting) {
        return;
    }
    releaseReader();
    reportWatchResults();
}

void onStdioData(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    reportStdioOutput(data, length);
    // Every STDIO message is acknowledged; a failed acknowledgement means a
    // broken link, which the next request reports.
    linkSendMessage(kLinkDbg, kStdioAck, nullptr, 0);
    releaseReader();
}

void onStopReport(const std::uint8_t*, std::uint16_t, std::uintptr_t)
{
    gTcState.awaitingStop = false;
    noteStopReported();
    releaseReader();
    reportTargetStopped(gStopStatus);
}

void onStdioCharRequest(const std::uint8_t*, std::uint16_t, std::uintptr_t)
{
    reportCharRequest();
}
