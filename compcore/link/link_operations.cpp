// The link operations over the one current connection.
#include "compcore/link/link_operations.h"

#include "compcore/project/pass_phrase.h"

#include <cstring>

TConnection* gCurrentConnection = nullptr;
TSerialConnection* gSerialConnection = nullptr;
TEthernetConnection* gTcpConnection = nullptr;
HWND gLinkOwner = nullptr;
TCOptionsType gLinkOptions;
std::int32_t gLinkMode = 0;
std::uint8_t gUsbSerialFlag = 0;
std::int32_t gUsbSerialDelay = 2000;
std::int32_t gLinkBusy = 0;
std::uint8_t gAbortRequested = 0;

namespace {
// linkEnter now, linkLeave on every path.
class LinkBusy {
public:
    LinkBusy() { linkEnter(); }
    ~LinkBusy() { linkLeave(); }
    LinkBusy(const LinkBusy&) = delete;
    LinkBusy& operator=(const LinkBusy&) = delete;
};

// The TCP branch of the open: a new connection, the login slots, the
// connect, the challenge wait and the session start.
void openTcpLink(HWND owner, const TCOptionsType& options, int mode, PassPhraseProvider provider)
{
    if (gTcpConnection) {
        if (gCurrentConnection == gTcpConnection) {
            gCurrentConnection = nullptr;
        }
        delete gTcpConnection;   // closes it first
        gTcpConnection = nullptr;
    }
    gTcpConnection = new TEthernetConnection(owner);
    gCurrentConnection = gTcpConnection;
    TEthernetConnection& connection = *gTcpConnection;

    connection.registerSlot(kLinkDbg, kDbgChallenge, TEthernetConnection::challengeReply,
                            reinterpret_cast<std::uintptr_t>(provider), true, false);
    connection.registerSlot(kLinkDbg, kDbgChallengeAnswer, nullptr, 0, false, false);
    connection.registerSlot(kLinkDbg, kDbgSessionStart, nullptr, 0, true, true);
    connection.setOptions(options);
    try {
        connection.connectTcp(mode);
        connection.sendAndWait(kLinkDbg, kDbgChallenge, nullptr, 0, true);

        std::uint8_t start = kSessionStartValue;
        try {
            connection.request(kLinkDbg, kDbgSessionStart, &start, 1);
        } catch (const xConnectionErr& error) {
            // The board may not answer the session start, or refuse it; but
            // a board that dropped the connection (for example on a wrong
            // pass phrase) makes the open fail.
            if (!connection.readerRunning()) {
                const std::int32_t code = connection.readerExitCode();
                throw xConnectionErr(code != 0 ? code : error.code());
            }
            if (error.code() != kLinkNoAnswer && error.code() != kLinkNegativeReply) {
                throw;
            }
        }
    } catch (...) {
        // A board that drops the link once its challenge was answered with a
        // phrase refused that phrase: it is not kept for the next open.
        if (connection.answeredWithPhrase() && !connection.readerRunning()) {
            passPhraseRefused();
        }
        // A half-made link (connected but not logged in) must not pass for
        // an open one at the next open.
        connection.close();
        throw;
    }
}
// The serial branch of the open: the one serial connection object (made
// when none exists) becomes current and opens its port with the options.
void openSerialLink(HWND owner, const TCOptionsType& options, int mode)
{
    if (!gSerialConnection) {
        gSerialConnection = new TSerialConnection(owner);
    }
    gCurrentConnection = gSerialConnection;
    gSerialConnection->makeCurrent();
    if (gSerialConnection->isOpen() && gSerialConnection->mode() == 1 && !gSerialConnection->readerRunning()) {
        gSerialConnection->close();   // its framed reader has ended: start anew
    }
    gSerialConnection->setOptions(options);
    gSerialConnection->openPort(mode);
}
} // namespace

void linkEnter()
{
    // A cancel belongs to the request it ended: the next one starts clear
    // (a nested request leaves the outer one's cancel alone).
    if (gLinkBusy++ == 0) {
        gAbortRequested = 0;
    }
    if (gCurrentConnection) {
        gCurrentConnection->clearAbort();
    }
}

void linkLeave()
{
    --gLinkBusy;
}

bool linkOptionsChanged(HWND owner, const TCOptionsType& options, int mode)
{
    if (owner != gLinkOwner) {
        return true;
    }
    if ((options.useTcp != 0) != (gLinkOptions.useTcp != 0)) {
        return true;
    }
    if (options.useTcp) {
        if (std::strcmp(options.netAddress, gLinkOptions.netAddress) != 0 || options.tcpPort != gLinkOptions.tcpPort ||
            std::strcmp(options.tcpName, gLinkOptions.tcpName) != 0) {
            return true;
        }
        // Over TCP the mode is only stored: the link stays open.
        if (mode != gLinkMode && gCurrentConnection) {
            gCurrentConnection->setMode(mode);
        }
    } else if (options.comPort != gLinkOptions.comPort || options.biosBaud != gLinkOptions.biosBaud ||
               options.dtrControl != gLinkOptions.dtrControl || options.rtsControl != gLinkOptions.rtsControl ||
               options.stopBits != gLinkOptions.stopBits || mode != gLinkMode) {
        return true;
    }
    // A link whose reader has ended (the board dropped it, or a bad frame
    // ended it) answers nothing any more: it is opened anew.
    return !gCurrentConnection || !gCurrentConnection->isOpen() ||
           ((options.useTcp || mode == 1) && !gCurrentConnection->readerRunning());
}

int linkOpen(HWND owner, TCOptionsType options, int mode, PassPhraseProvider provider)
{
    // A negative retry count or time-out read from a project would make
    // waits that never end; what is recorded and used is bounded.
    options = boundedLinkOptions(options);
    gAbortRequested = 0;
    LinkBusy busy;
    try {
        if (linkOptionsChanged(owner, options, mode)) {
            // Inside another link operation the connection in use must not
            // be replaced under it.
            const bool replacesInUse = options.useTcp ? gTcpConnection != nullptr : gSerialConnection != nullptr;
            if (gLinkBusy > 1 && replacesInUse) {
                return kLinkBusyClose;
            }
            if (options.useTcp) {
                openTcpLink(owner, options, mode, provider);
            } else {
                openSerialLink(owner, options, mode);
            }
        }
        gLinkOwner = owner;
        gLinkOptions = options;
        gLinkMode = mode;
        return kLinkOk;
    } catch (const xConnectionErr& error) {
        return error.code();
    }
}

int linkClose()
{
    try {
        // The current connection and every other one: no reader may stay
        // live behind a closed link.
        TConnection* const all[] = {gCurrentConnection, gSerialConnection, gTcpConnection};
        for (std::size_t i = 0; i < 3; ++i) {
            bool seen = false;
            for (std::size_t j = 0; j < i; ++j) {
                seen = seen || all[j] == all[i];
            }
            if (all[i] && !seen) {
                all[i]->close();
            }
        }
        if (gLinkBusy != 0) {
            return kLinkBusyClose;
        }
        delete gSerialConnection;
        delete gTcpConnection;
        gSerialConnection = nullptr;
        gTcpConnection = nullptr;
        gCurrentConnection = nullptr;
        return kLinkOk;
    } catch (const xConnectionErr& error) {
        return error.code();
    }
}

bool linkReaderEnded()
{
    return gCurrentConnection && !gCurrentConnection->readerRunning();
}

bool linkAwaitingAnswer(int type, int subtype)
{
    return gCurrentConnection && gCurrentConnection->awaitingAnswer(type, subtype);
}

int linkAbort()
{
    if (gCurrentConnection && gLinkBusy != 0) {
        gCurrentConnection->abort();
        gAbortRequested = 1;
    }
    return kLinkOk;
}

void linkSetMode(int mode)
{
    if (gCurrentConnection) {
        gCurrentConnection->setMode(mode);
    }
}

int linkGetMode()
{
    return gCurrentConnection ? gCurrentConnection->mode() : 2;
}

int linkSetRetries(std::int32_t retries)
{
    if (gCurrentConnection) {
        gCurrentConnection->setRetries(retries);
    }
    return kLinkOk;
}

int linkGetRetries(std::int32_t& retries)
{
    if (gCurrentConnection) {
        retries = gCurrentConnection->getRetries();
    }
    return kLinkOk;
}

int linkSetTimeout(std::int32_t ms)
{
    if (gCurrentConnection) {
        gCurrentConnection->setTimeout(ms);
    }
    return kLinkOk;
}

int linkGetTimeout(std::int32_t& ms)
{
    if (gCurrentConnection) {
        ms = gCurrentConnection->getTimeout();
    }
    return kLinkOk;
}

int linkGetLinkEvent(LinkEvent& event)
{
    event.pending = false;
    if (gCurrentConnection) {
        gCurrentConnection->getLinkEvent(event);
    }
    return kLinkOk;
}

int linkSetLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype)
{
    if (gCurrentConnection) {
        gCurrentConnection->setLinkEvent(kind, type, subtype);
    }
    return kLinkOk;
}

int linkRegisterSlot(int type, int subtype, LinkHandler handler, std::uintptr_t userData, bool wait, bool reply)
{
    if (gCurrentConnection) {
        gCurrentConnection->registerSlot(type, subtype, handler, userData, wait, reply);
    }
    return kLinkOk;
}

RequestSlot linkGetSlot(int type, int subtype)
{
    return gCurrentConnection ? gCurrentConnection->getSlot(type, subtype) : RequestSlot();
}

int linkSetTraceHooks(TraceHook sendHeader, TraceHook receiveHeader, TraceDumpHook dump,
                      TracePortStateHook portState, TraceHook portClosed, TraceHook timeStamp,
                      std::uint8_t nonPacketWrites, std::uint8_t nonPacketReads)
{
    gLinkState.onSendHeader = sendHeader;
    gLinkState.onReceiveHeader = receiveHeader;
    gLinkState.onDump = dump;
    gLinkState.onPortState = portState;
    gLinkState.onPortClosed = portClosed;
    gLinkState.onTimeStamp = timeStamp;
    gLinkState.nonPacketWrites = nonPacketWrites != 0;
    gLinkState.nonPacketReads = nonPacketReads != 0;
    return kLinkOk;
}

int linkSend(int type, int subtype, std::uint8_t* data, std::size_t length, std::size_t replyCapacity)
{
    if (!gCurrentConnection) {
        return kLinkOk;
    }
    LinkBusy busy;
    try {
        gCurrentConnection->request(type, subtype, data, length, replyCapacity);
        return kLinkOk;
    } catch (const xConnectionErr& error) {
        return error.code();
    }
}

int linkSendMessage(int type, int subtype, const std::uint8_t* data, std::size_t length)
{
    if (!gCurrentConnection) {
        return kLinkOk;
    }
    try {
        gCurrentConnection->sendFrame(type, subtype, data, length);
        return kLinkOk;
    } catch (const xConnectionErr& error) {
        return error.code();
    }
}

int linkGetOptions(TCOptionsType& options)
{
    options = gLinkOptions;
    return kLinkOk;
}

int linkSetUsbSerialOptions(std::uint8_t flag, std::int32_t delayMs)
{
    gUsbSerialFlag = flag;
    gUsbSerialDelay = delayMs;
    return kLinkOk;
}

int linkGetUsbSerialOptions(std::uint8_t& flag, std::int32_t& delayMs)
{
    flag = gUsbSerialFlag;
    delayMs = gUsbSerialDelay;
    return kLinkOk;
}
