// Messages the board sends on its own, and what ends the reader; waits that
// end by abort or quit; requests made inside handlers.
#include "tests/compcore/link/link_fixture.h"

#include <string>
#include <thread>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;
constexpr int kLoginFrames = 2;   // DBG 62 and DBG 56 of the login

struct HandlerRecord {
    int calls = 0;
    DWORD thread = 0;
    Bytes data;
    std::uintptr_t userData = 0;
};
HandlerRecord gRecord;

void recordingHandler(const std::uint8_t* data, std::uint16_t length, std::uintptr_t userData)
{
    ++gRecord.calls;
    gRecord.thread = GetCurrentThreadId();
    gRecord.data.assign(data, data + length);
    gRecord.userData = userData;
}

void throwingHandler(const std::uint8_t*, std::uint16_t, std::uintptr_t)
{
    ++gRecord.calls;
    throw 42;
}

// Waits until the current connection's reader has ended.
bool readerEnded()
{
    return pumpUntil([] { return gCurrentConnection && !gCurrentConnection->readerRunning(); });
}
} // namespace

TEST_F(LinkTest, HandlerRunsOnTheGuiThreadWithTheBoardsData)
{
    gRecord = HandlerRecord();
    ASSERT_EQ(openBoard(), 0);
    linkRegisterSlot(kLinkDbg, 30, recordingHandler, 0x1234, false, false);
    ASSERT_EQ(board.command("send 1 30 0a0b0c"), "ok");
    ASSERT_TRUE(pumpUntil([] { return gRecord.calls == 1; }));
    EXPECT_EQ(gRecord.thread, GetCurrentThreadId());
    EXPECT_EQ(gRecord.data, (Bytes{0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(gRecord.userData, 0x1234u);
    EXPECT_TRUE(linkGetSlot(kLinkDbg, 30).arrived.load());
}

TEST_F(LinkTest, ThrowingHandlerLeavesTheReaderRunning)
{
    gRecord = HandlerRecord();
    ASSERT_EQ(openBoard(), 0);
    linkRegisterSlot(kLinkDbg, 30, throwingHandler, 0, false, false);
    registerReplySlot(kLinkDbg, 9);
    ASSERT_EQ(board.command("send 1 30 -"), "ok");
    ASSERT_TRUE(pumpUntil([] { return gRecord.calls == 1; }));
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 0);
}

TEST_F(LinkTest, ReaderEndingFailsEveryRequestUntilReopened)
{
    struct Case {
        const char* inject;
        int expected;
    } cases[] = {
        {"send 1 33 01", 4099},        // nobody registered DBG 33
        // A bad frame is reported when the byte after it arrives.
        {"badsum 1 9 0102", 4123},
        {"badheader 1 9 0102", 4123},  // its own data follows it
        {"longframe 1 9", 4123},       // length 0x8001, two bytes follow
        {"drop", 3007},
    };
    int connections = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(openBoard(), 0) << c.inject;
        ++connections;
        registerReplySlot(kLinkDbg, 9);
        ASSERT_EQ(board.command(c.inject), "ok");
        if (std::string(c.inject).rfind("badsum", 0) == 0) {
            ASSERT_EQ(board.command("raw 55"), "ok");
        }
        ASSERT_TRUE(readerEnded()) << c.inject;
        std::uint8_t data[1] = {0};
        EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), c.expected) << c.inject;
        EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), c.expected) << c.inject << " again";
        ASSERT_EQ(linkClose(), 0);
        ASSERT_TRUE(board.waitClosed(connections));
    }
    EXPECT_EQ(board.stats().accepted, connections);
}

TEST_F(LinkTest, BadFrameIsReportedAsLinkEvent)
{
    ASSERT_EQ(openBoard(), 0);
    ASSERT_EQ(board.command("badsum 1 9 0102"), "ok");
    ASSERT_EQ(board.command("raw 55"), "ok");
    ASSERT_TRUE(readerEnded());
    LinkEvent event;
    linkGetLinkEvent(event);
    EXPECT_TRUE(event.pending);
    EXPECT_EQ(event.kind, kEventBadFrame);
    EXPECT_EQ(event.type, 1);
    EXPECT_EQ(event.subtype, 9);
}

TEST_F(LinkTest, RequestInsideAHandlerDuringAWaitSucceedsAndSoDoesTheOuterOne)
{
    static int innerResult;
    static std::uint8_t innerReply[1];
    innerResult = -1;
    ASSERT_EQ(openBoard(), 0);
    registerReplySlot(kLinkDbg, 5);
    registerReplySlot(kLinkDbg, 6);
    board.setRule(kLinkDbg, 5, "silent");
    board.setRule(kLinkDbg, 6, "ack", "66");
    linkRegisterSlot(kLinkDbg, 30,
                     [](const std::uint8_t*, std::uint16_t, std::uintptr_t) {
                         // Long work: release the reader first.
                         ReplyMessage(0);
                         innerReply[0] = 0;
                         innerResult = linkSend(kLinkDbg, 6, innerReply, 1);
                     },
                     0, false, false);

    // Once the outer request is on the board, the board sends DBG 30; it
    // answers the outer request only after the inner one has reached it, so
    // the handler's request runs while the outer one still waits.
    const int before = board.stats().frames;
    std::thread injector([&] {
        if (board.waitFrames(before + 1)) {
            board.command("send 1 30 -");
            if (board.waitFrames(before + 2)) {
                board.command("send 1 133 55");   // DBG 5 | 0x80
            }
        }
    });
    std::uint8_t outer[1] = {0};
    const int outerResult = linkSend(kLinkDbg, 5, outer, 1);
    injector.join();
    EXPECT_EQ(outerResult, 0);
    EXPECT_EQ(outer[0], 0x55);
    EXPECT_EQ(innerResult, 0);
    EXPECT_EQ(innerReply[0], 0x66);
    EXPECT_EQ(gLinkState.waitDepth, 0);
}

TEST_F(LinkTest, AbortFromAnOwnerMessageEndsTheWait)
{
    ASSERT_EQ(openBoard(), 0);
    registerReplySlot(kLinkDbg, 9);
    board.setRule(kLinkDbg, 9, "silent");
    gOwnerAction = [] { linkAbort(); };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    std::uint8_t data[1] = {0};
    const DWORD start = GetTickCount();
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 4124);
    EXPECT_LT(GetTickCount() - start, static_cast<DWORD>(kPatientMs / 2)) << "ended long before its time-out";
    EXPECT_EQ(gAbortRequested, 1);
    // The next operation starts clean (the board answers only what comes
    // after the aborted request).
    ASSERT_TRUE(board.waitFrames(kLoginFrames + 1));
    board.setRule(kLinkDbg, 9, "ack");
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 0);
}

TEST_F(LinkTest, QuitDuringAWaitFailsPassesTheQuitOnAndTheLinkGoesOn)
{
    ASSERT_EQ(openBoard(), 0);
    registerReplySlot(kLinkDbg, 9);
    board.setRule(kLinkDbg, 9, "silent");
    PostQuitMessage(5);
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 4125);
    EXPECT_EQ(gLinkState.waitDepth, 0);
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 5u);
    ASSERT_TRUE(board.waitFrames(kLoginFrames + 1));
    board.setRule(kLinkDbg, 9, "ack");
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 0);
}
