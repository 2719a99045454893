// Requests over an open TCP link: frames on the wire, retries and time-outs,
// replies and negative replies, reply bounds, late replies.
#include "tests/compcore/link/link_fixture.h"

#include <cstring>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;
constexpr int kLoginFrames = 2;   // DBG 62 and DBG 56 of the login
} // namespace

TEST_F(LinkTest, EachFrameTakesItsDataLengthPlusTenBytes)
{
    ASSERT_EQ(openBoard(), 0);
    // SYS 7 is never sent by the IDE, so the board has no model for it and
    // answers it plainly, whatever its data.
    registerReplySlot(kLinkSys, 7);
    for (std::size_t length : {0u, 3u, 0x4000u}) {
        std::vector<std::uint8_t> data(length, 0x7E);
        ASSERT_EQ(linkSend(kLinkSys, 7, data.data(), data.size()), 0);
    }
    ASSERT_TRUE(board.waitFrames(kLoginFrames + 3));
    EXPECT_EQ(board.frame(kLoginFrames).wireBytes, 10u);
    EXPECT_EQ(board.frame(kLoginFrames + 1).wireBytes, 13u);
    EXPECT_EQ(board.frame(kLoginFrames + 2).wireBytes, 0x4000u + 10);
    EXPECT_EQ(board.frame(kLoginFrames + 2).data, Bytes(0x4000, 0x7E));
    std::vector<std::uint8_t> tooMuch(0x4001);
    EXPECT_EQ(linkSend(kLinkSys, 7, tooMuch.data(), tooMuch.size()), 4100);
    EXPECT_EQ(board.stats().frames, kLoginFrames + 3) << "nothing written";
}

TEST_F(LinkTest, SilentBoardGetsOneTryPerRetryThenNoAnswer)
{
    struct Case {
        std::int32_t retries;
        int expectedTries;
    } cases[] = {{0, 1}, {2, 3}};
    ASSERT_EQ(openBoard(), 0);
    linkSetTimeout(kShortMs);
    board.setRule(kLinkDbg, 9, "silent");
    registerReplySlot(kLinkDbg, 9);
    int before = board.stats().frames;
    for (const Case& c : cases) {
        linkSetRetries(c.retries);
        std::uint8_t data[2] = {0xAB, 0xCD};
        EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 4105) << c.retries;
        ASSERT_TRUE(board.waitFrames(before + c.expectedTries));
        EXPECT_EQ(board.stats().frames, before + c.expectedTries);
        for (int i = 0; i < c.expectedTries; ++i) {
            SimBoard::Frame frame = board.frame(before + i);
            EXPECT_EQ(frame.subtype, 9);
            EXPECT_EQ(frame.data, (Bytes{0xAB, 0xCD})) << "each try sends the same frame";
        }
        before += c.expectedTries;
    }
}

TEST_F(LinkTest, AnswerToTheSecondTryIsAccepted)
{
    ASSERT_EQ(openBoard(kPatientMs, 2), 0);
    board.setRule(kLinkDbg, 9, "ack", "5566", 0, 1);
    registerReplySlot(kLinkDbg, 9);
    // The first try, which the board ignores, runs out after a short
    // time-out; the wait then lengthens the tries after it (each try takes
    // the time-out anew), so the answer to the second one cannot miss its
    // time however slow the machine.
    linkSetTimeout(kShortMs);
    gOwnerAction = [] { linkSetTimeout(kPatientMs); };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    std::uint8_t data[2] = {0, 0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 0);
    EXPECT_EQ(data[0], 0x55);
    EXPECT_EQ(data[1], 0x66);
    EXPECT_EQ(board.stats().frames, kLoginFrames + 2);
}

TEST_F(LinkTest, NegativeReplyFillsTheBufferAndFails)
{
    ASSERT_EQ(openBoard(), 0);
    board.setRule(kLinkDbg, 9, "nak", "1122");
    registerReplySlot(kLinkDbg, 9);
    std::uint8_t data[2] = {0, 0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 4122);
    EXPECT_EQ(data[0], 0x11);
    EXPECT_EQ(data[1], 0x22);
    // The event was this request's: nothing stays pending.
    LinkEvent event;
    linkGetLinkEvent(event);
    EXPECT_FALSE(event.pending);
}

TEST_F(LinkTest, OverLongReplyStaysInsideTheBuffer)
{
    ASSERT_EQ(openBoard(), 0);
    board.setRule(kLinkDbg, 9, "ack", "0102030405060708");
    registerReplySlot(kLinkDbg, 9);
    std::uint8_t buffer[12];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Four bytes of data sent; the reply buffer is those four bytes.
    EXPECT_EQ(linkSend(kLinkDbg, 9, buffer + 4, 4), 0);
    EXPECT_EQ(Bytes(buffer + 4, buffer + 8), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(4, 0xEE));
    EXPECT_EQ(Bytes(buffer + 8, buffer + 12), Bytes(4, 0xEE));

    // A larger capacity than the data sent (a request with no data).
    std::uint8_t probe[8] = {};
    EXPECT_EQ(linkSend(kLinkDbg, 9, probe, 0, sizeof probe), 0);
    EXPECT_EQ(Bytes(probe, probe + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(LinkTest, LateReplyWritesNowhereAndTheNextRequestSucceeds)
{
    ASSERT_EQ(openBoard(), 0);
    board.setRule(kLinkDbg, 9, "silent");
    board.setRule(kLinkDbg, 10, "ack", "0a");
    registerReplySlot(kLinkDbg, 9);
    registerReplySlot(kLinkDbg, 10);
    linkSetTimeout(kShortMs);
    std::uint8_t first[4] = {1, 2, 3, 4};
    EXPECT_EQ(linkSend(kLinkDbg, 9, first, sizeof first), 4105);
    linkSetTimeout(kPatientMs);
    // The board answers the first request only now that it has timed out.
    // TCP keeps the order: the late reply comes before the answer to the
    // next request.
    ASSERT_EQ(board.command("send 1 137 99999999"), "ok");   // DBG 9 | 0x80
    std::uint8_t second[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 10, second, sizeof second), 0);
    EXPECT_EQ(second[0], 0x0A);
    EXPECT_EQ(Bytes(first, first + 4), (Bytes{1, 2, 3, 4}));
    // The reader is still fine.
    EXPECT_EQ(linkSend(kLinkDbg, 10, second, sizeof second), 0);
}

TEST_F(LinkTest, NegativeReplyOnAnotherSlotDoesNotFailARequest)
{
    ASSERT_EQ(openBoard(), 0);
    static int calls;
    calls = 0;
    linkRegisterSlot(kLinkDbg, 20, [](const std::uint8_t*, std::uint16_t, std::uintptr_t) { ++calls; }, 0, false,
                     false);
    registerReplySlot(kLinkDbg, 9);
    ASSERT_EQ(board.command("send 1 84 -"), "ok");   // DBG 20 with the negative bit
    ASSERT_TRUE(pumpUntil([] { return calls == 1; }));
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 0);
    // The event stays for whoever polls for it.
    LinkEvent event;
    linkGetLinkEvent(event);
    EXPECT_TRUE(event.pending);
    EXPECT_EQ(event.kind, kEventNegativeReply);
    EXPECT_EQ(event.subtype & 0x3F, 20);
}

TEST_F(LinkTest, NoWaitSlotSendsAndReturns)
{
    ASSERT_EQ(openBoard(), 0);
    board.setRule(kLinkDbg, 11, "silent");
    linkRegisterSlot(kLinkDbg, 11, nullptr, 0, false, false);
    std::uint8_t data[1] = {0x42};
    EXPECT_EQ(linkSend(kLinkDbg, 11, data, sizeof data), 0);
    ASSERT_TRUE(board.waitFrames(kLoginFrames + 1));
    EXPECT_EQ(board.frame(kLoginFrames).data, Bytes{0x42});
    EXPECT_EQ(linkSend(kLinkDbg, 12, data, sizeof data), 4099) << "unregistered slot";
}

namespace {
struct TraceRecord {
    int sendHeaders = 0;
    int receiveHeaders = 0;
    int timeStamps = 0;
    std::vector<Bytes> dumps;
};
TraceRecord gTrace;
} // namespace

TEST_F(LinkTest, TraceHooksSeeEachFrameSentAndReceived)
{
    ASSERT_EQ(openBoard(), 0);
    gTrace = TraceRecord();
    linkSetTraceHooks([] { ++gTrace.sendHeaders; }, [] { ++gTrace.receiveHeaders; },
                      [](const std::uint8_t* bytes, std::size_t count) { gTrace.dumps.emplace_back(bytes, bytes + count); },
                      nullptr, nullptr, [] { ++gTrace.timeStamps; }, 0, 0);
    registerReplySlot(kLinkSys, 1);
    std::uint8_t none[1] = {0};
    EXPECT_EQ(linkSend(kLinkSys, 1, none, 0), 0);
    linkSetTraceHooks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    EXPECT_EQ(gTrace.sendHeaders, 1);
    EXPECT_EQ(gTrace.receiveHeaders, 1);
    EXPECT_EQ(gTrace.timeStamps, 2);
    ASSERT_EQ(gTrace.dumps.size(), 2u);
    // The sent image: the flag, then the whole frame.
    EXPECT_EQ(gTrace.dumps[0], (Bytes{0x7E, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0x03, 0x36, 0x15}));
    EXPECT_TRUE(gTrace.dumps[1].empty()) << "over TCP the received bytes are not dumped";
}

namespace {
int gKeysSeen = 0;

LRESULT CALLBACK keyCountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        ++gKeysSeen;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

// Keys pressed while a request waits stay queued, in their order, for the
// program's own loop (which gives them to its accelerators); the owner's
// other messages are handled during the wait as before.
TEST_F(LinkTest, KeysPressedDuringAWaitStayQueuedForTheProgramsLoop)
{
    ASSERT_EQ(openBoard(), 0);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = keyCountingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "VireonLinkTestKeys";
    RegisterClassA(&windowClass);
    HWND child = CreateWindowA("VireonLinkTestKeys", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(child);
    gKeysSeen = 0;
    bool actionRan = false;
    gOwnerAction = [&] { actionRan = true; };
    PostMessageA(child, WM_KEYDOWN, VK_F9, 1);
    PostMessageA(child, WM_KEYUP, VK_F9, 0xC0000001);
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    // The answer waits a quarter of a second, so that the wait has taken the
    // posted message before it: on a loaded machine an answer sent at once
    // could end the wait before the message was looked at.
    ASSERT_EQ(board.command("rule 0 7 ack - 250 0"), "ok");
    registerReplySlot(kLinkSys, 7);
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkSys, 7, data, sizeof data), 0);
    EXPECT_TRUE(actionRan) << "the owner's message waited";
    EXPECT_EQ(gKeysSeen, 0) << "a key was taken by the wait";
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, child, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessageA(&message, child, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYUP));
    DestroyWindow(child);
}
