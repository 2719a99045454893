// Opening a TCP link: connect and the MD5 challenge login.
#include "tests/compcore/link/link_fixture.h"

#include <winsock2.h>

#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// A listener whose accept queue is full: a connect to it stays pending.
class HangingListener {
public:
    HangingListener()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 0);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (SOCKET& filler : fillers_) {
            filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            u_long nonBlocking = 1;
            ioctlsocket(filler, FIONBIO, &nonBlocking);
            connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~HangingListener()
    {
        for (SOCKET filler : fillers_) {
            closesocket(filler);
        }
        closesocket(listener_);
        WSACleanup();
    }
    std::uint16_t port() const { return port_; }

private:
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET fillers_[4] = {};
    std::uint16_t port_ = 0;
};
} // namespace

TEST_F(LinkTest, ModeOneLoginAnswersWithTheDigestOfChallengeAndPhrase)
{
    board.setChallenge("000102030405060708090a0b0c0d0e0f");
    ASSERT_EQ(openBoard(), 0);
    EXPECT_EQ(board.waitLogin(), "ok");
    EXPECT_EQ(gProviderCalls, 1);
    ASSERT_TRUE(board.waitFrames(2));
    SimBoard::Frame answer = board.frame(0);
    EXPECT_EQ(answer.type, 1);
    EXPECT_EQ(answer.subtype, 62);
    // Computed outside both sides.
    EXPECT_EQ(answer.data, (Bytes{0x07, 0x99, 0x19, 0x4F, 0x8C, 0x39, 0x81, 0x39, 0x7E, 0x0A, 0x72, 0x23, 0x05, 0xE1,
                                  0xFD, 0xDF}));
    SimBoard::Frame start = board.frame(1);
    EXPECT_EQ(start.subtype, 56);
    EXPECT_EQ(start.data, Bytes{0x03});
    EXPECT_EQ(linkGetMode(), 1);
}

TEST_F(LinkTest, RandomChallengeLogsIn)
{
    ASSERT_EQ(openBoard(), 0);
    EXPECT_EQ(board.waitLogin(), "ok");
}

TEST_F(LinkTest, ModeZeroAnswersZerosWithoutAskingForThePhrase)
{
    board.setLogin(0, "");
    ASSERT_EQ(openBoard(), 0);
    EXPECT_EQ(board.waitLogin(), "ok");
    EXPECT_EQ(gProviderCalls, 0);
    EXPECT_EQ(board.frame(0).data, Bytes(16, 0));
}

TEST_F(LinkTest, WrongPhraseFailsWhenTheBoardDrops)
{
    board.setLogin(1, "another");
    EXPECT_EQ(openBoard(), 3007);
    EXPECT_EQ(board.waitLogin(), "bad");
}

TEST_F(LinkTest, NoPhraseAbortsTheOpenAndSendsNoAnswer)
{
    EXPECT_EQ(linkOpen(owner, boardOptions(), 1, nullDigestProvider), 4124);
    EXPECT_EQ(gProviderCalls, 1);
    EXPECT_EQ(board.stats().frames, 0);
    EXPECT_EQ(board.stats().login, "pending");
    // The half-made link is closed, so the same options open it anew.
    ASSERT_NE(gCurrentConnection, nullptr);
    EXPECT_FALSE(gCurrentConnection->isOpen());
    EXPECT_TRUE(board.waitClosed(1));
    EXPECT_EQ(openBoard(), 0);
    EXPECT_EQ(board.stats().accepted, 2);
}

TEST_F(LinkTest, SlowPassPhraseEntryStillLogsIn)
{
    // The open's own steps up to the challenge wait, so that the challenge
    // can be handed to this thread before the wait starts: its one short try
    // then certainly runs out while the provider pumps messages for three
    // whole time-outs, however slowly the board or the reader runs.
    TEthernetConnection connection(owner);
    connection.registerSlot(kLinkDbg, kDbgChallenge, TEthernetConnection::challengeReply,
                            reinterpret_cast<std::uintptr_t>(slowSecretDigestProvider), true, false);
    connection.registerSlot(kLinkDbg, kDbgChallengeAnswer, nullptr, 0, false, false);
    connection.setOptions(boardOptions(kShortMs, 0));
    ASSERT_NO_THROW(connection.connectTcp(1));
    // The reader waits in SendMessage with the challenge.
    ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kPatientMs, QS_SENDMESSAGE), WAIT_OBJECT_0);
    gSlowProviderMs = 3 * kShortMs;
    EXPECT_NO_THROW(connection.sendAndWait(kLinkDbg, kDbgChallenge, nullptr, 0, true));
    EXPECT_EQ(gProviderCalls, 1);
    EXPECT_EQ(board.waitLogin(), "ok");
}

TEST_F(LinkTest, NoChallengeTimesOut)
{
    // The board sends no challenge: the short tries run out whatever the
    // machine's speed.
    board.setChallenge("off");
    EXPECT_EQ(openBoard(kShortMs, 1), 4105);
    EXPECT_TRUE(board.waitAccepted(1));
    EXPECT_EQ(board.stats().accepted, 1);
}

TEST_F(LinkTest, NoListenerFailsTheConnect)
{
    // A bound socket that does not listen refuses connections.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET closedPort = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(closedPort, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(closedPort, reinterpret_cast<sockaddr*>(&address), &length);

    EXPECT_EQ(linkOpen(owner, tcpOptions(ntohs(address.sin_port)), 1, secretDigestProvider), 3004);
    std::uint8_t none = 0;
    EXPECT_NE(linkSend(kLinkDbg, kDbgSessionStart, &none, 1), 0) << "a failed open leaves no usable link";
    closesocket(closedPort);
    WSACleanup();
}

TEST_F(LinkTest, QuitDuringTheConnectFailsAndPassesTheQuitOn)
{
    HangingListener hanging;
    PostQuitMessage(7);
    EXPECT_EQ(linkOpen(owner, tcpOptions(hanging.port()), 1, secretDigestProvider), 4125);
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);
}

TEST_F(LinkTest, ConnectNotDoneInItsPeriodTimesOut)
{
    HangingListener hanging;
    gTcpConnectPeriodMs = kShortMs;
    EXPECT_EQ(linkOpen(owner, tcpOptions(hanging.port()), 1, secretDigestProvider), 4105);
}

TEST_F(LinkTest, AbortDuringTheConnect)
{
    HangingListener hanging;
    gOwnerAction = [] { linkAbort(); };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    EXPECT_EQ(linkOpen(owner, tcpOptions(hanging.port()), 1, secretDigestProvider), 4124);
}
