// The connection core shared by both media.
#include "compcore/link/connection.h"

#include "compcore/link/link_clock.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

LinkState gLinkState;

namespace {
// Ends the reader thread from inside its call chain; caught at its top.
struct ReaderExit {
    std::int32_t code;
};

// Runs a function when the scope ends, on every path.
template <typename Function>
class ScopeExit {
public:
    explicit ScopeExit(Function function) : function_(std::move(function)) {}
    ~ScopeExit() { function_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Function function_;
};

void callHook(TraceHook hook)
{
    if (hook) {
        hook();
    }
}

constexpr UINT_PTR kWaitTimerBase = 1000;
// How long a wait sleeps when only a key is queued: the key is not its to
// take, so the queue does not wake it.
constexpr DWORD kKeyQueuedSleepMs = 5;

// The next message of the owner and of its windows, other than a key's:
// 1, or 0 for a quit, or -1 when the owner is gone. A key pressed while a request waits stays
// queued for the program's own loop, which gives it to the accelerators: a
// key dispatched here would reach the window under the focus as a plain key
// (F9 pressed the moment a stop shows would be lost in the editor).
int nextOwnerMessage(HWND owner, MSG& message)
{
    for (;;) {
        if (!IsWindow(owner)) {
            return -1;
        }
        if (PeekMessageA(&message, owner, 0, WM_KEYFIRST - 1, PM_REMOVE) ||
            PeekMessageA(&message, owner, WM_KEYLAST + 1, 0xFFFFFFFFu, PM_REMOVE)) {
            return message.message == WM_QUIT ? 0 : 1;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kKeyQueuedSleepMs, QS_ALLINPUT);
    }
}

// The pending link event's word: subtype, type and kind in bytes 0-2, the
// pending bit, and the event's serial number in the high half.
constexpr std::uint64_t kEventPending = std::uint64_t{1} << 24;

std::uint64_t eventWord(std::int32_t kind, std::int32_t type, std::int32_t subtype, std::uint32_t serial)
{
    return (static_cast<std::uint64_t>(subtype) & 0xFF) | (static_cast<std::uint64_t>(type) & 0xFF) << 8 |
           (static_cast<std::uint64_t>(kind) & 0xFF) << 16 | kEventPending | static_cast<std::uint64_t>(serial) << 32;
}

std::uint32_t eventSerialOf(std::uint64_t word)
{
    return static_cast<std::uint32_t>(word >> 32);
}

// Hands one frame of the slot to the GUI thread's side: the claim of the
// waiting request (if any) takes it, a reply is copied, a handler runs on a
// copy of its own. Runs inside the reader's SendMessage.
void deliver(RequestSlot& slot, bool callback)
{
    const bool negative = slot.negative.load();
    const std::uint32_t eventSerial = slot.eventSerial.load();
    const std::uint16_t length = slot.length;
    // One delivery per claim: a second copy of the answer finds none.
    ReplyClaim* const claim = slot.claim;
    slot.claim = nullptr;
    if (claim) {
        claim->negative = negative;
        claim->eventSerial = eventSerial;
        slot.replyLength = length;
    } else if (!callback && slot.owedAnswers > 0) {
        --slot.owedAnswers;   // the late answer of an ended wait
    }
    if (callback) {
        // The handler gets data of its own: once it releases the reader
        // (ReplyMessage), the receive buffer takes the next frame.
        const std::vector<std::uint8_t> copy(slot.data, slot.data + (slot.data ? length : 0));
        static const std::uint8_t kNoData = 0;
        try {
            if (slot.handler) {
                slot.handler(copy.empty() ? &kNoData : copy.data(), length, slot.userData);
            }
        } catch (...) {
            // A failing handler must not end the reader: the message
            // counts as delivered.
        }
    } else {
        std::uint8_t* const buffer = claim ? claim->buffer : slot.replyBuffer;
        const std::size_t capacity = claim ? claim->capacity : slot.replyCapacity;
        if (buffer && slot.data) {
            std::memcpy(buffer, slot.data, std::min<std::size_t>(length, capacity));
        }
    }
    if (claim) {
        claim->delivered = true;
        // The wait sees its answer when its message retrieval returns: the
        // delivery came inside it as a sent message, which does not end the
        // retrieval, and the wait's timer ticks at the system's coarser
        // timer resolution (10 ms and more), not at the millisecond asked
        // for. A posted no-op ends the retrieval at once.
        PostMessageA(gLinkState.owner, WM_NULL, 0, 0);
    }
}
} // namespace

RequestSlot& RequestSlot::operator=(const RequestSlot& other)
{
    handler = other.handler;
    userData = other.userData;
    replyBuffer = other.replyBuffer;
    replyCapacity = other.replyCapacity;
    data = other.data;
    length = other.length;
    negative.store(other.negative.load());
    eventSerial.store(other.eventSerial.load());
    arrived.store(other.arrived.load());
    deliveriesSent.store(other.deliveriesSent.load());
    deliveriesTaken.store(other.deliveriesTaken.load());
    claim = other.claim;
    replyLength = other.replyLength;
    owedAnswers = other.owedAnswers;
    reply = other.reply;
    registered = other.registered;
    wait = other.wait;
    return *this;
}

LRESULT CALLBACK linkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
    case WM_QUIT:
        gLinkState.closingGlobal.store(kClosingByQuit);
        break;
    case WM_LINKCALLBACK:
    case WM_LINKREPLY: {
        auto* slot = reinterpret_cast<RequestSlot*>(lParam);
        if (!slot) {
            return 0;
        }
        // The reader waits for this message: the slot's delivery fields are
        // this frame's, and from here on the delivery counts as taken.
        slot->deliveriesTaken.store(slot->deliveriesSent.load());
        TConnection* connection = gLinkState.connection;
        // A closing link delivers nothing, so no wait can take the frame for
        // its answer: the wait ends as closed.
        if (!connection || connection->isClosing()) {
            return 0;
        }
        const std::uint32_t serial = gLinkState.connectionSerial;
        deliver(*slot, message == WM_LINKCALLBACK);
        // The handler may have closed and replaced the connection.
        if (gLinkState.connection == connection && gLinkState.connectionSerial == serial &&
            !connection->isClosing()) {
            slot->arrived.store(true);
        }
        return 0;
    }
    default:
        break;
    }
    if (gLinkState.savedWindowProc) {
        return CallWindowProcA(gLinkState.savedWindowProc, window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TConnection::TConnection(HWND owner, LinkMedium medium) : medium_(medium), receiver_(medium)
{
    // An object made without an owner (for loader discovery) leaves the link
    // that is current to its owner and its waits.
    if (owner || !gLinkState.connection) {
        gLinkState.owner = owner;
        gLinkState.closingGlobal.store(kNotClosing);
        gLinkState.connection = this;
        ++gLinkState.connectionSerial;
    }
    exitEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    answerEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

TConnection::~TConnection()
{
    if (readerThread_) {
        if (WaitForSingleObject(exitEvent_, 0) != WAIT_OBJECT_0) {
            TerminateThread(readerThread_, 0);
            WaitForSingleObject(readerThread_, 250);
        }
        CloseHandle(readerThread_);
        readerThread_ = nullptr;
    }
    if (gLinkState.connection == this) {
        HWND owner = gLinkState.owner;
        if (owner && IsWindow(owner) && gLinkState.savedWindowProc &&
            reinterpret_cast<WNDPROC>(GetWindowLongPtrA(owner, GWLP_WNDPROC)) == linkWindowProc) {
            SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gLinkState.savedWindowProc));
            gLinkState.savedWindowProc = nullptr;
        }
        gLinkState.connection = nullptr;
        ++gLinkState.connectionSerial;
    }
    if (exitEvent_) {
        CloseHandle(exitEvent_);
    }
    if (answerEvent_) {
        CloseHandle(answerEvent_);
    }
}

RequestSlot& TConnection::slot(int type, int subtype)
{
    return slots_[type & 1][subtype & kSubtypeMask];
}

const RequestSlot& TConnection::slot(int type, int subtype) const
{
    return slots_[type & 1][subtype & kSubtypeMask];
}

TCOptionsType boundedLinkOptions(const TCOptionsType& options)
{
    TCOptionsType bounded = options;
    bounded.serialRetryCount = boundedRetries(options.serialRetryCount);
    bounded.ethernetRetryCount = boundedRetries(options.ethernetRetryCount);
    bounded.serialResponseTimeout = boundedTimeout(options.serialResponseTimeout, kDefaultSerialResponseTimeoutMs);
    bounded.ethernetResponseTimeout =
        boundedTimeout(options.ethernetResponseTimeout, kDefaultEthernetResponseTimeoutMs);
    return bounded;
}

void TConnection::makeCurrent()
{
    if (gLinkState.connection != this) {
        gLinkState.connection = this;
        ++gLinkState.connectionSerial;
    }
}

void TConnection::setOptions(const TCOptionsType& options)
{
    options_ = boundedLinkOptions(options);
}

void TConnection::registerSlot(int type, int subtype, LinkHandler handler, std::uintptr_t userData, bool wait,
                               bool reply)
{
    RequestSlot& s = slot(type, subtype);
    s.handler = handler;
    s.userData = userData;
    s.replyBuffer = nullptr;
    s.replyCapacity = 0;
    s.data = nullptr;
    s.length = 0;
    s.arrived.store(false);
    s.registered = true;
    s.wait = wait;
    s.reply = reply;
}

RequestSlot TConnection::getSlot(int type, int subtype) const
{
    return slot(type, subtype);
}

void TConnection::setArrived(int type, int subtype, bool value)
{
    slot(type, subtype).arrived.store(value);
}

bool TConnection::isArrived(int type, int subtype) const
{
    return slot(type, subtype).arrived.load();
}

void TConnection::getLinkEvent(LinkEvent& out)
{
    std::uint64_t word = event_.load();
    do {
        if ((word & kEventPending) == 0) {
            out.pending = false;
            return;
        }
    } while (!event_.compare_exchange_weak(word, word & ~kEventPending));
    out.kind = static_cast<std::int32_t>(word >> 16 & 0xFF);
    out.type = static_cast<std::int32_t>(word >> 8 & 0xFF);
    out.subtype = static_cast<std::int32_t>(word & 0xFF);
    out.pending = true;
}

void TConnection::setLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype)
{
    recordLinkEvent(kind, type, subtype);
}

std::uint32_t TConnection::recordLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype)
{
    std::uint32_t serial = lastEventSerial_.fetch_add(1) + 1;
    if (serial == 0) {
        serial = lastEventSerial_.fetch_add(1) + 1;
    }
    event_.store(eventWord(kind, type, subtype, serial));
    return serial;
}

void TConnection::consumeLinkEvent(std::uint32_t serial)
{
    std::uint64_t word = event_.load();
    while ((word & kEventPending) != 0 && eventSerialOf(word) == serial &&
           !event_.compare_exchange_weak(word, word & ~kEventPending)) {
    }
}

void TConnection::abort()
{
    abortRequested_.store(true);
}

bool TConnection::readerRunning() const
{
    return readerThread_ && WaitForSingleObject(exitEvent_, 0) == WAIT_TIMEOUT;
}

void TConnection::setReplyBuffer(int type, int subtype, bool reply, std::uint8_t* buffer, std::size_t capacity)
{
    RequestSlot& s = slot(type, subtype);
    s.reply = reply;
    s.replyBuffer = reply ? buffer : nullptr;
    s.replyCapacity = reply ? capacity : 0;
}

std::size_t TConnection::sendFrame(int type, int subtype, const std::uint8_t* data, std::size_t length)
{
    if (length > kMaxSendData) {
        throw xConnectionErr(kLinkTooMuchData);
    }
    const std::size_t count = buildFrameImage(medium_, static_cast<std::uint8_t>(type),
                                              static_cast<std::uint8_t>(subtype), data, length, sendImage_);
    callHook(gLinkState.onTimeStamp);
    callHook(gLinkState.onSendHeader);
    if (gLinkState.onDump) {
        gLinkState.onDump(sendImage_, count);
    }
    return writeBytes(sendImage_, count);
}

void TConnection::sendFrames(int type, int subtype, const std::vector<std::vector<std::uint8_t>>& blocks)
{
    // Each frame's image starts with the serial flag; over TCP writeBytes
    // leaves out the first byte of what it is given, so the flags of the
    // frames behind the first are left out here.
    std::vector<std::uint8_t> images;
    for (const std::vector<std::uint8_t>& block : blocks) {
        if (block.size() > kMaxSendData) {
            throw xConnectionErr(kLinkTooMuchData);
        }
        const std::size_t count = buildFrameImage(medium_, static_cast<std::uint8_t>(type),
                                                  static_cast<std::uint8_t>(subtype), block.data(), block.size(),
                                                  sendImage_);
        callHook(gLinkState.onTimeStamp);
        callHook(gLinkState.onSendHeader);
        if (gLinkState.onDump) {
            gLinkState.onDump(sendImage_, count);
        }
        const std::size_t skip = medium_ == LinkMedium::tcp && !images.empty() ? 1 : 0;
        images.insert(images.end(), sendImage_ + skip, sendImage_ + count);
    }
    if (!images.empty()) {
        writeBytes(images.data(), images.size());
    }
}

void TConnection::startCounting(int type, int subtype)
{
    countedPositive_.store(0);
    countedNegative_.store(0);
    countedRefusalEvent_.store(0);
    ResetEvent(answerEvent_);
    countedKey_.store((type & 1) << 8 | (subtype & kSubtypeMask));
}

void TConnection::stopCounting()
{
    countedKey_.store(-1);
}

TConnection::AnswerCount TConnection::answerCount() const
{
    AnswerCount count;
    count.negative = countedNegative_.load();
    count.refusalEvent = countedRefusalEvent_.load();
    count.positive = countedPositive_.load();
    return count;
}

void TConnection::request(int type, int subtype, std::uint8_t* data, std::size_t length, std::size_t replyCapacity)
{
    if (!readerRunning()) {
        // The reader has ended (or never ran): a request cannot be answered.
        const std::int32_t code = readerExitCode_.load();
        throw xConnectionErr(code != 0 ? code : kLinkNoAnswer);
    }
    RequestSlot& s = slot(type, subtype);
    if (!s.registered) {
        throw xConnectionErr(kLinkUnregistered);
    }
    if (length > kMaxSendData) {
        throw xConnectionErr(kLinkTooMuchData);
    }
    if (!s.wait) {
        sendFrame(type, subtype, data, length);
        return;
    }
    // The request's own buffer takes the reply, through the claim of the
    // wait it starts (never through the slot, where a late answer could
    // find it).
    requestClaimPending_ = true;
    requestClaimBuffer_ = s.reply ? data : nullptr;
    requestClaimCapacity_ = s.reply ? (replyCapacity == kReplyCapacityFromLength ? length : replyCapacity) : 0;
    ScopeExit forget([&] { requestClaimPending_ = false; });
    sendAndWait(type, subtype, data, length, false);
}

void TConnection::handOverHeldDeliveries(RequestSlot& s)
{
    while (s.deliveriesSent.load() != s.deliveriesTaken.load() && readerRunning() && !closing_.load()) {
        // Handles the messages the reader sends, leaving posted ones queued.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (s.deliveriesSent.load() != s.deliveriesTaken.load()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
        }
    }
}

void TConnection::sendAndWait(int type, int subtype, const std::uint8_t* data, std::size_t length, bool noSend)
{
    RequestSlot& s = slot(type, subtype);
    ReplyClaim claim;
    if (requestClaimPending_) {
        requestClaimPending_ = false;
        claim.buffer = requestClaimBuffer_;
        claim.capacity = requestClaimCapacity_;
    } else if (s.reply) {
        claim.buffer = s.replyBuffer;
        claim.capacity = s.replyCapacity;
    }
    std::int32_t retriesLeft = boundedRetries(getRetries());
    gLinkState.closingGlobal.store(kNotClosing);
    const HWND owner = gLinkState.owner;
    const UINT_PTR timerId = kWaitTimerBase + static_cast<UINT_PTR>(++gLinkState.waitDepth);
    bool timerRunning = false;
    ScopeExit leave([&] {
        if (timerRunning) {
            KillTimer(owner, timerId);
        }
        --gLinkState.waitDepth;
    });
    // An answer to this request can only follow it: what the reader already
    // holds for the slot (a late answer to an earlier request, or a second
    // copy) is delivered before this wait claims the slot. A message that is
    // waited for without a send may be here already and is left for the wait.
    if (!noSend) {
        handOverHeldDeliveries(s);
    }
    ReplyClaim* const outerClaim = s.claim;
    s.claim = &claim;
    ScopeExit release([&] { s.claim = outerClaim; });
    s.arrived.store(false);

    // Copies sent by this wait: each may be answered, the one answer taken
    // aside.
    std::uint32_t copies = 0;
    ScopeExit owe([&] {
        if (copies > (claim.delivered ? 1u : 0u)) {
            s.owedAnswers += copies - (claim.delivered ? 1u : 0u);
        }
    });
    if (!noSend) {
        sendFrame(type, subtype, data, length);
        ++copies;
    }
    timerRunning = SetTimer(owner, timerId, 1, nullptr) != 0;
    const auto tryTime = [this] { return static_cast<std::uint32_t>(std::max<std::int32_t>(getTimeout(), 0)); };
    std::uint32_t deadline = deadlineAfter(tryTime());

    enum class End { arrived, timedOut, aborted, closing, readerEnded } end = End::arrived;
    bool readerGone = false;
    for (;;) {
        // A close or an abort decides before an answer: a close delivers
        // nothing, so a wait it ends has no answer to show.
        if (abortRequested_.load()) {
            end = End::aborted;
            break;
        }
        if (gLinkState.closingGlobal.load() != kNotClosing) {
            end = End::closing;
            break;
        }
        if (claim.delivered) {
            end = End::arrived;
            break;
        }
        if (readerGone) {
            end = End::readerEnded;
            break;
        }
        MSG message;
        // A quit posted to the thread is looked for first: the retrieval
        // below only takes the owner's messages.
        bool quit = PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
        if (!quit) {
            const int got = nextOwnerMessage(owner, message);
            if (got == -1) {
                // The owner window is gone: nothing can arrive any more.
                end = End::closing;
                break;
            }
            quit = got == 0;
        }
        if (quit) {
            PostQuitMessage(static_cast<int>(message.wParam));
            throw xConnectionErr(kLinkQuit);
        }
        if (message.message == WM_TIMER && message.hwnd == owner && message.wParam == timerId) {
            // An arrived answer finishes the wait whatever the clock says.
            if (claim.delivered) {
                continue;
            }
            // Once the reader has ended no answer can come: the wait fails
            // with the reader's code now, as a new request would, instead of
            // when the tries run out (so an open whose login the board
            // refused by closing cannot outlast the reader and succeed).
            if (!readerRunning()) {
                readerGone = true;
                continue;
            }
            if (!deadlineExpired(deadline)) {
                continue;
            }
            if (retriesLeft <= 0) {
                end = End::timedOut;
                break;
            }
            --retriesLeft;
            if (!noSend) {
                s.arrived.store(false);
                // On a serial line a half-received answer to this message is
                // dropped before the request goes out again; a TCP stream
                // loses no bytes, so its answer is completed instead.
                if (medium_ == LinkMedium::serial) {
                    receiver_.discardIfAssembling(static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(subtype));
                }
                sendFrame(type, subtype, data, length);
                ++copies;
            }
            deadline = deadlineAfter(tryTime());
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    s.arrived.store(false);

    switch (end) {
    case End::timedOut:
        throw xConnectionErr(kLinkNoAnswer);
    case End::aborted:
        throw xConnectionErr(kLinkAborted);
    case End::closing:
        throw xConnectionErr(gLinkState.closingGlobal.load() == kClosingByQuit ? kLinkQuit : kLinkAborted);
    case End::readerEnded: {
        const std::int32_t code = readerExitCode_.load();
        throw xConnectionErr(code != 0 ? code : kLinkNoAnswer);
    }
    case End::arrived:
        break;
    }
    // The answer's own negative bit decides; its event, which stays pending
    // for polling otherwise, is consumed unless a later one replaced it.
    if (claim.negative) {
        consumeLinkEvent(claim.eventSerial);
        throw xConnectionErr(kLinkNegativeReply);
    }
}

void TConnection::startReader()
{
    ResetEvent(exitEvent_);
    readerExitCode_.store(0);
    readerThread_ = CreateThread(nullptr, 0, readerThreadMain, this, CREATE_SUSPENDED, &readerId_);
    if (!readerThread_) {
        throw xConnectionErr(kLinkNoReaderThread);
    }
    const HWND owner = gLinkState.owner;
    auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(owner, GWLP_WNDPROC));
    if (!current) {
        TerminateThread(readerThread_, 0);
        CloseHandle(readerThread_);
        readerThread_ = nullptr;
        throw xConnectionErr(kLinkNoWindowProc);
    }
    // Installed once per owner: the procedure saved the first time stays the
    // one other messages go to.
    if (current != linkWindowProc) {
        gLinkState.savedWindowProc = current;
        SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(linkWindowProc));
    }
    gLinkState.readerMarker.store(1);
    ResumeThread(readerThread_);
}

void TConnection::stopReader(DWORD limitMs)
{
    if (!readerThread_) {
        return;
    }
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= limitMs) {
            break;
        }
        const DWORD result = MsgWaitForMultipleObjects(1, &exitEvent_, FALSE, limitMs - spent, QS_SENDMESSAGE);
        if (result == WAIT_OBJECT_0) {
            break;
        }
        if (result == WAIT_OBJECT_0 + 1) {
            // Handles the messages other threads sent us (the reader may be
            // waiting in SendMessage).
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        break;
    }
    if (WaitForSingleObject(exitEvent_, 0) != WAIT_OBJECT_0) {
        TerminateThread(readerThread_, 0);
        WaitForSingleObject(readerThread_, 250);
        SetEvent(exitEvent_);
    } else {
        WaitForSingleObject(readerThread_, 250);
    }
    CloseHandle(readerThread_);
    readerThread_ = nullptr;
}

DWORD WINAPI TConnection::readerThreadMain(void* self)
{
    auto* connection = static_cast<TConnection*>(self);
    std::int32_t code = kLinkNoAnswer;
    try {
        connection->runLinkReader();
        code = 0;
    } catch (const ReaderExit& exit) {
        code = exit.code;
    } catch (...) {
        code = kLinkNoAnswer;
    }
    connection->readerExitCode_.store(code);
    SetEvent(connection->exitEvent_);
    return static_cast<DWORD>(code);
}

void TConnection::runLinkReader()
{
    while (!closing_.load()) {
        receive();
    }
    exitReader(0);
}

void TConnection::exitReader(std::int32_t code)
{
    throw ReaderExit{code};
}

void TConnection::exitIfClosing()
{
    if (closing_.load()) {
        exitReader(0);
    }
}

void TConnection::receive()
{
    exitIfClosing();
    waitForData();
    for (;;) {
        const std::size_t count = readBlock();
        if (count == 0) {
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const FrameResult result = receiver_.feed(readBuffer_[i]);
            if (result == FrameResult::none) {
                continue;
            }
            dispatchFrame(result == FrameResult::good);
            receiver_.finishFrame();
            exitIfClosing();
        }
        if (answersToSignal_) {
            answersToSignal_ = false;
            SetEvent(answerEvent_);
        }
    }
}

void TConnection::dispatchFrame(bool good)
{
    const int type = receiver_.type();
    const int subtype = receiver_.subtype();
    callHook(gLinkState.onTimeStamp);
    if (!good) {
        if (gLinkState.onDump) {
            gLinkState.onDump(receiver_.dump(), receiver_.dumpCount());
        }
        setLinkEvent(kEventBadFrame, type, subtype & kSubtypeMask);
        exitIfClosing();
        exitReader(kLinkBadFrame);
    }
    callHook(gLinkState.onReceiveHeader);
    if (gLinkState.onDump) {
        gLinkState.onDump(receiver_.dump(), receiver_.dumpCount());
    }

    RequestSlot* target = type <= kLinkDbg ? &slot(type, subtype) : nullptr;
    const bool negative = (subtype & kNakBit) != 0;
    if (target && countedKey_.load() == (type << 8 | (subtype & kSubtypeMask))) {
        // Counted here: no trip to the GUI thread per answer.
        if (negative) {
            countedRefusalEvent_.store(recordLinkEvent(kEventNegativeReply, type, subtype));
            countedNegative_.fetch_add(1);
        } else {
            countedPositive_.fetch_add(1);
        }
        answersToSignal_ = true;   // once per block read (receive)
        return;
    }
    if (target && target->registered && (target->reply || target->handler)) {
        const std::uint32_t eventSerial = negative ? recordLinkEvent(kEventNegativeReply, type, subtype) : 0;
        target->data = receiver_.data();
        target->length = receiver_.length();
        target->negative.store(negative);
        target->eventSerial.store(eventSerial);
        exitIfClosing();
        const std::uint32_t delivery = target->deliveriesSent.load() + 1;
        target->deliveriesSent.store(delivery);
        SendMessageA(gLinkState.owner, target->reply ? WM_LINKREPLY : WM_LINKCALLBACK, 0,
                     reinterpret_cast<LPARAM>(target));
        // The window procedure counts the delivery as taken and marks the
        // slot itself. Marking it here as well would race with the GUI
        // thread: by the time SendMessage has returned, the wait may have
        // ended and the next request on this slot begun. So the reader
        // settles only a message that never reached the window procedure.
        if (target->deliveriesTaken.load() != delivery) {
            target->deliveriesTaken.store(delivery);
            target->arrived.store(true);
        }
        return;
    }
    setLinkEvent(kEventUnregistered, type, subtype & kSubtypeMask);
    exitIfClosing();
    exitReader(kLinkUnregistered);
}
