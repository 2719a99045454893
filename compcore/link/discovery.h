// Loader discovery: boards with a network loader answer a UDP broadcast
// with their name, status, address, MAC address and control port. The
// request and reply layouts, the pure reply decoder, and the link
// operations over the TCP connection object's discovery socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kDiscoveryRequestSize = 84;
constexpr std::size_t kDiscoveryReplySize = 86;
// Each receive takes one whole datagram into a buffer of this size.
constexpr std::size_t kDiscoveryReceiveSize = 2048;
constexpr int kDiscoverySends = 3;
constexpr unsigned kDiscoverySendPeriodMs = 1000;

// Reply offsets.
constexpr std::size_t kReplyStatus = 2;
constexpr std::size_t kReplyName = 4;
constexpr std::size_t kReplyNameSize = 40;
constexpr std::size_t kReplyAddress = 44;
constexpr std::size_t kReplyMac = 48;
constexpr std::size_t kReplyPort = 54;

// Sizes of the text outputs of linkPollDiscovery, the zero included.
constexpr std::size_t kDiscoveryNameText = kReplyNameSize + 1;
constexpr std::size_t kDiscoveryAddressText = 16;
constexpr std::size_t kDiscoveryPortText = 6;
constexpr std::size_t kDiscoveryStatusText = 16;
constexpr std::size_t kDiscoveryMacText = 18;

struct DiscoveredLoader {
    std::string name;
    std::string address;   // dotted IPv4
    std::string port;      // the control port in decimal
    std::string status;
    std::string mac;       // xx:xx:xx:xx:xx:xx
};

// The request as it is broadcast.
void buildDiscoveryRequest(std::uint8_t (&request)[kDiscoveryRequestSize]);
// The texts of one 86-byte reply.
DiscoveredLoader decodeDiscoveryReply(const std::uint8_t* reply);

// Creates the TCP connection object (without owner, not current) when none
// exists, binds port + 1 and sends the first request.
int linkStartDiscovery(std::uint16_t port);
// Sends the remaining requests when due and takes one reply; the outputs
// (buffers of the sizes above) are set only when a reply arrived.
int linkPollDiscovery(char* name, char* address, char* port, char* status, char* mac);
// Closes the discovery socket; the object and the socket library stay.
int linkEndDiscovery();
