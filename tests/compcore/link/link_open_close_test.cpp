// Opening (kept or renewed), closing and the busy count of the link.
#include "tests/compcore/link/link_fixture.h"

#include <cstring>

// Opening with unchanged options is no reconnect: the second call returns 0 on the connection the
// first one made, so the board has accepted only one.
TEST_F(LinkTest, SameOptionsTwiceMakeOneConnection)
{
    // Read before the first open, because an open link has linkWindowProc installed on the owner
    // window; closing must bring back exactly this value.
    const LONG_PTR ownProcedure = GetWindowLongPtrA(owner, GWLP_WNDPROC);
    ASSERT_EQ(openBoard(), 0);
    ASSERT_EQ(openBoard(), 0);
    EXPECT_EQ(board.stats().accepted, 1);
    EXPECT_EQ(gLinkBusy, 0);
    EXPECT_EQ(GetWindowLongPtrA(owner, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(linkWindowProc));
    EXPECT_EQ(linkClose(), 0);
    EXPECT_EQ(GetWindowLongPtrA(owner, GWLP_WNDPROC), ownProcedure) << "the owner's procedure is put back";
}

TEST_F(LinkTest, AddressThatIsNotDottedIpv4FailsTheConnect)
{
    TCOptionsType options = boardOptions();
    std::strcpy(options.netAddress, "board.local");
    // The name gives 3004, the same code as a refused connect, and the accept count of 0 shows
    // that the board was never reached.
    EXPECT_EQ(linkOpen(owner, options, 1, secretDigestProvider), 3004);
    EXPECT_EQ(board.stats().accepted, 0);
}

// Three opens differ only in poll interval, response time-out and mode. The new values are
// recorded (1234 and mode 0), yet the board still counts one accepted connection.
TEST_F(LinkTest, PollIntervalOrModeAloneKeepTheConnection)
{
    ASSERT_EQ(openBoard(), 0);
    TCOptionsType options = boardOptions();
    options.ethernetPollInterval = 1234;
    options.ethernetResponseTimeout = 999;
    ASSERT_EQ(linkOpen(owner, options, 1, secretDigestProvider), 0);
    ASSERT_EQ(linkOpen(owner, options, 0, secretDigestProvider), 0);
    EXPECT_EQ(board.stats().accepted, 1);
    TCOptionsType recorded;
    linkGetOptions(recorded);
    EXPECT_EQ(recorded.ethernetPollInterval, 1234);
    EXPECT_EQ(linkGetMode(), 0);
    // The connection keeps the time-out it was opened with.
    std::int32_t timeout = 0;
    linkGetTimeout(timeout);
    EXPECT_EQ(timeout, kPatientMs);
}

TEST_F(LinkTest, AnotherPortMakesANewConnection)
{
    SimBoard second;
    ASSERT_TRUE(second.started());
    // The second board needs the phrase that secretDigestProvider answers with, or the login after
    // the switch would end as "bad".
    second.setLogin(1, "secret");
    ASSERT_EQ(openBoard(), 0);
    ASSERT_EQ(linkOpen(owner, tcpOptions(second.port()), 1, secretDigestProvider), 0);
    EXPECT_EQ(second.stats().accepted, 1);
    EXPECT_TRUE(board.waitClosed(1)) << "the first connection was closed";
    EXPECT_EQ(second.waitLogin(), "ok");
}

TEST_F(LinkTest, SameOptionsAfterTheBoardDroppedTheLinkConnectAnew)
{
    ASSERT_EQ(openBoard(), 0);
    ASSERT_EQ(board.command("drop"), "ok");
    // The reader's end is the sign that the drop was noticed. Opening earlier could find the old
    // connection still looking alive and keep it. Messages are pumped meanwhile because the reader
    // may need this thread.
    ASSERT_TRUE(pumpUntil([] { return !gCurrentConnection->readerRunning(); }));
    ASSERT_EQ(openBoard(), 0);
    EXPECT_EQ(board.stats().accepted, 2);
    EXPECT_EQ(board.waitLogin(), "ok");
    registerReplySlot(kLinkDbg, 9);
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, 1), 0) << "requests reach the board again";
}

// With no connection at all, a send reports 0 even for a slot that nobody registered. A failed
// open differs: it leaves a closed connection behind, and sends on that fail.
TEST_F(LinkTest, NoConnectionMeansModeTwoAndQuietOperations)
{
    EXPECT_EQ(linkGetMode(), 2);
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, 1), 0);
    EXPECT_FALSE(linkGetSlot(kLinkDbg, 9).registered);
    EXPECT_EQ(linkClose(), 0);
    EXPECT_EQ(linkAbort(), 0);
}

TEST_F(LinkTest, SerialOpenOfNoPortFailsAndRecordsNothing)
{
    TCOptionsType options;
    options.comPort = -1;
    options.biosBaud = 115200;
    EXPECT_EQ(linkOpen(owner, options, 1, nullptr), 2000);
    // The failed open leaves a connection object, though not an open one, and no owner or busy
    // count. The close below still returns 0 and leaves no serial connection.
    EXPECT_FALSE(gCurrentConnection->isOpen());
    EXPECT_EQ(gLinkOwner, nullptr);
    EXPECT_EQ(gLinkBusy, 0);
    EXPECT_EQ(linkClose(), 0);
    EXPECT_EQ(gSerialConnection, nullptr);
}

TEST_F(LinkTest, CloseDuringAWaitIsRefusedAndEndsTheWait)
{
    static int closeResult;
    // -1 is no result of linkClose, so the later check for 4004 also proves that the action ran.
    closeResult = -1;
    ASSERT_EQ(openBoard(), 0);
    registerReplySlot(kLinkDbg, 9);
    board.setRule(kLinkDbg, 9, "silent");
    gOwnerAction = [] { closeResult = linkClose(); };
    // Posted before the send, since linkSend blocks this thread: its own wait takes the message
    // and runs the close inside the request.
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    std::uint8_t data[1] = {0};
    const DWORD start = GetTickCount();
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, 1), 4124);
    EXPECT_LT(GetTickCount() - start, static_cast<DWORD>(kPatientMs / 2)) << "ended long before its time-out";
    // Two codes for one event: the nested close is refused with 4004 because the link is busy,
    // while the request it interrupts ends with 4124.
    EXPECT_EQ(closeResult, 4004);
    EXPECT_NE(gCurrentConnection, nullptr) << "the connection stays while in use";
    EXPECT_EQ(gLinkBusy, 0);
    // The same call succeeds now, as the request has returned and the busy count is back to 0.
    EXPECT_EQ(linkClose(), 0);
    EXPECT_EQ(gCurrentConnection, nullptr);
    EXPECT_TRUE(board.waitClosed(1));
}

TEST_F(LinkTest, OpenInsideAnotherOperationDoesNotReplaceTheConnection)
{
    static int openResult;
    static HWND openOwner;
    static std::uint16_t otherPort;
    openResult = -1;
    ASSERT_EQ(openBoard(), 0);
    SimBoard second;
    ASSERT_TRUE(second.started());
    openOwner = owner;
    otherPort = second.port();
    registerReplySlot(kLinkDbg, 9);
    board.setRule(kLinkDbg, 9, "silent");
    // The nested open runs during the wait; the board answers the request
    // only after it.
    gOwnerAction = [this] {
        openResult = linkOpen(openOwner, tcpOptions(otherPort), 1, secretDigestProvider);
        // Slot 9 is silent, so only this reply can end the outer wait. It is sent after the nested
        // open has returned, and its byte 09 arrives in data[0].
        board.command("send 1 137 09");   // DBG 9 | 0x80
    };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, 1), 0);
    EXPECT_EQ(data[0], 0x09);
    EXPECT_EQ(openResult, 4004);
    EXPECT_EQ(second.stats().accepted, 0);
    EXPECT_EQ(gLinkBusy, 0);
    EXPECT_EQ(linkClose(), 0) << "the busy count is intact";
}

TEST_F(LinkTest, CloseWhileTheReaderWaitsOnABusyGuiThread)
{
    static int calls;
    calls = 0;
    ASSERT_EQ(openBoard(), 0);
    linkRegisterSlot(kLinkDbg, 30, [](const std::uint8_t*, std::uint16_t, std::uintptr_t) { ++calls; }, 0, false,
                     false);
    // Subtype 30 lacks the 0x80 reply bit, so the frame goes to the slot's handler and answers no
    // request.
    ASSERT_EQ(board.command("send 1 30 -"), "ok");
    // The reader now waits in SendMessage for this thread, which does not
    // look at its messages.
    ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kPatientMs, QS_SENDMESSAGE), WAIT_OBJECT_0);
    // A close that could not release the reader would wait for its whole
    // limit and then end the reader by force: with a long limit, that cannot
    // pass for a slow machine.
    gReaderStopLimitMs = 2 * kPatientMs;
    const DWORD start = GetTickCount();
    EXPECT_EQ(linkClose(), 0);
    EXPECT_LT(GetTickCount() - start, static_cast<DWORD>(kPatientMs)) << "the reader ended by itself";
    // The frame the reader was handing over is dropped by the close and never reaches the handler.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(board.waitClosed(1));
}

// The handler runs on this thread while the reader is still inside SendMessage. Closing has to let
// that call return before waiting for the reader to end, or each would wait for the other. No
// request is waiting, so the close is accepted rather than refused with 4004.
TEST_F(LinkTest, ClosingFromAHandlerReleasesTheReaderFirst)
{
    static int closeResult;
    closeResult = -1;
    ASSERT_EQ(openBoard(), 0);
    linkRegisterSlot(kLinkDbg, 30, [](const std::uint8_t*, std::uint16_t, std::uintptr_t) { closeResult = linkClose(); },
                     0, false, false);
    ASSERT_EQ(board.command("send 1 30 -"), "ok");
    ASSERT_TRUE(pumpUntil([] { return closeResult != -1; }));
    EXPECT_EQ(closeResult, 0);
    EXPECT_EQ(gCurrentConnection, nullptr);
    EXPECT_TRUE(board.waitClosed(1));
}

namespace {
// A connection whose sends fail, as when the network breaks; its reader
// waits until the test or a close wakes it.
class FailingConnection : public TConnection {
public:
    explicit FailingConnection(HWND owner) : TConnection(owner, LinkMedium::tcp)
    {
        // Manual reset: once set it stays set, so a wake that comes before the reader starts
        // waiting is not lost.
        wake_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        registerSlot(kLinkDbg, 9, nullptr, 0, true, true);
        mode_ = 1;
        // Started last, because readBlock waits on the event created above.
        startReader();
    }
    ~FailingConnection() override
    {
        // Closed here and not left to the base class, whose destructor can no longer reach these
        // overrides. The reader must also have ended before its event handle goes.
        close();
        CloseHandle(wake_);
    }
    void wakeReader() { SetEvent(wake_); }

    void setMode(int mode) override { mode_ = mode; }
    std::size_t rawWrite(const std::uint8_t*, std::size_t) override { return 0; }
    std::size_t rawRead(std::uint8_t*, std::size_t) override { return 0; }
    bool isOpen() const override { return true; }
    void close() override
    {
        // Set before the event, so that the woken reader sees it and exits with 0 instead of
        // kLinkTargetClosed.
        closing_.store(true);
        SetEvent(wake_);
        stopReader(5000);
    }
    void setRetries(std::int32_t) override {}
    std::int32_t getRetries() const override { return 0; }
    std::int32_t getTimeout() const override { return 300; }
    void setTimeout(std::int32_t) override {}
    std::size_t writeBytes(const std::uint8_t*, std::size_t) override
    {
        // Marks the connection as closing before failing, which makes the reader end with 0 as in
        // an orderly close, the case the test needs.
        closing_.store(true);
        throw xConnectionErr(10054);
    }
    void waitForData() override {}
    std::size_t readBlock() override
    {
        WaitForSingleObject(wake_, INFINITE);
        exitReader(closing_.load() ? 0 : kLinkTargetClosed);
    }

private:
    HANDLE wake_ = nullptr;
};
} // namespace

// An exit code of 0 from the reader must not pass for a successful request.
TEST_F(LinkTest, AfterAFailedSendRequestsFailNonZero)
{
    FailingConnection connection(owner);
    std::uint8_t data[1] = {0};
    try {
        connection.request(kLinkDbg, 9, data, 1);
        ADD_FAILURE() << "the send failed";
    } catch (const xConnectionErr& error) {
        EXPECT_EQ(error.code(), 10054);
    }
    // The reader ends with 0 (it was closing); a request must still fail.
    connection.wakeReader();
    ASSERT_TRUE(pumpUntil([&] { return !connection.readerRunning(); }));
    EXPECT_EQ(connection.readerExitCode(), 0);
    try {
        connection.request(kLinkDbg, 9, data, 1);
        ADD_FAILURE() << "the reader has ended";
    } catch (const xConnectionErr& error) {
        // 4105 and not 10054: the second request fails before it gets to writeBytes, which would
        // have thrown 10054 again.
        EXPECT_EQ(error.code(), 4105);
    }
}

TEST_F(LinkTest, WaitsNestUnderTheirOwnTimers)
{
    static UINT_PTR innerTimer;
    static int innerResult;
    innerTimer = 0;
    innerResult = -1;
    ASSERT_EQ(openBoard(), 0);
    registerReplySlot(kLinkDbg, 5);
    registerReplySlot(kLinkDbg, 6);
    board.setRule(kLinkDbg, 5, "silent");
    // The inner request runs during the outer wait; the board answers the
    // outer one only after it.
    gOwnerAction = [this] {
        // Evaluated inside the outer wait, where the depth is 1: 1000 + 1 + 1 = 1002, one above
        // the outer wait's own 1001.
        innerTimer = 1000 + static_cast<UINT_PTR>(gLinkState.waitDepth) + 1;
        std::uint8_t data[1] = {0};
        innerResult = linkSend(kLinkDbg, 6, data, 1);
        // Sent only after the inner request has finished, so the waits end in reverse order and
        // the depth returns to 0.
        board.command("send 1 133 -");   // DBG 5 | 0x80
    };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 5, data, 1), 0);
    EXPECT_EQ(innerResult, 0);
    EXPECT_EQ(innerTimer, 1002u);
    EXPECT_EQ(gLinkState.waitDepth, 0);
}
