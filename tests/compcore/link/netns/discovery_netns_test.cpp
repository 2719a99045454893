// Loader discovery against the simulated board's responder, inside the
// private network namespace that run_in_netns.sh makes.
#include "compcore/base/exceptions.h"
#include "compcore/link/discovery.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/tc_requests.h"
#include "tests/board/board_client.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Drives discovery against a simulated board and checks the requests that go out, the texts that
// come back and which socket holds the reply port. The fixture lets a test body run only when the
// namespace marker is set and the board's UDP side has started. Each test then sets the board's
// behaviour through text commands, starts discovery and polls until a name appears or the time is
// up. Tearing down ends discovery and closes the link, whatever state the test left behind.
constexpr std::uint16_t kDiscoveryPort = 4242;

// Every text starts empty, and pollFor relies on that: a name that is no longer empty is its sign
// of a reply. One object can be polled again only while no reply has filled it.
struct Outputs {
    char name[kDiscoveryNameText] = "";
    char address[kDiscoveryAddressText] = "";
    char port[kDiscoveryPortText] = "";
    char status[kDiscoveryStatusText] = "";
    char mac[kDiscoveryMacText] = "";
};

class DiscoveryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Broadcasts leave this program only inside the namespace.
        const char* inside = std::getenv("VIREON_NETNS");
        // The null test comes first because a std::string must not be built from a null pointer. A
        // failed ASSERT here keeps the test body from running, though TearDown still runs.
        ASSERT_TRUE(inside && std::string(inside) == "1") << "run through run_in_netns.sh";
        ASSERT_TRUE(board.started());
        ASSERT_EQ(board.command("udp start"), "ok");
    }
    void TearDown() override
    {
        linkEndDiscovery();
        linkClose();
    }

    int requests()
    {
        const std::string answer = board.command("udp count");
        // "ok 3" gives 3. Any answer without the "ok " gives -1, which matches no expected count.
        return answer.rfind("ok ", 0) == 0 ? std::atoi(answer.c_str() + 3) : -1;
    }
    // Polls every 50 ms for `ms`; true when a reply filled the outputs.
    bool pollFor(DWORD ms, Outputs& out)
    {
        const DWORD start = GetTickCount();
        // The body runs before the time is looked at, so even a wait of 0 ms polls once. The
        // unsigned difference of ticks stays right when GetTickCount wraps.
        do {
            EXPECT_EQ(linkPollDiscovery(out.name, out.address, out.port, out.status, out.mac), 0);
            if (out.name[0]) {
                return true;
            }
            Sleep(50);
        } while (GetTickCount() - start < ms);
        return false;
    }

    SimBoard board;
};

TEST_F(DiscoveryTest, ThreeRequestsOneSecondApartThenNoMore)
{
    // A silent board leaves the name empty, so the polls below run their full time.
    ASSERT_EQ(board.command("udp set silent 1"), "ok");
    const DWORD start = GetTickCount();
    ASSERT_EQ(linkStartDiscovery(kDiscoveryPort), 0);
    Outputs out;
    // Requests one second apart fall at about 0, 1000 and 2000 ms, all inside these 2600 ms. The
    // short sleep after it lets the board count the last one.
    EXPECT_FALSE(pollFor(2600, out));
    EXPECT_GT(GetTickCount() - start, 2000u);
    Sleep(200);
    ASSERT_EQ(requests(), 3);
    // The expected text is the datagram's length, then its content in hex: 11 leading bytes, then
    // 73 zero bytes written as 146 digits.
    const std::string request = "84 010000016d796e616d6500" + std::string(2 * (84 - 11), '0');
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(board.command("udp request " + std::to_string(i)), "ok " + request);
    }
    // A fourth request would be due about 3000 ms after the start. This poll runs on to about 4300
    // ms, so it would be counted.
    EXPECT_FALSE(pollFor(1500, out));
    EXPECT_EQ(requests(), 3);
}

TEST_F(DiscoveryTest, AReplyIsListedWithItsTexts)
{
    ASSERT_EQ(board.command("udp set name lab-board"), "ok");
    ASSERT_EQ(board.command("udp set port 4244"), "ok");
    ASSERT_EQ(linkStartDiscovery(kDiscoveryPort), 0);
    Outputs out;
    // An ASSERT, because the texts compared below mean something only once a reply has filled
    // them.
    ASSERT_TRUE(pollFor(3000, out));
    EXPECT_STREQ(out.name, "lab-board");
    EXPECT_STREQ(out.address, "192.168.1.10");
    EXPECT_STREQ(out.mac, "00:90:c2:01:02:03");
    EXPECT_STREQ(out.port, "4244");
    EXPECT_STREQ(out.status, "Running");
}

TEST_F(DiscoveryTest, AShortDatagramIsNoReply)
{
    ASSERT_EQ(board.command("udp set silent 1"), "ok");
    ASSERT_EQ(board.command("udp set short 60"), "ok");
    ASSERT_EQ(linkStartDiscovery(kDiscoveryPort), 0);
    Outputs out;
    EXPECT_FALSE(pollFor(1500, out));
    // Behind a short one, the next whole reply is taken.
    ASSERT_EQ(board.command("udp set silent 0"), "ok");
    // About 1.5 s have passed, so of the three requests only the one at about 2 s is still to
    // come. The whole reply has to answer that one.
    EXPECT_TRUE(pollFor(2500, out));
    EXPECT_STREQ(out.name, "board");
}

// Binds the reply port for this test; INVALID_SOCKET when it is in use.
SOCKET takeReplyPort()
{
    // The caller must have called WSAStartup before and closes the socket it gets.
    SOCKET taken = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // Replies come in one port above the requests, here 4243. A bind to it fails while the
    // discovery socket holds it, which makes this function a probe as well as a way to block the
    // port.
    address.sin_port = htons(kDiscoveryPort + 1);
    if (bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(taken);
        return INVALID_SOCKET;
    }
    return taken;
}

TEST_F(DiscoveryTest, ALinkOpenedOverTcpEndsTheDiscoverySocket)
{
    ASSERT_EQ(linkStartDiscovery(kDiscoveryPort), 0);
    HWND owner = CreateWindowExA(0, "STATIC", "discovery owner", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    board.setLogin(0, "");
    TCOptionsType options;
    options.useTcp = 1;
    options.ethernetResponseTimeout = 30000;
    std::strcpy(options.netAddress, "127.0.0.1");
    options.tcpPort = board.port();
    // Nothing in this test ends discovery by hand before the bind below, so the port can only be
    // free if opening the link released it.
    ASSERT_EQ(linkOpen(owner, options, 1, nullptr), 0);
    WSADATA data;
    // Winsock counts its startups, so this one and the WSACleanup below balance each other and
    // leave the link's own use alone.
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    SOCKET taken = takeReplyPort();
    EXPECT_NE(taken, INVALID_SOCKET);
    closesocket(taken);
    WSACleanup();
    linkClose();
    // Cleared before the window goes, so that the global does not keep the handle of a destroyed
    // window.
    gLinkOwner = nullptr;
    DestroyWindow(owner);
}

TEST_F(DiscoveryTest, AReplyPortInUseFailsTheStart)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    // The port is taken before discovery starts, so both starts below meet a port in use.
    SOCKET taken = takeReplyPort();
    ASSERT_NE(taken, INVALID_SOCKET);
    EXPECT_EQ(linkStartDiscovery(kDiscoveryPort), 3009);
    BoxRecorder boxes;
    // The same failure seen one layer up: linkStartDiscovery returns 3009, while tcStartDiscovery
    // throws an error with message number 5033.
    try {
        tcStartDiscovery(kDiscoveryPort);
        ADD_FAILURE() << "no exception";
    } catch (const xTCErr& error) {
        EXPECT_EQ(error.messageNumber(), 5033u);
    }
    closesocket(taken);
    WSACleanup();
    // A start that fails on its reply port must not have sent a request either.
    EXPECT_EQ(requests(), 0);
}

} // namespace
