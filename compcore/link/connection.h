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

constexpr UINT WM_LINKCALLBACK = WM_USER + 1;   // run the handler of the slot in lParam
constexpr UINT WM_LINKREPLY = WM_USER + 2;      // a waited reply for the slot in lParam
constexpr UINT WM_LINKCONNECT = WM_USER + 7;    // the asynchronous TCP connect completed
static_assert(WM_LINKCALLBACK == 1025 && WM_LINKREPLY == 1026 && WM_LINKCONNECT == 1031, "link messages");

constexpr int kLinkSys = 0;   // loader message set
constexpr int kLinkDbg = 1;   // debug-kernel message set

// Called on the GUI thread with an unsolicited message's data.
using LinkHandler = void (*)(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);

// How one (type, subtype) is sent and where its answer goes.
struct RequestSlot {
    LinkHandler handler = nullptr;
    std::uintptr_t userData = 0;
    std::uint8_t* replyBuffer = nullptr;   // set only while a request waits
    std::size_t replyCapacity = 0;
    const std::uint8_t* data = nullptr;    // the last message's data (receive buffer)
    std::uint16_t length = 0;
    std::atomic<bool> arrived{false};
    // Set by the window procedure when it takes a frame of this slot: the
    // reader then leaves `arrived` to it.
    std::atomic<bool> taken{false};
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
    const TCOptionsType& options() const { return options_; }
    void registerSlot(int type, int subtype, LinkHandler handler, std::uintptr_t userData, bool wait, bool reply);
    RequestSlot getSlot(int type, int subtype) const;
    void setArrived(int type, int subtype, bool value);
    bool isArrived(int type, int subtype) const;
    void getLinkEvent(LinkEvent& out);
    void setLinkEvent(std::int32_t kind, std::int32_t type, std::int32_t subtype);
    void clearAbort() { abortRequested_.store(false); }
    bool abortRequested() const { return abortRequested_.load(); }
    bool isClosing() const { return closing_.load(); }
    int mode() const { return mode_; }
    // True while the reader thread runs.
    bool readerRunning() const;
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
    // Consumes the pending event when it belongs to (type, subtype); returns
    // its kind, or -1.
    std::int32_t takeLinkEventFor(int type, int subtype);

    RequestSlot slots_[2][64];
    std::uint8_t sendImage_[kFrameImageSize] = {};
    FrameReceiver receiver_;
    std::atomic<std::int32_t> readerExitCode_{0};
    std::atomic<std::int32_t> eventKind_{0};
    std::atomic<std::int32_t> eventType_{0};
    std::atomic<std::int32_t> eventSubtype_{0};
    std::atomic<bool> eventPending_{false};
};
