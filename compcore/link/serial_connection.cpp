// The serial connection.
#include "compcore/link/serial_connection.h"

#include "compcore/link/ethernet_connection.h"
#include "compcore/link/link_clock.h"

#include <algorithm>
#include <cstdio>

std::uint32_t gRawQueueCheckMs = kRawQueueCheckMs;

namespace {
// The port events the reader waits for: a received byte, a line error.
constexpr DWORD kPortEvents = EV_RXCHAR | EV_ERR;
static_assert(sizeof(DCB) == 28, "device control block");

void callHook(TraceHook hook)
{
    if (hook) {
        hook();
    }
}

// A Win32 event handle closed on every path.
class EventHandle {
public:
    EventHandle() : handle_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~EventHandle()
    {
        if (handle_) {
            CloseHandle(handle_);
        }
    }
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Cancels an overlapped operation of this thread on the port and waits
// until the driver has finished with its record (and the buffer it writes).
void collect(HANDLE port, OVERLAPPED& overlapped)
{
    if (HasOverlappedIoCompleted(&overlapped)) {
        return;
    }
    CancelIo(port);
    const std::uint32_t deadline = deadlineAfter(kSerialStallMs);
    while (!HasOverlappedIoCompleted(&overlapped) && !deadlineExpired(deadline)) {
        Sleep(1);
    }
}

// Clears the port's error state and drops what it received with the error.
void clearLineError(HANDLE port)
{
    DWORD errors = 0;
    ClearCommError(port, &errors, nullptr);
    PurgeComm(port, PURGE_RXCLEAR);
}

DCB controlBlock(const TCOptionsType& options)
{
    DCB block = {};
    block.DCBlength = sizeof block;
    block.BaudRate = static_cast<DWORD>(options.biosBaud);
    block.fBinary = 1;
    block.fParity = 0;
    block.fOutxCtsFlow = 0;
    block.fOutxDsrFlow = 0;
    block.fDtrControl = static_cast<DWORD>(options.dtrControl) & 3;
    block.fDsrSensitivity = 0;
    block.fTXContinueOnXoff = 1;
    block.fOutX = 0;
    block.fInX = 0;
    block.fErrorChar = 0;
    block.fNull = 0;
    block.fRtsControl = static_cast<DWORD>(options.rtsControl) & 3;
    block.fAbortOnError = 0;
    block.XonLim = 0;
    block.XoffLim = 0;
    block.ByteSize = 8;
    block.Parity = NOPARITY;
    block.StopBits = static_cast<BYTE>(options.stopBits);
    return block;
}

void reportPortState(const DCB& block, int comPort, int opened)
{
    callHook(gLinkState.onTimeStamp);
    if (gLinkState.onPortState) {
        gLinkState.onPortState(&block, sizeof block, comPort, opened);
    }
}
} // namespace

std::string serialPortName(int comPort)
{
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", comPort);
    return name;
}

TSerialConnection::TSerialConnection(HWND owner) : TConnection(owner, LinkMedium::serial)
{
    overlapped_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

TSerialConnection::~TSerialConnection()
{
    // Never leave a reader running behind a destroyed connection.
    if (isOpen() || readerThread_) {
        close();
    }
    if (overlapped_.hEvent) {
        CloseHandle(overlapped_.hEvent);
    }
}

void TSerialConnection::openPort(int mode)
{
    // Another port than the one held: the held one is given up first, so
    // that requests can never go on to it.
    if (port_ != INVALID_HANDLE_VALUE && openComPort_ != options_.comPort) {
        close();
    }
    if (port_ == INVALID_HANDLE_VALUE) {
        const std::string name = serialPortName(options_.comPort);
        port_ = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
        if (port_ == INVALID_HANDLE_VALUE) {
            throw xConnectionErr(kLinkSerialOpenFailed);
        }
        openComPort_ = options_.comPort;
        // A fresh open starts on a quiet line: nothing left over from
        // whoever had the port before.
        PurgeComm(port_, PURGE_RXCLEAR | PURGE_TXCLEAR);
    }
    // A failed open holds no port: it could not be opened again otherwise.
    DCB block = controlBlock(options_);
    if (!SetCommState(port_, &block)) {
        reportPortState(block, options_.comPort, 0);
        close();
        throw xConnectionErr(kLinkSerialSettingsRefused);
    }
    SetCommMask(port_, kPortEvents);
    // Reads return at once with what the driver holds.
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    SetCommTimeouts(port_, &timeouts);
    if (!SetupComm(port_, kSerialQueueSize, kSerialQueueSize)) {
        // Without its queues the port is no use: the open fails here
        // rather than going on with a closed handle.
        reportPortState(block, options_.comPort, 1);
        close();
        throw xConnectionErr(kLinkSerialSettingsRefused);
    }
    setMode(mode);
    reportPortState(block, options_.comPort, 1);
}

void TSerialConnection::setMode(int mode)
{
    if (mode == mode_) {
        return;
    }
    if (mode == 1) {
        const int previous = mode_;
        mode_ = 1;
        SetCommMask(port_, kPortEvents);
        closing_.store(false);
        gLinkState.readerMarker.store(0);
        try {
            startReader();
        } catch (...) {
            mode_ = previous;
            throw;
        }
        return;
    }
    mode_ = mode;
    stopFramedReader();
    // Raw I/O runs on this thread: nothing is closing any more.
    closing_.store(false);
}

void TSerialConnection::stopFramedReader()
{
    if (!readerThread_) {
        return;
    }
    closing_.store(true);
    // A zero mask completes a pending port-event wait; the event wakes a
    // reader that has not started one yet.
    if (port_ != INVALID_HANDLE_VALUE) {
        SetCommMask(port_, 0);
    }
    SetEvent(overlapped_.hEvent);
    stopReader(gReaderStopLimitMs);
}

void TSerialConnection::close()
{
    gLinkState.closingGlobal.store(kClosingByClose);
    // Mark the close before a reader held in SendMessage is released, so
    // that it stops instead of delivering one more frame.
    closing_.store(true);
    if (InSendMessage()) {
        ReplyMessage(0);
    }
    stopFramedReader();
    if (port_ != INVALID_HANDLE_VALUE) {
        CloseHandle(port_);
        port_ = INVALID_HANDLE_VALUE;
    }
    // A reopen sets its mode anew (and starts a reader when framed).
    mode_ = 2;
    callHook(gLinkState.onTimeStamp);
    callHook(gLinkState.onPortClosed);
}

void TSerialConnection::failRead(std::int32_t code)
{
    if (mode_ == 1) {
        exitReader(code);
    }
    throw xConnectionErr(code);
}

void TSerialConnection::waitForData()
{
    // Reset before the look at `closing`: a close after the look signals
    // the event again, so the wait below cannot miss it.
    ResetEvent(overlapped_.hEvent);
    gLinkState.readerMarker.store(7);
    if (closing_.load()) {
        exitReader(0);
    }
    const HANDLE event = overlapped_.hEvent;
    overlapped_ = {};
    overlapped_.hEvent = event;
    eventMask_ = 0;
    if (WaitCommEvent(port_, &eventMask_, &overlapped_)) {
        if (eventMask_ & EV_ERR) {
            clearLineError(port_);
        }
    } else if (GetLastError() != ERROR_IO_PENDING) {
        exitReader(closing_.load() ? 0 : kLinkSerialEventWaitFailed);
    } else {
        gLinkState.readerMarker.store(8);
        const DWORD result = WaitForSingleObject(event, INFINITE);
        if (result != WAIT_OBJECT_0 || closing_.load()) {
            // The wait is collected before the reader leaves: the driver
            // must be done with the record and the mask.
            collect(port_, overlapped_);
            exitReader(closing_.load() ? 0 : kLinkSerialEventWaitFailed);
        }
        DWORD unused = 0;
        if (!GetOverlappedResult(port_, &overlapped_, &unused, FALSE)) {
            // An aborted wait reports no event: the queue is looked at all
            // the same. So is a wait whose event came while its record still
            // reads as pending: Wine's port driver finishes the wait on a
            // thread of its own, which on a busy machine can set the result
            // and the event before the call that started the wait marks the
            // record pending over that result; nothing completes it after
            // that. Any other failure ends the reader.
            const DWORD error = GetLastError();
            if (error != ERROR_OPERATION_ABORTED && error != ERROR_IO_INCOMPLETE) {
                collect(port_, overlapped_);
                exitReader(kLinkSerialEventWaitFailed);
            }
            eventMask_ = 0;
            Sleep(1);
        }
        if (eventMask_ & EV_ERR) {
            clearLineError(port_);
        }
    }
    gLinkState.readerMarker.store(9);
}

std::size_t TSerialConnection::readBlock()
{
    const bool raw = mode_ != 1;
    EventHandle event;
    if (!event.get()) {
        failRead(kLinkSerialReadFailed);
    }
    DWORD queued = 0;
    for (int check = 0; check < 3; ++check) {
        COMSTAT status = {};
        DWORD errors = 0;
        if (!ClearCommError(port_, &errors, &status)) {
            failRead(kLinkSerialReadFailed);
        }
        queued = status.cbInQue;
        if (queued != 0) {
            break;
        }
        if (raw && check < 2) {
            busyWait(gRawQueueCheckMs);
        }
    }
    if (queued == 0) {
        if (!raw) {
            return 0;
        }
        failRead(kLinkSerialReadFailed);
    }
    gLinkState.readerMarker.store(3);
    const std::size_t target =
        raw ? static_cast<std::size_t>(rawWanted_) : std::min<std::size_t>(queued, sizeof readBuffer_);
    std::uint32_t deadline = deadlineAfter(kSerialStallMs);
    std::size_t got = 0;
    while (got < target) {
        OVERLAPPED overlapped = {};
        overlapped.hEvent = event.get();
        DWORD count = 0;
        if (!ReadFile(port_, readBuffer_ + got, static_cast<DWORD>(target - got), &count, &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                failRead(kLinkSerialReadFailed);
            }
            for (;;) {
                const DWORD result = WaitForSingleObject(event.get(), 100);
                if (result == WAIT_OBJECT_0) {
                    break;
                }
                if (result != WAIT_TIMEOUT) {
                    collect(port_, overlapped);
                    failRead(kLinkSerialReadWaitFailed);
                }
                if (!raw && closing_.load()) {
                    collect(port_, overlapped);
                    exitReader(0);
                }
                if (raw && deadlineExpired(deadline)) {
                    collect(port_, overlapped);
                    failRead(kLinkSerialReadFailed);
                }
            }
            if (!raw && closing_.load()) {
                exitReader(0);
            }
            if (!GetOverlappedResult(port_, &overlapped, &count, FALSE)) {
                failRead(kLinkSerialReadCompletionFailed);
            }
            // Re-arm the event mask after a read that had to wait.
            DWORD mask = 0;
            if (GetCommMask(port_, &mask)) {
                SetCommMask(port_, ~mask);
                SetCommMask(port_, mask);
            }
        }
        got += count;
        if (count != 0) {
            deadline = deadlineAfter(kSerialStallMs);
            continue;
        }
        if (!raw) {
            break;   // the rest comes with the next port event
        }
        if (deadlineExpired(deadline)) {
            failRead(kLinkSerialReadFailed);
        }
        Sleep(0);
    }
    gLinkState.readerMarker.store(4);
    return got;
}

std::size_t TSerialConnection::writeBytes(const std::uint8_t* image, std::size_t count)
{
    EventHandle event;
    if (!event.get()) {
        throw xConnectionErr(kLinkSerialWriteEvent);
    }
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event.get();
    DWORD written = 0;
    if (!WriteFile(port_, image, static_cast<DWORD>(count), &written, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) {
            throw xConnectionErr(kLinkSerialWriteFailed);
        }
        if (WaitForSingleObject(event.get(), INFINITE) != WAIT_OBJECT_0) {
            collect(port_, overlapped);
            throw xConnectionErr(kLinkSerialWriteWaitFailed);
        }
        if (!GetOverlappedResult(port_, &overlapped, &written, FALSE)) {
            throw xConnectionErr(kLinkSerialWriteCompletionFailed);
        }
    }
    // Returns when the driver has sent the bytes.
    FlushFileBuffers(port_);
    return written;
}

std::size_t TSerialConnection::rawWrite(const std::uint8_t* bytes, std::size_t count)
{
    if (mode_ == 1) {
        throw xConnectionErr(kLinkRawOnFramed);
    }
    waitOutputRoom();
    for (std::size_t i = 0; i < count; ++i) {
        writeBytes(bytes + i, 1);
    }
    if (gLinkState.nonPacketWrites) {
        callHook(gLinkState.onTimeStamp);
        callHook(gLinkState.onSendHeader);
        if (gLinkState.onDump) {
            gLinkState.onDump(bytes, count);
        }
    }
    return count;
}

std::size_t TSerialConnection::rawRead(std::uint8_t* buffer, std::size_t count)
{
    if (mode_ == 1) {
        throw xConnectionErr(kLinkRawOnFramed);
    }
    std::size_t done = 0;
    while (done < count) {
        const std::size_t wanted = std::min(count - done, sizeof readBuffer_);
        rawWanted_ = static_cast<std::int32_t>(wanted);
        const std::size_t got = readBlock();
        if (gLinkState.nonPacketReads) {
            callHook(gLinkState.onTimeStamp);
            callHook(gLinkState.onReceiveHeader);
            if (gLinkState.onDump) {
                gLinkState.onDump(readBuffer_, got);
            }
        }
        if (got != wanted) {
            return done + got;
        }
        std::copy(readBuffer_, readBuffer_ + got, buffer + done);
        done += got;
    }
    return done;
}

void TSerialConnection::purgeInput()
{
    PurgeComm(port_, PURGE_RXCLEAR);
}

template <typename Done>
void TSerialConnection::waitOutputQueue(Done done)
{
    // A stalled line (an unplugged adapter) must not hold the caller for
    // ever: the wait gives up when the queue has not moved for a while.
    DWORD last = MAXDWORD;
    std::uint32_t deadline = deadlineAfter(kSerialStallMs);
    for (;;) {
        COMSTAT status = {};
        DWORD errors = 0;
        if (!ClearCommError(port_, &errors, &status)) {
            throw xConnectionErr(kLinkSerialWriteWaitFailed);
        }
        if (done(status.cbOutQue)) {
            return;
        }
        if (status.cbOutQue != last) {
            last = status.cbOutQue;
            deadline = deadlineAfter(kSerialStallMs);
        } else if (deadlineExpired(deadline)) {
            throw xConnectionErr(kLinkSerialWriteWaitFailed);
        }
    }
}

void TSerialConnection::drainOutput()
{
    waitOutputQueue([](DWORD queued) { return queued == 0; });
}

void TSerialConnection::waitOutputRoom()
{
    waitOutputQueue([](DWORD queued) { return queued < kSerialQueueSize; });
}

DWORD TSerialConnection::modemStatus() const
{
    DWORD status = 0;
    if (!GetCommModemStatus(port_, &status)) {
        return 0;   // no modem lines
    }
    return status;
}
