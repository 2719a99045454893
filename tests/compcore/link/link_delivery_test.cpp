// Every answer reaches the request it belongs to and no other: a close while
// an answer is held, negative replies next to other messages, late and
// duplicate answers, a handler's data after it released the reader, and
// bounds on negative retry counts and time-outs.
#include "tests/compcore/link/link_fixture.h"

#include <string>
#include <thread>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;
constexpr int kLoginFrames = 2;   // DBG 62 and DBG 56 of the login

// Returns once the reader waits in SendMessage for this thread (which takes
// none of its messages meanwhile).
bool readerHoldsAMessage()
{
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, kPatientMs, QS_SENDMESSAGE) == WAIT_OBJECT_0;
}

// Takes only the messages other threads send to this one (never a posted
// one) until `done`.
bool takeSentMessagesUntil(const bool& done)
{
    const DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < static_cast<DWORD>(kPatientMs)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return done;
}
} // namespace

TEST_F(LinkTest, CloseWhileTheAnswerIsHeldFailsTheRequestAndLeavesItsBuffer)
{
    static int closeResult;
    closeResult = -1;
    ASSERT_EQ(openBoard(), 0);
    registerReplySlot(kLinkDbg, 9);
    board.setRule(kLinkDbg, 9, "silent");
    // During the wait the answer comes, and the user closes the link before
    // this thread has taken it from the reader.
    gOwnerAction = [this] {
        board.command("send 1 137 99");   // DBG 9 | 0x80
        if (readerHoldsAMessage()) {
            closeResult = linkClose();
        }
    };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    std::uint8_t data[1] = {0x11};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 4124);
    EXPECT_EQ(data[0], 0x11) << "nothing was copied after the close";
    EXPECT_EQ(closeResult, 4004);
    EXPECT_EQ(linkClose(), 0);
}

TEST_F(LinkTest, CloseWhileTheChallengeIsHeldFailsTheOpenWithAbort)
{
    static int closeResult;
    closeResult = -1;
    // The test sends the challenge itself, once the open waits for it.
    board.setChallenge("off");
    board.setLogin(0, "");
    gOwnerAction = [this] {
        if (gLinkState.waitDepth == 0) {
            PostMessageA(owner, WM_TEST_ACTION, 0, 0);   // still connecting
            return;
        }
        // The board may not have taken the connection yet: try again.
        if (board.command("send 1 63 " + std::string(34, '0')).rfind("ok", 0) != 0) {
            PostMessageA(owner, WM_TEST_ACTION, 0, 0);
            return;
        }
        if (readerHoldsAMessage()) {
            closeResult = linkClose();
        }
    };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    EXPECT_EQ(openBoard(), 4124);
    EXPECT_EQ(closeResult, 4004);
    EXPECT_EQ(board.stats().frames, 0) << "no login answer was sent";
}

TEST_F(LinkTest, ClosingFromAHandlerFailsTheWaitThatTheFollowingAnswerWouldEnd)
{
    static int closeResult;
    closeResult = -1;
    ASSERT_EQ(openBoard(), 0);
    registerReplySlot(kLinkDbg, 9);
    linkRegisterSlot(kLinkDbg, 30, [](const std::uint8_t*, std::uint16_t, std::uintptr_t) { closeResult = linkClose(); },
                     0, false, false);
    // The board's answer to DBG 9: DBG 30, whose handler closes, and the
    // answer right behind it.
    ASSERT_EQ(board.command("rule 1 9 silent - 0 0 then 1 30 - then 1 137 99"), "ok");
    std::uint8_t data[1] = {0x11};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 4124);
    EXPECT_EQ(data[0], 0x11);
    EXPECT_EQ(closeResult, 4004);
}

TEST_F(LinkTest, NegativeReplyFollowedAtOnceByAnotherNegativeMessageFailsItsRequest)
{
    static int unsolicited;
    unsolicited = 0;
    ASSERT_EQ(openBoard(), 0);
    linkRegisterSlot(kLinkDbg, 20, [](const std::uint8_t*, std::uint16_t, std::uintptr_t) { ++unsolicited; }, 0, false,
                     false);
    registerReplySlot(kLinkDbg, 9);
    // The refusal of DBG 9 and an unsolicited negative DBG 20 in one write.
    ASSERT_EQ(board.command("rule 1 9 nak 09 0 0 then 1 84 -"), "ok");
    constexpr int kRuns = 50;
    int wrong = 0;
    for (int run = 0; run < kRuns; ++run) {
        std::uint8_t data[1] = {0};
        const int result = linkSend(kLinkDbg, 9, data, sizeof data);
        if (result != 4122 || data[0] != 0x09) {
            ++wrong;
            ADD_FAILURE() << "run " << run << ": " << result;
        }
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_TRUE(pumpUntil([] { return unsolicited == kRuns; }));
    // The unsolicited refusal stays for whoever polls for it.
    LinkEvent event;
    linkGetLinkEvent(event);
    EXPECT_TRUE(event.pending);
    EXPECT_EQ(event.kind, kEventNegativeReply);
    EXPECT_EQ(event.subtype & 0x3F, 20);
}

TEST_F(LinkTest, LateNegativeReplyDoesNotFailTheNextRequest)
{
    ASSERT_EQ(openBoard(), 0);
    registerReplySlot(kLinkDbg, 9);
    board.setRule(kLinkDbg, 9, "silent");
    linkSetTimeout(kShortMs);
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 4105);
    linkSetTimeout(kPatientMs);
    ASSERT_TRUE(board.waitFrames(kLoginFrames + 1));
    board.setRule(kLinkDbg, 9, "ack", "0a");
    ASSERT_EQ(board.command("send 1 73 -"), "ok");   // DBG 9 | 0x40, late
    ASSERT_TRUE(pumpUntil([] { return linkGetSlot(kLinkDbg, 9).arrived.load(); }));
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 0);
    EXPECT_EQ(data[0], 0x0A);
    // The late refusal itself is still there for polling.
    LinkEvent event;
    linkGetLinkEvent(event);
    EXPECT_TRUE(event.pending);
    EXPECT_EQ(event.kind, kEventNegativeReply);
    EXPECT_EQ(event.subtype, 9 | 0x40);
}

TEST_F(LinkTest, LateAnswerToATimedOutRequestIsGivenToNoLaterOne)
{
    ASSERT_EQ(openBoard(), 0);
    registerReplySlot(kLinkDbg, 9);
    board.setRule(kLinkDbg, 9, "silent");
    linkSetTimeout(kShortMs);
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 4105);
    linkSetTimeout(kPatientMs);
    ASSERT_TRUE(board.waitFrames(kLoginFrames + 1));
    // The next requests are answered 0a and then 0b, each after 100 ms.
    board.setRule(kLinkDbg, 9, "ack", "0a,0b", 100);
    // The late answer to the first request; the reader has parsed it and
    // holds it when the next request starts.
    ASSERT_EQ(board.command("send 1 137 99"), "ok");
    ASSERT_TRUE(readerHoldsAMessage());
    std::uint8_t first[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, first, sizeof first), 0);
    EXPECT_EQ(first[0], 0x0A);
    std::uint8_t second[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, second, sizeof second), 0);
    EXPECT_EQ(second[0], 0x0B);
}

TEST_F(LinkTest, SecondCopyOfAnAnswerDoesNotOverwriteTheFirst)
{
    static bool markerHandled;
    markerHandled = false;
    ASSERT_EQ(openBoard(), 0);
    registerReplySlot(kLinkDbg, 9);
    linkRegisterSlot(kLinkDbg, 30, [](const std::uint8_t*, std::uint16_t, std::uintptr_t) { markerHandled = true; }, 0,
                     false, false);
    // The answer, a second copy with other data, then a marker message. The
    // answer waits a quarter of a second, so that the wait has taken the
    // posted action before it: on a loaded machine an answer sent at once
    // could end the wait before the action ran.
    ASSERT_EQ(board.command("rule 1 9 ack 0a0a 250 0 then 1 137 0b then 1 30 -"), "ok");
    // Both copies reach this thread before the wait looks at its slot again.
    gOwnerAction = [] { takeSentMessagesUntil(markerHandled); };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    std::uint8_t data[2] = {0, 0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 0);
    EXPECT_TRUE(markerHandled);
    EXPECT_EQ(data[0], 0x0A);
    EXPECT_EQ(data[1], 0x0A);
    ASSERT_NE(gCurrentConnection, nullptr);
    EXPECT_EQ(gCurrentConnection->replyLength(kLinkDbg, 9), 2u) << "the length of the answer taken";
}

TEST_F(LinkTest, HandlerKeepsItsOwnDataAfterReleasingTheReader)
{
    static SimBoard* theBoard;
    static Bytes seen;
    static bool done;
    theBoard = &board;
    seen.clear();
    done = false;
    ASSERT_EQ(openBoard(), 0);
    linkRegisterSlot(kLinkDbg, 31, [](const std::uint8_t*, std::uint16_t, std::uintptr_t) {}, 0, false, false);
    linkRegisterSlot(kLinkDbg, 30,
                     [](const std::uint8_t* data, std::uint16_t length, std::uintptr_t) {
                         // Long work: release the reader first. The next
                         // message comes meanwhile and the reader receives it.
                         ReplyMessage(0);
                         theBoard->command("send 1 31 bbbbbbbb");
                         readerHoldsAMessage();
                         seen.assign(data, data + length);
                         done = true;
                     },
                     0, false, false);
    ASSERT_EQ(board.command("send 1 30 aaaaaaaa"), "ok");
    ASSERT_TRUE(pumpUntil([] { return done; }));
    EXPECT_EQ(seen, Bytes(4, 0xAA));
}

TEST_F(LinkTest, HandlerReadsTheNegativeBitOfItsOwnDelivery)
{
    static std::vector<bool> negatives;
    negatives.clear();
    ASSERT_EQ(openBoard(), 0);
    linkRegisterSlot(kLinkDbg, 30,
                     [](const std::uint8_t*, std::uint16_t, std::uintptr_t) {
                         negatives.push_back(linkGetSlot(kLinkDbg, 30).negative.load());
                     },
                     0, false, false);
    ASSERT_EQ(board.command("send 1 158 -"), "ok");   // DBG 30 | 0x80
    ASSERT_EQ(board.command("send 1 94 -"), "ok");    // DBG 30 | 0x40
    ASSERT_EQ(board.command("send 1 30 -"), "ok");
    ASSERT_TRUE(pumpUntil([] { return negatives.size() == 3; }));
    EXPECT_EQ(negatives, (std::vector<bool>{false, true, false}));
}

TEST_F(LinkTest, NegativeRetryCountsAndTimeoutsAreBounded)
{
    TCOptionsType options = boardOptions(-1, -1);
    ASSERT_EQ(linkOpen(owner, options, 1, secretDigestProvider), 0);
    std::int32_t retries = 99;
    std::int32_t timeout = 0;
    linkGetRetries(retries);
    linkGetTimeout(timeout);
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(timeout, 8000) << "the factory time-out";
    TCOptionsType recorded;
    linkGetOptions(recorded);
    EXPECT_EQ(recorded.ethernetRetryCount, 0);
    EXPECT_EQ(recorded.ethernetResponseTimeout, 8000);
    ASSERT_EQ(linkOpen(owner, options, 1, secretDigestProvider), 0);
    EXPECT_EQ(board.stats().accepted, 1) << "the same options keep the link";
    linkSetRetries(-1);
    linkSetTimeout(-5);
    linkGetRetries(retries);
    linkGetTimeout(timeout);
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(timeout, 8000);

    // A silent board gets one try. Should the request go on re-sending, the
    // test aborts it after the third copy.
    linkSetRetries(-1);
    linkSetTimeout(kShortMs);
    board.setRule(kLinkDbg, 9, "silent");
    registerReplySlot(kLinkDbg, 9);
    const int before = board.stats().frames;
    gOwnerAction = [] { linkAbort(); };
    std::thread watchdog([&] {
        if (board.waitFrames(before + 3, 10 * kShortMs)) {
            PostMessageA(owner, WM_TEST_ACTION, 0, 0);
        }
    });
    std::uint8_t data[1] = {0};
    EXPECT_EQ(linkSend(kLinkDbg, 9, data, sizeof data), 4105);
    watchdog.join();
    EXPECT_EQ(board.stats().frames, before + 1);
}
