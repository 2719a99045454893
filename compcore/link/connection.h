// The connection core shared by both media: request slots, the pending link
// event, the shared link state, sending a frame, requests that wait for their
// answer in a nested message loop on the GUI thread, and the reader thread
// that receives frames and hands them to the GUI thread.
#pragma once

#include "compcore/link/link_errors.h"
#include "compcore/link/link_frames.h"
#include "compcore/project/tc_options.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr UINT WM_LINKCALLBACK = WM_USER + 1;   // run the handler of the slot in lParam
constexpr UINT WM_LINKREPLY = WM_USER + 2;      // a waited reply for the slot in lParam
constexpr UINT WM_LINKCONNECT = WM_USER + 7;    // the asynchronous TCP connect completed
static_assert(WM_LINKCALLBACK == 1025 && WM_LINKREPLY == 1026 && WM_LINKCONNECT == 1031, "link messages");

constexpr int kLinkSys = 0;   // loader message set
constexpr int kLinkDbg = 1;   // debug-kernel message set

// Called on the GUI thread with an unsolicited message's data.
using LinkHandler = void (*)(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);

// A waiting request's claim on the next message delivered to its slot: the
// first delivery fills it and detaches it, so a late answer or a second copy
// can never end another wait or overwrite its buffer. GUI thread only.
struct ReplyClaim {
    std::uint8_t* buffer = nullptr;   // where a reply is copied (none: nowhere)
    std::size_t capacity = 0;
    bool delivered = false;
    bool negative = false;            // the delivery had the negative bit
    std::uint32_t eventSerial = 0;    // the link event that delivery recorded
};

// How one (type, subtype) is sent and where its answer goes.
struct RequestSlot {
    LinkHandler handler = nullptr;
    std::uintptr_t userData = 0;
    // A standing reply buffer (setReplyBuffer); a waiting request brings its
    // own buffer in its claim instead.
    std::uint8_t* replyBuffer = nullptr;
    std::size_t replyCapacity = 0;
    const std::uint8_t* data = nullptr;    // the last message's data (receive buffer)
    std::uint16_t length = 0;
    // The delivery being handed over: its negative bit and the serial number
    // of the link event it recorded (0: none). Set by the reader before it
    // sends the message; a handler reads them before it releases the reader.
    std::atomic<bool> negative{false};
    std::atomic<std::uint32_t> eventSerial{0};
    std::atomic<bool> arrived{false};
    // Deliveries the reader has started for this slot, and those the window
    // procedure has taken (or that could not reach it): while they differ,
    // the reader holds a message of this slot that is not yet delivered.
    std::atomic<std::uint32_t> deliveriesSent{0};
    std::atomic<std::uint32_t> deliveriesTaken{0};
    ReplyClaim* claim = nullptr;           // the wait the next delivery ends
    std::uint16_t replyLength = 0;         // data length of the answer the last claim took
    // Copies sent by waits that ended without their answer: answers that may
    // still come late, to no request. GUI thread only.
    std::uint32_t owedAnswers = 0;
    bool reply = false;
    bool registered = false;
    bool wait = false;

    RequestSlot() = default;
    RequestSlot(const RequestSlot& other) { *this = other; }
    RequestSlot& operator=(const RequestSlot& other);
};

// Link event kinds.
enum LinkEventKind : std::int32_t {
    kEventNegativeReply = 0,
    kEventUnregistered = 1,
    kEventBadFrame = 2,
    kEventLoaderDropped = 3,
};

struct LinkEvent {
    std::int32_t kind = 0;
    std::int32_t type = 0;
    std::int32_t subtype = 0;
    bool pending = false;
};

// Why waits must end: set by a close, or by the end of the session.
enum ClosingReason : int { kNotClosing = 0, kClosingByClose = 1, kClosingByQuit = 2 };

using TraceHook = void (*)();
using TraceDumpHook = void (*)(const std::uint8_t* bytes, std::size_t count);
using TracePortStateHook = void (*)(const void* controlBlock, std::size_t size, int comPort, int opened);

class TConnection;

// State shared by the connection, its reader and the link window procedure.
struct LinkState {
    HWND owner = nullptr;
    WNDPROC savedWindowProc = nullptr;
    std::atomic<int> closingGlobal{kNotClosing};
    std::atomic<std::uint32_t> readerMarker{0};
    std::int32_t waitDepth = 0;
    // The connection whose frames the window procedure delivers, and a serial
    // number that changes with each connection (a handler may replace it).
    TConnection* connection = nullptr;
    std::uint32_t connectionSerial = 0;
    TraceHook onSendHeader = nullptr;
    TraceHook onReceiveHeader = nullptr;
    TraceDumpHook onDump = nullptr;
    TracePortStateHook onPortState = nullptr;
    TraceHook onPortClosed = nullptr;
    TraceHook onTimeStamp = nullptr;
    bool nonPacketWrites = false;
    bool nonPacketReads = false;
};
extern LinkState gLinkState;

LRESULT CALLBACK linkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Reply capacity meaning "the request's data length".
constexpr std::size_t kReplyCapacityFromLength = static_cast<std::size_t>(-1);

class TConnection {
public:
    TConnection(HWND owner, LinkMedium medium);
    virtual ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Builds and writes one frame; does not wait. Returns the bytes written.
    virtual std::size_t sendFrame(int type, int subtype, const std::uint8_t* data, std::size_t length);
    // Sends one frame of (type, subtype) per data block with one write of
    // the medium: on the line the same bytes, traced the same way, as one
    // sendFrame each. Does not wait.
    void sendFrames(int type, int subtype, const std::vector<std::vector<std::uint8_t>>& blocks);
    // Sends (unless noSend) and waits for the slot's answer, re-sending on
    // each try's time-out while retries remain.
    virtual void sendAndWait(int type, int subtype, const std::uint8_t* data, std::size_t length, bool noSend);
    // Sends a request by its slot: waits when the slot waits; a reply is
    // copied into `data`, at most `replyCapacity` bytes (default: `length`).
    virtual void request(int type, int subtype, std::uint8_t* data, std::size_t length,
                         std::size_t replyCapacity = kReplyCapacityFromLength);
    virtual void setReplyBuffer(int type, int subtype, bool reply, std::uint8_t* buffer, std::size_t capacity);
    virtual void setMode(int mode) = 0;
    virtual std::size_t rawWrite(const std::uint8_t* bytes, std::size_t count) = 0;
    virtual std::size_t rawRead(std::uint8_t* buffer, std::size_t count) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    virtual void setRetries(std::int32_t retries) = 0;
    virtual std::int32_t getRetries() const = 0;
    virtual std::int32_t getTimeout() const = 0;
    virtual void setTimeout(std::int32_t ms) = 0;
    // Reader thread: reads what the medium holds and runs the receive machine.
    virtual void receive();
    // Ends a running wait with 4124 at its next message.
    virtual void abort();
    virtual std::size_t writeBytes(const std::uint8_t* image, std::size_t count) = 0;
    virtual void waitForData() = 0;
    // Fills readBuffer_; returns the byte count (0: nothing more for now).
    virtual std::size_t readBlock() = 0;

    void setOptions(const TCOptionsType& options);
    // Makes this the connection whose frames the link window procedure
    // delivers (a kept connection used again after another one).
    void makeCurrent();
    const TCOptionsType& options() const { return options_; }
    void registerSlot(int type, int subtype, LinkHandler handler, std::uintptr_t userData, bool wait, bool reply);
    RequestSlot getSlot(int type, int subtype) const;
    void setArrived(int type, int subtype, bool value);
    bool isArrived(int type, int subtype) const;
    // The pending event for polling: read and cleared as one word.
    void getLinkEvent(LinkEvent& out);
    // Kind, type and subtype are kept as bytes (the values a frame carries).
    void setLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype);
    // Clears the pending event if it is still the one a delivery recorded
    // (its slot's eventSerial): for a caller that reported that reply itself.
    void dismissLinkEvent(std::uint32_t serial) { consumeLinkEvent(serial); }
    // The data length of the answer that ended the last wait on this slot
    // (what was received; the copy is bounded by the requester's buffer).
    std::uint16_t replyLength(int type, int subtype) const { return slot(type, subtype).replyLength; }
    // A wait on (type, subtype) has not had its answer yet.
    bool awaitingAnswer(int type, int subtype) const { return slot(type, subtype).claim != nullptr; }
    void clearAbort() { abortRequested_.store(false); }
    bool abortRequested() const { return abortRequested_.load(); }
    bool isClosing() const { return closing_.load(); }
    int mode() const { return mode_; }
    LinkMedium medium() const { return medium_; }
    // True while the reader thread runs.
    bool readerRunning() const;
    // Signalled when the reader ends (a handle to wait on beside messages).
    HANDLE readerEndEvent() const { return exitEvent_; }

    // Answers to (type, subtype) counted by the reader itself, each one
    // without a delivery to the GUI thread (for a stream of answers that only
    // need counting), from startCounting until stopCounting. A refusal records
    // its link event as a delivered one would.
    struct AnswerCount {
        int positive = 0;
        int negative = 0;
        std::uint32_t refusalEvent = 0;   // the link event of the last refusal
    };
    void startCounting(int type, int subtype);
    void stopCounting();
    AnswerCount answerCount() const;
    // Set at each counted answer.
    HANDLE answerEvent() const { return answerEvent_; }
    // Answers to (type, subtype) owed to waits that ended without them.
    std::uint32_t owedAnswers(int type, int subtype) const { return slot(type, subtype).owedAnswers; }
    void setOwedAnswers(int type, int subtype, std::uint32_t count) { slot(type, subtype).owedAnswers = count; }
    // The code the reader ended with (0 while it runs or never ran).
    std::int32_t readerExitCode() const { return readerExitCode_.load(); }

protected:
    // Creates the reader suspended, installs the link window procedure on the
    // owner and resumes the reader.
    void startReader();
    // Ends the reader thread (from the reader thread only).
    [[noreturn]] void exitReader(std::int32_t code);
    // Waits at most `limitMs` for the reader to end, handling sent messages
    // meanwhile; ends it by force after that. Safe when no reader exists.
    void stopReader(DWORD limitMs);
    RequestSlot& slot(int type, int subtype);
    const RequestSlot& slot(int type, int subtype) const;

    std::atomic<bool> closing_{false};
    std::atomic<bool> abortRequested_{false};
    int mode_ = 2;   // 0 raw, 1 framed, 2 not set
    TCOptionsType options_;
    std::uint8_t readBuffer_[kMaxSendData] = {};
    HANDLE exitEvent_ = nullptr;
    HANDLE readerThread_ = nullptr;
    DWORD readerId_ = 0;
    const LinkMedium medium_;

private:
    static DWORD WINAPI readerThreadMain(void* self);
    void runLinkReader();
    void dispatchFrame(bool good);
    void exitIfClosing();
    // Records the event and returns its serial number (never 0).
    std::uint32_t recordLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype);
    // Clears the pending event if it is still the one with this serial number.
    void consumeLinkEvent(std::uint32_t serial);
    // Delivers, to no wait, what the reader already holds for this slot.
    void handOverHeldDeliveries(RequestSlot& s);

    RequestSlot slots_[2][64];
    std::uint8_t sendImage_[kFrameImageSize] = {};
    FrameReceiver receiver_;
    std::atomic<std::int32_t> readerExitCode_{0};
    // The pending event in one word (subtype, type, kind, pending bit, serial
    // number), so that a reader never sees half of one event and half of
    // another.
    std::atomic<std::uint64_t> event_{0};
    // The counted (type, subtype) as type << 8 | subtype (-1: none) and its
    // counts.
    std::atomic<int> countedKey_{-1};
    std::atomic<int> countedPositive_{0};
    std::atomic<int> countedNegative_{0};
    std::atomic<std::uint32_t> countedRefusalEvent_{0};
    HANDLE answerEvent_ = nullptr;
    bool answersToSignal_ = false;   // reader thread: counted, not yet signalled
    std::atomic<std::uint32_t> lastEventSerial_{0};
    // The buffer `request` hands to the wait it starts.
    bool requestClaimPending_ = false;
    std::uint8_t* requestClaimBuffer_ = nullptr;
    std::size_t requestClaimCapacity_ = 0;
};

// Time-outs that replace a negative one from the options.
constexpr std::int32_t kDefaultSerialResponseTimeoutMs = 200;
constexpr std::int32_t kDefaultEthernetResponseTimeoutMs = 8000;
// A retry count below 0 means no re-send; a time-out below 0 the default.
inline std::int32_t boundedRetries(std::int32_t retries)
{
    return retries < 0 ? 0 : retries;
}
inline std::int32_t boundedTimeout(std::int32_t ms, std::int32_t fallback)
{
    return ms < 0 ? fallback : ms;
}
// The options with both media's retry counts and time-outs bounded so.
TCOptionsType boundedLinkOptions(const TCOptionsType& options);
