// The link operations: plain functions over the one current connection that
// open (or keep), close and abort the link and pass requests on. Each returns
// a link error code, 0 for success.
#pragma once

#include "compcore/link/connection.h"
#include "compcore/link/ethernet_connection.h"
#include "compcore/link/serial_connection.h"

#include <windows.h>

extern TConnection* gCurrentConnection;
extern TSerialConnection* gSerialConnection;
extern TEthernetConnection* gTcpConnection;
extern HWND gLinkOwner;
extern TCOptionsType gLinkOptions;
extern std::int32_t gLinkMode;
extern std::uint8_t gUsbSerialFlag;
extern std::int32_t gUsbSerialDelay;
extern std::int32_t gLinkBusy;
extern std::uint8_t gAbortRequested;

// True when the link must be opened anew for these owner, options and mode.
bool linkOptionsChanged(HWND owner, const TCOptionsType& options, int mode);

int linkOpen(HWND owner, TCOptionsType options, int mode, PassPhraseProvider provider);
int linkClose();
int linkAbort();
// The current link's reader has ended (the other side closed the link):
// every request on it fails at once.
bool linkReaderEnded();
// A request of (type, subtype) waits for its answer and has not had it.
bool linkAwaitingAnswer(int type, int subtype);
// Errors of the mode switch are thrown to the caller as xConnectionErr.
void linkSetMode(int mode);
int linkGetMode();
int linkSetRetries(std::int32_t retries);
int linkGetRetries(std::int32_t& retries);
int linkSetTimeout(std::int32_t ms);
int linkGetTimeout(std::int32_t& ms);
int linkGetLinkEvent(LinkEvent& event);
int linkSetLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype);
int linkRegisterSlot(int type, int subtype, LinkHandler handler, std::uintptr_t userData, bool wait, bool reply);
RequestSlot linkGetSlot(int type, int subtype);
int linkSetTraceHooks(TraceHook sendHeader, TraceHook receiveHeader, TraceDumpHook dump,
                      TracePortStateHook portState, TraceHook portClosed, TraceHook timeStamp,
                      std::uint8_t nonPacketWrites, std::uint8_t nonPacketReads);
// A request by its slot; a reply fills `data`, at most `replyCapacity` bytes
// (default: `length`).
int linkSend(int type, int subtype, std::uint8_t* data, std::size_t length,
             std::size_t replyCapacity = kReplyCapacityFromLength);
// One message without waiting; for a handler's acknowledgement, so it leaves
// the waits and the abort of the request in progress alone.
int linkSendMessage(int type, int subtype, const std::uint8_t* data, std::size_t length);
int linkGetOptions(TCOptionsType& options);
int linkSetUsbSerialOptions(std::uint8_t flag, std::int32_t delayMs);
int linkGetUsbSerialOptions(std::uint8_t& flag, std::int32_t& delayMs);

// Bracket every operation that sends or waits.
void linkEnter();
void linkLeave();
