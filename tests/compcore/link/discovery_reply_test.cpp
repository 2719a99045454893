// Loader discovery's request and the decoding of one reply (the broadcast
// itself is tested only inside a network namespace, tests/compcore/link/netns).
#include "compcore/link/discovery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds a loader's discovery reply by hand and checks the texts decoded from it, then checks the
// bytes of the request. reply() fixes the layout the decoder must follow: status low byte first at
// 2, name in 4 to 43, address at 44, MAC at 48, port at 54. A name shorter than 40 is padded with
// zeros, a longer one is cut.
std::vector<std::uint8_t> reply(std::uint16_t status, const std::string& name)
{
    std::vector<std::uint8_t> bytes(kDiscoveryReplySize, 0);
    bytes[2] = static_cast<std::uint8_t>(status);
    bytes[3] = static_cast<std::uint8_t>(status >> 8);
    std::memcpy(bytes.data() + 4, name.data(), std::min<std::size_t>(name.size(), 40));
    const std::uint8_t address[4] = {0xC0, 0xA8, 0x01, 0x0A};
    std::memcpy(bytes.data() + 44, address, 4);
    const std::uint8_t mac[6] = {0x00, 0x90, 0xC2, 0x01, 0x02, 0x03};
    std::memcpy(bytes.data() + 48, mac, 6);
    bytes[54] = 0x92;   // 4242
    bytes[55] = 0x10;
    bytes[56] = 'X';    // behind the fields: not read
    return bytes;
}

TEST(DiscoveryReply, StatusAddressMacAndPortBecomeTexts)
{
    // 0x100 has a low byte of 0, so a decoder that looked at one status byte would say Running for
    // it.
    struct Row {
        std::uint16_t status;
        const char* text;
    } rows[] = {{0, "Running"}, {1, "Programmed"}, {2, "Waiting"}, {255, "Error"}, {3, "unknown status"},
                {0x100, "unknown status"}};
    for (const Row& row : rows) {
        const DiscoveredLoader loader = decodeDiscoveryReply(reply(row.status, "board").data());
        EXPECT_EQ(loader.status, row.text);
        EXPECT_EQ(loader.name, "board");
        EXPECT_EQ(loader.address, "192.168.1.10");
        EXPECT_EQ(loader.mac, "00:90:c2:01:02:03");
        EXPECT_EQ(loader.port, "4242");
    }
}

TEST(DiscoveryReply, ANameThatFillsItsFieldEndsWithIt)
{
    // Forty letters fill bytes 4 to 43 and leave no zero; the next byte is the address's 0xC0, so
    // the decoder must stop by count.
    const DiscoveredLoader loader = decodeDiscoveryReply(reply(0, std::string(40, 'n')).data());
    EXPECT_EQ(loader.name, std::string(40, 'n'));
}

TEST(DiscoveryRequest, AsksInTheLoadersWords)
{
    // Left uninitialised, so the zeros checked below must come from the build itself.
    std::uint8_t request[kDiscoveryRequestSize];
    buildDiscoveryRequest(request);
    const std::uint8_t head[] = {0x01, 0x00, 0x00, 0x01, 'm', 'y', 'n', 'a', 'm', 'e', 0x00};
    EXPECT_EQ(std::memcmp(request, head, sizeof head), 0);
    for (std::size_t i = sizeof head; i < sizeof request; ++i) {
        EXPECT_EQ(request[i], 0) << i;
    }
}

} // namespace
