// The slot table of the target's messages and their handlers, fed by the
// simulated board.
#include "tests/compcore/link/tc_fixture.h"

#include "compcore/link/kernel_requests.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/tc_messages.h"
#include "platform/services/modal_box.h"
#include "tests/compcore/link/request_slots.h"

#include <cstring>

namespace {

using Strings = std::vector<std::string>;

// The register record of one stop: SP DFF0, XPC 12, AF' 1111, BC' 2222,
// DE' 3333, HL' 4444, AF 5555, BC 6666, DE 7777, HL 8888, IX 9999, IY AAAA,
// IP 03, PC E123.
const std::string kStopRecord = "f0df120011112222333344445555666677778888999"
                                "9aaaa0323e1";

// Checks the table in both directions. Each row is compared with its slot and ticked off in
// listed, then the sweep over the 2 * 64 = 128 pairs looks at those without a tick. With 45 rows
// and the two login slots left out, 81 pairs must be empty, so a registration added without a row
// here fails too.
TEST_F(TcTest, RegistrationFollowsTheTableInEverySlot)
{
    openTarget();
    struct Row {
        int type;
        int subtype;
        LinkHandler handler;
        bool wait;
        bool reply;
    } rows[] = {
        {0, 2, nullptr, true, true},          {0, 3, nullptr, true, true},
        {0, 1, nullptr, true, true},          {0, 0, onSystemNak, true, false},
        {0, 63, onTargetText, true, false},   {0, 10, nullptr, true, true},
        {1, 24, nullptr, true, true},         {1, 62, nullptr, false, true},
        {1, 61, nullptr, false, true},        {1, 54, nullptr, true, true},
        {1, 60, nullptr, true, true},         {1, 59, nullptr, true, true},
        {1, 58, nullptr, true, true},         {1, 55, nullptr, true, true},
        {1, 57, onLinkDropped, false, false}, {1, 6, onProgramStarted, true, false},
        {1, 7, nullptr, true, true},          {1, 17, onRegisterData, true, false},
        {1, 19, onAsmData, false, false},     {1, 20, onStackData, false, false},
        {1, 18, onWatchData, false, false},   {1, 8, nullptr, true, true},
        {1, 1, nullptr, true, true},          {1, 21, onStdioData, false, false},
        {1, 2, nullptr, true, true},          {1, 5, onStopReport, false, false},
        {1, 3, nullptr, true, true},          {1, 16, nullptr, true, true},
        {1, 9, nullptr, true, true},          {1, 10, nullptr, true, true},
        {1, 11, nullptr, true, true},         {1, 12, nullptr, true, true},
        {1, 13, nullptr, true, true},         {1, 22, nullptr, true, true},
        {1, 15, nullptr, true, true},         {1, 14, onStdioCharRequest, false, false},
        {1, 23, nullptr, true, true},         {1, 25, nullptr, true, true},
        {1, 26, nullptr, true, true},         {1, 27, nullptr, true, true},
        {0, 4, nullptr, true, true},          {0, 5, nullptr, false, true},
        {0, 6, nullptr, true, true},          {1, 53, nullptr, true, true},
        {0, 9, nullptr, true, true},
    };
    // Guards the row count; a slot added to the table on purpose needs its row and this number
    // changed together.
    ASSERT_EQ(std::size(rows), 45u);
    bool listed[2][64] = {};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + "/" + std::to_string(row.subtype));
        const RequestSlot slot = linkGetSlot(row.type, row.subtype);
        EXPECT_TRUE(slot.registered);
        EXPECT_EQ(slot.handler, row.handler);
        EXPECT_EQ(slot.wait, row.wait);
        EXPECT_EQ(slot.reply, row.reply);
        EXPECT_EQ(slot.userData, 0u);
        listed[row.type][row.subtype] = true;
    }
    // Everything else stays unregistered, but for the login's own slots.
    for (int type = 0; type < 2; ++type) {
        for (int subtype = 0; subtype < 64; ++subtype) {
            // The login inside openTarget uses 1/56 and 1/63, so their contents say nothing about
            // the table.
            const bool login = type == 1 && (subtype == 56 || subtype == 63);
            if (!listed[type][subtype] && !login) {
                const RequestSlot slot = linkGetSlot(type, subtype);
                EXPECT_FALSE(slot.handler || slot.reply) << type << "/" << subtype;
            }
        }
    }
}

// The stop comes as two messages: 1/17 fills gTargetRegisters and gStopStatus, and 1/5 then hands
// the status to the event sink and clears awaitingStop. The registers must go first, since the
// debugger is told of the stop on the second message.
TEST_F(TcTest, AStopBringsItsRegistersThenReachesTheDebuggerOnce)
{
    openTarget();
    // Set by hand because no stop or step was requested here; otherwise the check that the report
    // clears it would prove nothing.
    gTcState.awaitingStop = true;
    ASSERT_EQ(board.command("send 1 17 " + kStopRecord), "ok");
    ASSERT_EQ(board.command("send 1 5 -"), "ok");
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.targetStopped == 1; }));
    const TargetRegisters& r = gTargetRegisters;
    EXPECT_EQ(r.sp, 0xDFF0);
    // The words are little-endian: 12 00 is the XPC 0x0012 and 23 e1 the offset 0xE123, which
    // together give 0x12E123.
    EXPECT_EQ(addr24Value(r.pc), 0x12E123u);
    EXPECT_EQ(r.afAlt, 0x1111);
    EXPECT_EQ(r.bcAlt, 0x2222);
    EXPECT_EQ(r.deAlt, 0x3333);
    EXPECT_EQ(r.hlAlt, 0x4444);
    EXPECT_EQ(r.af, 0x5555);
    EXPECT_EQ(r.bc, 0x6666);
    EXPECT_EQ(r.de, 0x7777);
    EXPECT_EQ(r.hl, 0x8888);
    EXPECT_EQ(r.ix, 0x9999);
    EXPECT_EQ(r.iy, 0xAAAA);
    // The byte 03 sits at offset 24 of the 27, after twelve words and before the PC.
    EXPECT_EQ(gStopStatus, 3);
    EXPECT_EQ(gTargetEvents.lastStopStatus, 3);
    EXPECT_FALSE(gTcState.awaitingStop);
    // The condition is false on purpose: it keeps the messages going for a while, so that a second
    // delivery of the same stop would show in the count.
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(gTargetEvents.targetStopped, 1);
}

TEST_F(TcTest, AStopAfterAStepIsScriptedByTheBoard)
{
    openTarget();
    // The rule has to be in place before the step goes out. It acknowledges request 1/1 and then
    // sends the registers and the stop report in the order a handler needs them.
    ASSERT_EQ(board.command("rule 1 1 ack - 0 0 then 1 17 " + kStopRecord + " then 1 5 -"), "ok");
    tcSingleStep(2, 0);
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.targetStopped == 1; }));
    EXPECT_EQ(gTargetRegisters.hl, 0x8888);
    EXPECT_FALSE(gTcState.awaitingStop);
}

TEST_F(TcTest, AShortRegisterReportIsIgnored)
{
    openTarget();
    // Marker values that differ from the record's HL 8888 and status 03, so that a partial copy
    // would be noticed.
    gTargetRegisters.hl = 0x4242;
    gStopStatus = 1;
    // 40 hex digits are 20 of the record's 27 bytes. HL lies at offsets 18 and 19, inside the part
    // that is sent, so an unchanged HL shows that the whole record was refused and not copied as
    // far as it went.
    ASSERT_EQ(board.command("send 1 17 " + kStopRecord.substr(0, 40)), "ok");
    ASSERT_EQ(board.command("send 1 5 -"), "ok");
    // The stop itself still reaches the debugger, with the registers and status left from before.
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.targetStopped == 1; }));
    EXPECT_EQ(gTargetRegisters.hl, 0x4242);
    EXPECT_EQ(gStopStatus, 1);
}

TEST_F(TcTest, EveryStdioMessageReachesTheWindowAndIsAcknowledged)
{
    openTarget();
    ASSERT_EQ(board.command("send 1 21 68656c6c6f"), "ok");
    // The same text a second time: two equal messages in a row are two pieces of output and must
    // not be merged as a repeat.
    ASSERT_EQ(board.command("send 1 21 68656c6c6f"), "ok");
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.stdioOutput.size() == 2; }));
    EXPECT_EQ(gTargetEvents.stdioOutput, (Strings{"hello", "hello"}));
    ASSERT_TRUE(board.waitFrames(openFrames + 2));
    // Gives a surplus acknowledgement time to arrive before the frames are counted.
    pumpUntil([] { return false; }, 200);
    const auto frames = framesSinceOpen();
    ASSERT_EQ(frames.size(), 2u);
    for (const SimBoard::Frame& frame : frames) {
        EXPECT_EQ(frame.type, kLinkDbg);
        // An acknowledgement carries the subtype of the message with the top bit set: 21 is 0x15,
        // and 0x15 | 0x80 is 0x95.
        EXPECT_EQ(frame.subtype, 0x95);
        EXPECT_TRUE(frame.data.empty());
    }
}

// Feeds the same watch data under five combinations of the state flags. The results are stored in
// each case, but the redraw needs watchesRunning set and both deletingWatch and starting clear,
// which holds for the first row alone.
TEST_F(TcTest, WatchDataRedrawsOnlyTheAnswerOfARunningWatch)
{
    openTarget();
    struct Row {
        bool running, deleting, starting;
        int refreshes;
    } rows[] = {
        {true, false, false, 1}, {false, false, false, 0}, {true, true, false, 0},
        {true, false, true, 0},  {false, true, true, 0},
    };
    int seen = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.running) + std::to_string(row.deleting) + std::to_string(row.starting));
        gTcState.watchesRunning = row.running;
        gTcState.deletingWatch = row.deleting;
        gTcState.starting = row.starting;
        // Back to zero for each row, so that the wait below ends on this row's data and not on the
        // 5 left by the row before.
        gWatchResults[1].typeCode = 0;
        // Two records; the second's type code is 5.
        ASSERT_EQ(board.command("send 1 18 000000000000000000000000000000" "000500000000000000000000000000"), "ok");
        ++seen;
        ASSERT_TRUE(pumpUntil([] { return gWatchResults[1].typeCode == 5; }));
        EXPECT_EQ(gTargetEvents.watchRefreshes, row.refreshes);
        // The data ends a run also where it shows nothing: no later run may
        // wait for it.
        EXPECT_FALSE(gTcState.watchesRunning);
        // Each row expects its own count, 0 or 1, and not a running total.
        gTargetEvents.watchRefreshes = 0;
    }
    EXPECT_EQ(seen, 5);
}

// The three payload bytes are the reason, the type and the subtype, each printed as two hex
// digits.
TEST_F(TcTest, ASystemNakShowsItsThreeBytes)
{
    openTarget();
    ASSERT_EQ(board.command("send 0 0 850102"), "ok");
    ASSERT_TRUE(pumpUntil([&] { return boxes.boxes().size() == 1; }));
    EXPECT_EQ(boxes.boxes()[0].text, "System Nak - reason: 85 type: 01, subtype: 02");
    EXPECT_EQ(boxes.boxes()[0].caption, "error");
    // Bytes the target left out print as zeros.
    ASSERT_EQ(board.command("send 0 0 85"), "ok");
    ASSERT_TRUE(pumpUntil([&] { return boxes.boxes().size() == 2; }));
    EXPECT_EQ(boxes.boxes()[1].text, "System Nak - reason: 85 type: 00, subtype: 00");
}

bool gAbortedBeforeBox = false;
std::string gBoxText;
// Takes the place of the modal box and samples the connection at the moment the box would open. It
// is a plain function pointer and can capture nothing, so it leaves its findings in the two
// globals above.
int recordAbortAtBox(HWND, const char* text, const char*, UINT)
{
    // With no current connection this yields false, which the test counts as a failure.
    gAbortedBeforeBox = gCurrentConnection && gCurrentConnection->abortRequested();
    gBoxText = text;
    return IDOK;
}

// Shows the order inside onTargetText: first the abort of the waiting request, then the box. A box
// opened first would hold up the read for as long as the user left it standing.
TEST_F(TcTest, ATextFromTheTargetEndsTheWaitingRequestThenShowsTheText)
{
    openTarget();
    // Without an answer the read stays in its wait, which is where the target's text has to find
    // it.
    board.setRule(kLinkSys, kSysRead, "silent");
    gAbortedBeforeBox = false;
    gBoxText.clear();
    const ModalBoxFunction previous = setModalBoxFunction(recordAbortAtBox);
    // Offset 2 sizes the target's buffer (6); the payload bounds the text
    // as well: "flash" and its zero, then bytes past the buffer size.
    gOwnerAction = [this] { board.command("send 0 63 00000600666c61736800787878"); };
    // Posted and not sent, so the action runs when the waiting read pumps the owner's messages.
    // Running it directly would put the text ahead of the read.
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    std::uint8_t buffer[8];
    // 5163 is the message of an aborted request; a read that ran out of time would give 5160.
    EXPECT_EQ(tcErrorOf([&] { tcReadPhysical(0x2000, sizeof buffer, buffer); }), 5163u);
    // The action and the box function both outlive this call, so the earlier box function is put
    // back before the checks.
    setModalBoxFunction(previous);
    EXPECT_TRUE(gAbortedBeforeBox);
    EXPECT_EQ(gBoxText, "flash");
}

// The size field c8 00 is 200, yet after the four leading bytes only 61 62 63 follow. Copying by
// the claimed size would run 197 bytes past the payload.
TEST_F(TcTest, ATextLongerThanItsPayloadStopsAtThePayload)
{
    openTarget();
    // The size claims 200 bytes; the payload holds three, without a zero.
    ASSERT_EQ(board.command("send 0 63 0000c800616263"), "ok");
    ASSERT_TRUE(pumpUntil([&] { return boxes.boxes().size() == 1; }));
    EXPECT_EQ(boxes.boxes()[0].text, "abc");
}

// The handler of 1/57 shows nothing itself. It leaves a pending event that tcGetLinkEvent picks
// up, and the box appears when that event is passed to tcReportLinkEvent, so exactly one box must
// exist at the end.
TEST_F(TcTest, ADroppedLoaderIsALinkEventForThePollTimer)
{
    openTarget();
    ASSERT_EQ(board.command("send 1 57 -"), "ok");
    LinkEvent event;
    // The fetch is repeated inside the condition, since the event becomes pending only once the
    // message has been pumped.
    ASSERT_TRUE(pumpUntil([&] {
        tcGetLinkEvent(event);
        return event.pending;
    }));
    EXPECT_EQ(event.kind, 3);
    EXPECT_EQ(event.type, 1);
    EXPECT_EQ(event.subtype, 57);
    tcReportLinkEvent(event.kind, event.type, event.subtype);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Loader dropped connection with Vireon");
}

// Waits for the character request alone and then reads the stack data without a wait. That works
// because the stack message was sent first and messages are handled in order of arrival.
TEST_F(TcTest, StackDataAndCharacterRequestsGoToTheDebugger)
{
    openTarget();
    ASSERT_EQ(board.command("send 1 20 34127856"), "ok");
    ASSERT_EQ(board.command("send 1 14 -"), "ok");
    ASSERT_EQ(board.command("send 1 19 0102"), "ok");
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.charRequests == 1; }));
    ASSERT_EQ(gTargetEvents.stackData.size(), 1u);
    EXPECT_EQ(gTargetEvents.stackData[0], (std::vector<std::uint8_t>{0x34, 0x12, 0x78, 0x56}));
    // The disassembly data is taken and dropped: the link goes on.
    tcPollDebug();
}

} // namespace

namespace {

// Lets the board's simulated target build the stop messages from its own registers and memory,
// where the tests above send finished ones.
TEST_F(TcTest, AStopSendsWhatTheSendFlagsAskForThenTheStopReport)
{
    openTarget();
    ASSERT_EQ(board.command("target regs " + kStopRecord), "ok");
    ASSERT_EQ(board.command("target poke dff0 0102030405060708"), "ok");
    // The stack of 32 bytes crosses into the XPC window. Sixteen bytes run from 0xDFF0 to 0xDFFF;
    // the rest starts at 0xE000, which XPC 0x12 maps to 0xE000 + 0x12 * 0x1000 = 0x20000, hence
    // the second peek.
    const std::string stack = okValue(board.command("target peek dff0 16")) +
                              okValue(board.command("target peek 20000 16"));
    // The open leaves the flags at 8, the register flag in bit 3, so setting bit 0 gives 0x09 and
    // the stop brings both.
    tcSetSendFlag(0, true);   // stack data besides the registers
    tcStopProgram();
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.targetStopped == 1; }));
    EXPECT_FALSE(gTcState.awaitingStop);
    EXPECT_EQ(gTargetRegisters.ix, 0x9999);
    EXPECT_EQ(gStopStatus, 3);
    // The 32 bytes at SP (0xDFF0), the window from 0xE000 on mapped by XPC.
    ASSERT_EQ(gTargetEvents.stackData.size(), 1u);
    EXPECT_EQ(hexOf(gTargetEvents.stackData[0].data(), gTargetEvents.stackData[0].size()), stack);
    EXPECT_EQ(stack.substr(0, 16), "0102030405060708");

    // Without the register flag the stop brings no registers.
    gTargetRegisters = TargetRegisters();
    // Takes bit 3 out of 0x09 and leaves 0x01, so IX stays at the zero set above although the
    // target's own IX is 0x9999.
    tcSetSendFlag(3, false);
    tcSingleStep(3, 0);
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.targetStopped == 2; }));
    EXPECT_EQ(gTargetRegisters.ix, 0);
}

TEST_F(TcTest, RunWatchesBringsTheirResultsAndOneRedraw)
{
    openTarget();
    // The watch code pushes what a Typed call of the kernel's watch routine
    // pushes (two zero words, the value 0x1234, a zero declarator, type 2
    // and size 2), calls a routine that is the watch trap, and drops them.
    ASSERT_EQ(board.command("target poke 4000 210000e5e5213412e5210000e5e5210202e5cd2040210c0039f9c9"), "ok");
    ASSERT_EQ(board.command("target poke 4020 edfe43c9"), "ok");
    // The size 2 is not the real length of the code at 0x4000; it is what tcGetWatchLocation(1)
    // adds below to reach 0x4002.
    tcAddWatch(0, 0x4000, 2);
    tcRunWatches();
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.watchRefreshes == 1; }));
    // Cleared by the arrival of the data. While it is set, tcRunWatches sends nothing, so the
    // second run below depends on it.
    EXPECT_FALSE(gTcState.watchesRunning);
    EXPECT_EQ(gWatchResults[0].typeCode, 2);
    // The value 0x1234 arrives with its low byte first.
    EXPECT_EQ(gWatchResults[0].value[0], 0x34);
    EXPECT_EQ(gWatchResults[0].value[1], 0x12);
    EXPECT_EQ(tcGetWatchLocation(1), 0x4002u);
    // The mark is gone: the next run is sent again.
    tcRunWatches();
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.watchRefreshes == 2; }));
}

// The count of 2 draws one request from the target, and the first character sent draws the next.
// After the second character none are outstanding, so the extra pumping must find the count still
// at 2.
TEST_F(TcTest, AnnouncedCharactersAreAskedForOneAtATime)
{
    openTarget();
    tcSendStdioCharCount(2);
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.charRequests == 1; }));
    tcSendStdioChar('a');
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.charRequests == 2; }));
    tcSendStdioChar('b');
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(gTargetEvents.charRequests, 2);
    // The target's input holds 61 62, the two characters in the order they were sent.
    EXPECT_EQ(board.command("target stdin"), "ok 6162");
}

// Queues "one" and "two" at the target and then sends "zero". The expected order shows that the
// queued messages come after the one sent last, and that none is lost or doubled on the way.
TEST_F(TcTest, StdioMessagesWaitingForTheirAcknowledgementAllArrive)
{
    openTarget();
    ASSERT_EQ(board.command("target stdio 6f6e65,74776f"), "ok");
    ASSERT_EQ(board.command("send 1 21 7a65726f"), "ok");
    ASSERT_TRUE(pumpUntil([] { return gTargetEvents.stdioOutput.size() == 3; }));
    EXPECT_EQ(gTargetEvents.stdioOutput, (Strings{"zero", "one", "two"}));
}

} // namespace
