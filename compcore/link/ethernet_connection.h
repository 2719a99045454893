// The TCP connection: Winsock 1.1 socket, asynchronous connect on the GUI
// thread, a blocking reader, and the answer to the board's login challenge.
#pragma once

#include <winsock2.h>

#include "compcore/link/connection.h"

// Returns the 16-byte MD5 digest of the pass phrase, or null when none was
// entered (the login is then abandoned).
using PassPhraseProvider = const std::uint8_t* (*)();

// The login messages (DBG): the board's challenge, our answer, and the
// session start sent with the value 3 after the login.
constexpr int kDbgChallenge = 63;
constexpr int kDbgChallengeAnswer = 62;
constexpr int kDbgSessionStart = 56;
constexpr std::uint8_t kSessionStartValue = 3;

// How long the connect may take (ms); tests lower it.
extern UINT gTcpConnectPeriodMs;
// How long a close waits for the reader to end before ending it by force
// (ms); a test that times a close raises it.
constexpr DWORD kReaderStopLimitMs = 5000;
extern DWORD gReaderStopLimitMs;

class TEthernetConnection : public TConnection {
public:
    explicit TEthernetConnection(HWND owner);
    ~TEthernetConnection() override;

    // Connects to the options' address and port while pumping all messages,
    // then starts the reader.
    void connectTcp(int mode);

    void setMode(int mode) override { mode_ = mode; }
    std::size_t rawWrite(const std::uint8_t* bytes, std::size_t count) override;
    std::size_t rawRead(std::uint8_t* buffer, std::size_t count) override;
    bool isOpen() const override { return socket_ != INVALID_SOCKET; }
    void close() override;
    void setRetries(std::int32_t retries) override { options_.ethernetRetryCount = boundedRetries(retries); }
    std::int32_t getRetries() const override { return options_.ethernetRetryCount; }
    std::int32_t getTimeout() const override { return options_.ethernetResponseTimeout; }
    void setTimeout(std::int32_t ms) override
    {
        options_.ethernetResponseTimeout = boundedTimeout(ms, kDefaultEthernetResponseTimeoutMs);
    }
    std::size_t writeBytes(const std::uint8_t* image, std::size_t count) override;
    void waitForData() override;
    std::size_t readBlock() override;

    // Handler of DBG 63 (the login challenge); userData is the provider.
    static void challengeReply(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData);
    // The challenge was answered with the digest of a pass phrase.
    bool answeredWithPhrase() const { return answeredWithPhrase_; }

    // Loader discovery (discovery.cpp): broadcasts to `port` and reads the
    // replies on port + 1; needs no open link.
    void startDiscovery(std::uint16_t port);
    void sendDiscoveryRequest();
    // True when a whole reply was taken into `reply`.
    bool pollDiscovery(std::uint8_t* reply);
    void endDiscovery();

private:
    void closeSocket();
    void startSocketLibrary();

    SOCKET socket_ = INVALID_SOCKET;
    bool answeredWithPhrase_ = false;
    bool socketLibraryStarted_ = false;
    SOCKET discoverySocket_ = INVALID_SOCKET;
    std::uint16_t discoveryPort_ = 0;
    DWORD nextDiscoverySend_ = 0;
    int discoverySendsLeft_ = 0;
};
