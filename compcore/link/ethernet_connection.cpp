// The TCP connection.
#include "compcore/link/ethernet_connection.h"

#include "platform/md5/md5.h"

#include <cstring>

UINT gTcpConnectPeriodMs = 60000;
DWORD gReaderStopLimitMs = kReaderStopLimitMs;

namespace {
constexpr UINT_PTR kConnectTimer = 1000;
constexpr std::size_t kDigestSize = 16;
} // namespace

TEthernetConnection::TEthernetConnection(HWND owner) : TConnection(owner, LinkMedium::tcp) {}

TEthernetConnection::~TEthernetConnection()
{
    // Never leave a reader running behind a destroyed connection.
    close();
}

std::size_t TEthernetConnection::rawWrite(const std::uint8_t*, std::size_t)
{
    if (mode_ == 1) {
        throw xConnectionErr(kLinkRawOnFramed);
    }
    return 0;
}

std::size_t TEthernetConnection::rawRead(std::uint8_t*, std::size_t)
{
    if (mode_ == 1) {
        throw xConnectionErr(kLinkRawOnFramed);
    }
    return 0;
}

void TEthernetConnection::closeSocket()
{
    if (socket_ != INVALID_SOCKET) {
        closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }
}

void TEthernetConnection::startSocketLibrary()
{
    if (socketLibraryStarted_) {
        return;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        throw xConnectionErr(kLinkSocketLibraryFailed);
    }
    if (data.wVersion != MAKEWORD(1, 1)) {
        WSACleanup();
        throw xConnectionErr(kLinkSocketLibraryVersion);
    }
    socketLibraryStarted_ = true;
}

void TEthernetConnection::connectTcp(int mode)
{
    mode_ = mode;
    gLinkState.readerMarker.store(0);
    startSocketLibrary();
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) {
        throw xConnectionErr(kLinkSocketNotCreated);
    }
    // Every frame goes out as it is written: held back for the board's
    // acknowledgement of the last segment (which a receiver may delay), the
    // tail of a pipelined write would stall each block by that delay.
    const BOOL noDelay = TRUE;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_addr.s_addr = inet_addr(options_.netAddress);
    destination.sin_port = htons(options_.tcpPort);
    if (destination.sin_addr.s_addr == INADDR_NONE) {
        // Not a dotted IPv4 address (or the broadcast address): connect nowhere.
        closeSocket();
        throw xConnectionErr(kLinkConnectFailed);
    }

    const HWND owner = gLinkState.owner;
    if (WSAAsyncSelect(socket_, owner, WM_LINKCONNECT, FD_CONNECT) == SOCKET_ERROR ||
        (connect(socket_, reinterpret_cast<sockaddr*>(&destination), sizeof destination) == SOCKET_ERROR &&
         WSAGetLastError() != WSAEWOULDBLOCK)) {
        closeSocket();
        throw xConnectionErr(kLinkConnectFailed);
    }

    SetTimer(owner, kConnectTimer, gTcpConnectPeriodMs, nullptr);
    enum class End { none, connected, aborted, timedOut } end = End::none;
    try {
        for (;;) {
            if (abortRequested_.load()) {
                end = End::aborted;
            }
            MSG message;
            while (end == End::none && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (abortRequested_.load()) {
                    end = End::aborted;
                } else if (message.message == WM_TIMER && message.hwnd == owner && message.wParam == kConnectTimer) {
                    end = End::timedOut;
                } else if (message.message == WM_QUIT) {
                    // The application is ending: no link, and the quit goes on.
                    KillTimer(owner, kConnectTimer);
                    closeSocket();
                    PostQuitMessage(static_cast<int>(message.wParam));
                    throw xConnectionErr(kLinkQuit);
                } else if (message.message == WM_LINKCONNECT && message.hwnd == owner) {
                    if (static_cast<SOCKET>(message.wParam) != socket_) {
                        continue;   // left over from an earlier socket
                    }
                    if (WSAGETSELECTERROR(message.lParam) != 0) {
                        throw xConnectionErr(kLinkConnectFailed);
                    }
                    WSAAsyncSelect(socket_, owner, 0, 0);
                    u_long nonBlocking = 0;
                    ioctlsocket(socket_, FIONBIO, &nonBlocking);
                    linger noLinger = {0, 0};
                    if (setsockopt(socket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&noLinger),
                                   sizeof noLinger) == SOCKET_ERROR) {
                        throw xConnectionErr(WSAGetLastError());
                    }
                    end = End::connected;
                } else {
                    TranslateMessage(&message);
                    DispatchMessageA(&message);
                }
            }
            if (end == End::none && abortRequested_.load()) {
                end = End::aborted;   // set by the last message dispatched
            }
            if (end != End::none) {
                break;
            }
            WaitMessage();
        }
    } catch (...) {
        KillTimer(owner, kConnectTimer);
        closeSocket();
        throw;
    }
    KillTimer(owner, kConnectTimer);

    if (end != End::connected) {
        closeSocket();
        MSG stale;
        while (PeekMessageA(&stale, owner, WM_LINKCONNECT, WM_LINKCONNECT, PM_REMOVE)) {
        }
        if (end == End::aborted) {
            abortRequested_.store(false);
            throw xConnectionErr(kLinkAborted);
        }
        throw xConnectionErr(kLinkNoAnswer);
    }

    closing_.store(false);
    startReader();
}

std::size_t TEthernetConnection::writeBytes(const std::uint8_t* image, std::size_t count)
{
    // The image starts with the serial flag, which TCP does not send.
    std::size_t sent = 1;
    while (sent < count) {
        const int result = send(socket_, reinterpret_cast<const char*>(image + sent), static_cast<int>(count - sent), 0);
        if (result == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            closing_.store(true);
            throw xConnectionErr(error != 0 ? error : kLinkTargetClosed);
        }
        sent += static_cast<std::size_t>(result);
    }
    return sent;
}

void TEthernetConnection::waitForData()
{
    gLinkState.readerMarker.store(8);
}

std::size_t TEthernetConnection::readBlock()
{
    if (closing_.load()) {
        exitReader(0);
    }
    const int received = recv(socket_, reinterpret_cast<char*>(readBuffer_), static_cast<int>(sizeof readBuffer_), 0);
    if (closing_.load()) {
        exitReader(0);
    }
    if (received == 0) {
        exitReader(kLinkTargetClosed);
    }
    if (received == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        exitReader(error != 0 ? error : kLinkTargetClosed);
    }
    return static_cast<std::size_t>(received);
}

void TEthernetConnection::close()
{
    endDiscovery();
    // An object made only for discovery, beside another current connection,
    // has no link of its own to end: the other link's waits go on.
    const bool hasLink = socket_ != INVALID_SOCKET || readerThread_ || gLinkState.connection == this;
    if (!hasLink) {
        stopReader(gReaderStopLimitMs);
        if (socketLibraryStarted_) {
            WSACleanup();
            socketLibraryStarted_ = false;
        }
        return;
    }
    gLinkState.closingGlobal.store(kClosingByClose);
    // Closing inside the reader's own SendMessage: release the reader, or it
    // could never see the close; but mark the close first, so that the
    // released reader stops instead of delivering one more frame.
    closing_.store(true);
    if (InSendMessage()) {
        ReplyMessage(0);
    }
    if (socket_ != INVALID_SOCKET) {
        shutdown(socket_, SD_BOTH);
        closeSocket();
    }
    stopReader(gReaderStopLimitMs);
    if (socketLibraryStarted_) {
        WSACleanup();
        socketLibraryStarted_ = false;
    }
}

void TEthernetConnection::challengeReply(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData)
{
    TConnection* connection = gLinkState.connection;
    if (!connection) {
        return;
    }
    std::uint8_t answer[kDigestSize] = {};
    if (length >= 1 && data[0] == 1) {
        const auto provider = reinterpret_cast<PassPhraseProvider>(userData);
        const std::uint8_t* digest = provider ? provider() : nullptr;
        if (!digest || connection->abortRequested()) {
            // No pass phrase (or the open was abandoned meanwhile): answer
            // nothing; the challenge wait ends aborted.
            connection->abort();
            return;
        }
        std::uint8_t input[2 * kDigestSize] = {};
        // A short challenge counts its missing bytes as zero.
        std::memcpy(input, data + 1, length - 1u < kDigestSize ? length - 1u : kDigestSize);
        std::memcpy(input + kDigestSize, digest, kDigestSize);
        MD5_CTX context;
        MD5Init(&context);
        MD5Update(&context, input, sizeof input);
        MD5Final(&context);
        std::memcpy(answer, context.digest, kDigestSize);
        SecureZeroMemory(input, sizeof input);
        SecureZeroMemory(&context, sizeof context);
        if (auto* ethernet = dynamic_cast<TEthernetConnection*>(connection)) {
            ethernet->answeredWithPhrase_ = true;
        }
    }
    try {
        connection->request(kLinkDbg, kDbgChallengeAnswer, answer, sizeof answer);
    } catch (...) {
        SecureZeroMemory(answer, sizeof answer);
        throw;
    }
    SecureZeroMemory(answer, sizeof answer);
}
