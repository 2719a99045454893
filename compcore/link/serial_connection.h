// The serial connection: a COM port with overlapped I/O, a reader thread
// that waits for port events while the link is framed, and bare byte I/O on
// the GUI thread while it is raw (for the bootstrap senders).
#pragma once

#include "compcore/link/connection.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The driver queue size asked for each way.
constexpr DWORD kSerialQueueSize = 65584;
// The modem status bit of DSR.
constexpr DWORD kModemDsr = 0x20;
// How long a raw read, an output drain or a wait for output room may go
// without progress before it fails.
constexpr std::uint32_t kSerialStallMs = 5000;

// The spacing of the three looks at the receive queue before a raw read
// gives up (ms); tests on a loaded machine widen it.
constexpr std::uint32_t kRawQueueCheckMs = 10;
extern std::uint32_t gRawQueueCheckMs;

// The device name of COM port `comPort` ("\\.\COM1" for 1).
std::string serialPortName(int comPort);

class TSerialConnection : public TConnection {
public:
    explicit TSerialConnection(HWND owner);
    ~TSerialConnection() override;

    // Opens the port when it is not open, applies the options' settings to
    // it (an open port keeps its handle) and sets the mode.
    void openPort(int mode);

    void setMode(int mode) override;
    std::size_t rawWrite(const std::uint8_t* bytes, std::size_t count) override;
    std::size_t rawRead(std::uint8_t* buffer, std::size_t count) override;
    bool isOpen() const override { return port_ != INVALID_HANDLE_VALUE; }
    void close() override;
    void setRetries(std::int32_t retries) override { options_.serialRetryCount = boundedRetries(retries); }
    std::int32_t getRetries() const override { return options_.serialRetryCount; }
    std::int32_t getTimeout() const override { return options_.serialResponseTimeout; }
    void setTimeout(std::int32_t ms) override
    {
        options_.serialResponseTimeout = boundedTimeout(ms, kDefaultSerialResponseTimeoutMs);
    }
    std::size_t writeBytes(const std::uint8_t* image, std::size_t count) override;
    void waitForData() override;
    std::size_t readBlock() override;

    // Discards what the driver has received.
    void purgeInput();
    // Waits until the driver's output queue is empty (4104 when it stalls).
    void drainOutput();
    // Waits until the driver's output queue has room (4104 when it stalls).
    void waitOutputRoom();
    // The port's modem status bits; a port without modem lines (a
    // pseudo-terminal) reports none.
    DWORD modemStatus() const;

private:
    // Wakes the reader from its port-event wait and waits for it to end.
    void stopFramedReader();
    // A read failure: ends the reader (framed) or is thrown (raw).
    [[noreturn]] void failRead(std::int32_t code);
    // The driver's output queue count, waited on until `done` says enough
    // (without progress for kSerialStallMs: 4104).
    template <typename Done>
    void waitOutputQueue(Done done);

    std::int32_t rawWanted_ = 0;
    // The port-event wait's record and its mask output: the driver writes
    // into both until the wait is collected, so they outlive every wait.
    OVERLAPPED overlapped_ = {};
    DWORD eventMask_ = 0;
    HANDLE port_ = INVALID_HANDLE_VALUE;
    int openComPort_ = 0;   // the COM port number port_ belongs to
};
