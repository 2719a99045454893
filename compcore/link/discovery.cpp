// Loader discovery over UDP.
#include "compcore/link/discovery.h"

#include "compcore/link/ethernet_connection.h"
#include "compcore/link/link_operations.h"

#include <cstdio>
#include <cstring>

namespace {

// Finds loaders by broadcasting a request over UDP and turning each reply into texts.
// startDiscovery opens a receiving socket on port + 1 and sends the first request; every later
// request goes out from inside pollDiscovery, so the caller has to keep polling. The link
// functions wrap these steps for callers, share the object in gTcpConnection and turn an
// xConnectionErr into its code. Start comes first: until then, and again after the end, a poll
// finds no socket and reports no reply.
struct StatusName {
    std::uint16_t status;
    const char* text;
};
constexpr StatusName kStatusNames[] = {
    {0, "Running"},
    {1, "Programmed"},
    {2, "Waiting"},
    {255, "Error"},
};
constexpr const char* kUnknownStatus = "unknown status";
constexpr const char* kRequestName = "myname";

void copyText(char* out, std::size_t size, const std::string& text)
{
    if (!out || size == 0) {
        return;
    }
    // Leaves room for the zero: with size 16, a text of 15 characters fits whole and one of 20 is
    // cut to 15.
    const std::size_t count = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

void closeQuietly(SOCKET& socket)
{
    if (socket != INVALID_SOCKET) {
        closesocket(socket);
        socket = INVALID_SOCKET;
    }
}

} // namespace

void buildDiscoveryRequest(std::uint8_t (&request)[kDiscoveryRequestSize])
{
    // Clears all 84 bytes first, so that everything behind the name goes out as zero and not as
    // stack contents.
    std::memset(request, 0, sizeof request);
    request[0] = 0x01;
    request[1] = 0x00;
    request[2] = 0x00;
    request[3] = 0x01;
    // The + 1 takes the ending zero along: seven bytes, at offsets 4 to 10.
    std::memcpy(request + 4, kRequestName, std::strlen(kRequestName) + 1);
}

// Reads at fixed offsets without a length check, so the caller must pass kDiscoveryReplySize
// readable bytes; pollDiscovery hands out nothing shorter.
DiscoveredLoader decodeDiscoveryReply(const std::uint8_t* reply)
{
    DiscoveredLoader loader;
    // Low byte first: the bytes FF 00 give 255, which the table turns into "Error". A number
    // outside the table keeps the text set below.
    const std::uint16_t status = static_cast<std::uint16_t>(reply[kReplyStatus] | reply[kReplyStatus + 1] << 8);
    loader.status = kUnknownStatus;
    for (const StatusName& entry : kStatusNames) {
        if (entry.status == status) {
            loader.status = entry.text;
        }
    }
    // A name that fills its field has no zero: it ends with the field.
    const auto* name = reinterpret_cast<const char*>(reply + kReplyName);
    loader.name.assign(name, strnlen(name, kReplyNameSize));
    char text[32];
    const std::uint8_t* a = reply + kReplyAddress;
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    loader.address = text;
    const std::uint8_t* m = reply + kReplyMac;
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    loader.mac = text;
    // Also low byte first: 39 30 is 0x3039, port "12345". The largest value, 65535, just fills
    // kDiscoveryPortText with its zero.
    std::snprintf(text, sizeof text, "%d", reply[kReplyPort] | reply[kReplyPort + 1] << 8);
    loader.port = text;
    return loader;
}

void TEthernetConnection::startDiscovery(std::uint16_t port)
{
    discoveryPort_ = port;
    // Must precede socket(), which fails before WSAStartup; it returns at once when this object
    // has already started the library.
    startSocketLibrary();
    // A second start replaces the socket of the first.
    closeQuietly(discoverySocket_);
    discoverySocket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (discoverySocket_ == INVALID_SOCKET) {
        throw xConnectionErr(kLinkSocketNotCreated);
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<u_short>(port + 1));
    u_long nonBlocking = 1;
    if (bind(discoverySocket_, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        closeQuietly(discoverySocket_);
        throw xConnectionErr(kLinkDiscoveryBindFailed);
    }
    // Without this, recv in pollDiscovery would block the caller until a datagram came, and its
    // loop would never see WSAEWOULDBLOCK.
    ioctlsocket(discoverySocket_, FIONBIO, &nonBlocking);
    sendDiscoveryRequest();
    // The first request is already out, so two of the three are left for pollDiscovery, at least a
    // second apart.
    discoverySendsLeft_ = kDiscoverySends - 1;
    nextDiscoverySend_ = GetTickCount() + kDiscoverySendPeriodMs;
}

void TEthernetConnection::sendDiscoveryRequest()
{
    // A socket of its own, unbound, does the sending; replies are read from discoverySocket_ on
    // port + 1, not from here.
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sender == INVALID_SOCKET) {
        throw xConnectionErr(kLinkSocketNotCreated);
    }
    // Winsock refuses a send to the broadcast address unless this option is set.
    const BOOL allow = TRUE;
    setsockopt(sender, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&allow), sizeof allow);
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    destination.sin_port = htons(discoveryPort_);
    std::uint8_t request[kDiscoveryRequestSize];
    buildDiscoveryRequest(request);
    const int sent = sendto(sender, reinterpret_cast<const char*>(request), sizeof request, 0,
                            reinterpret_cast<sockaddr*>(&destination), sizeof destination);
    // Closed before the result is checked, so that the throw below does not leak the socket.
    closeQuietly(sender);
    if (sent != static_cast<int>(sizeof request)) {
        throw xConnectionErr(kLinkDiscoveryBroadcastFailed);
    }
}

bool TEthernetConnection::pollDiscovery(std::uint8_t* reply)
{
    if (discoverySocket_ == INVALID_SOCKET) {
        return false;
    }
    // The signed difference survives the tick count's wrap: due at 0x10 with the clock at
    // 0xFFFFFFF0 gives -32, not yet due.
    if (discoverySendsLeft_ > 0 && static_cast<LONG>(GetTickCount() - nextDiscoverySend_) >= 0) {
        --discoverySendsLeft_;
        sendDiscoveryRequest();
        nextDiscoverySend_ = GetTickCount() + kDiscoverySendPeriodMs;
    }
    // Each receive is one whole datagram, one reply: a short one is not a
    // reply and is passed over, a longer one gives its first bytes.
    std::uint8_t datagram[kDiscoveryReceiveSize];
    for (;;) {
        int got = recv(discoverySocket_, reinterpret_cast<char*>(datagram), sizeof datagram, 0);
        if (got == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            // The queue is empty: the normal end of a poll without a reply, not a failure.
            if (error == WSAEWOULDBLOCK) {
                return false;
            }
            if (error != WSAEMSGSIZE) {
                throw xConnectionErr(kLinkDiscoveryReceiveFailed);
            }
            // WSAEMSGSIZE means the datagram was longer than the buffer, which is now full; count
            // it as 2048 bytes so that its first 86 are used.
            got = static_cast<int>(sizeof datagram);
        }
        if (got >= static_cast<int>(kDiscoveryReplySize)) {
            std::memcpy(reply, datagram, kDiscoveryReplySize);
            return true;
        }
    }
}

void TEthernetConnection::endDiscovery()
{
    // Also marks the socket invalid, so a repeated end does nothing and a later poll returns
    // false.
    closeQuietly(discoverySocket_);
    discoverySendsLeft_ = 0;
}

int linkStartDiscovery(std::uint16_t port)
{
    if (!gTcpConnection) {
        gTcpConnection = new TEthernetConnection(nullptr);
    }
    linkEnter();
    int code = kLinkOk;
    // The catch sits between linkEnter and linkLeave, so that a link failure still reaches
    // linkLeave.
    try {
        gTcpConnection->startDiscovery(port);
    } catch (const xConnectionErr& error) {
        code = error.code();
    }
    linkLeave();
    return code;
}

int linkPollDiscovery(char* name, char* address, char* port, char* status, char* mac)
{
    if (!gTcpConnection) {
        return kLinkOk;
    }
    linkEnter();
    int code = kLinkOk;
    try {
        std::uint8_t reply[kDiscoveryReplySize];
        // No reply also returns kLinkOk with the outputs untouched, so the code alone does not
        // tell whether a loader was found.
        if (gTcpConnection->pollDiscovery(reply)) {
            const DiscoveredLoader loader = decodeDiscoveryReply(reply);
            copyText(name, kDiscoveryNameText, loader.name);
            copyText(address, kDiscoveryAddressText, loader.address);
            copyText(port, kDiscoveryPortText, loader.port);
            copyText(status, kDiscoveryStatusText, loader.status);
            copyText(mac, kDiscoveryMacText, loader.mac);
        }
    } catch (const xConnectionErr& error) {
        code = error.code();
    }
    linkLeave();
    return code;
}

int linkEndDiscovery()
{
    if (gTcpConnection) {
        gTcpConnection->endDiscovery();
    }
    return kLinkOk;
}
