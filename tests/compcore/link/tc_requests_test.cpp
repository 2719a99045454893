// The target requests: error mapping, open and close, requests and their
// status texts, against the simulated board.
#include "tests/compcore/link/tc_fixture.h"

#include "compcore/link/kernel_requests.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/tc_messages.h"
#include "tests/compcore/link/request_slots.h"
#include "platform/services/resource_strings.h"
#include "platform/services/status_text.h"

#include <cstring>
#include <functional>

namespace {

using Strings = std::vector<std::string>;

// Runs tcReportError over two groups of codes. The first group throws an xTCErr and shows no box,
// which leaves the display to whoever catches it. The second shows its box at once and returns, so
// the calling request can carry on.
TEST_F(TcTest, ErrorCodesMapToTheirMessages)
{
    struct Row {
        int code;
        std::uint32_t message;
    } rows[] = {
        {2000, 5162}, {2001, 5161}, {4105, 5160}, {4124, 5163}, {5000, 4000},
        {5001, 5151}, {6007, 5152}, {4000, 5033}, {3004, 5033},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        gStatusTexts.clear();
        try {
            tcReportError(row.code);
            // Reached if tcReportError returns; without it a code that stopped throwing would pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const xTCErr& error) {
            EXPECT_EQ(error.messageNumber(), row.message);
            EXPECT_STREQ(error.sourceFile(), "compcore\\tc");
            // File and line are fixed values that do not depend on the code reported, so they are
            // the same for each row.
            EXPECT_EQ(error.sourceLine(), 1714);
        }
        // The status text is set on the way to the exception and not cleared by it.
        EXPECT_EQ(gStatusTexts, Strings{"Communication error"});
    }
    EXPECT_TRUE(boxes.boxes().empty());

    // A missing target capability only shows its box; the request goes on
    // and clears its status text.
    const Row capabilities[] = {{253, 5166}, {254, 5165}, {255, 5164}};
    for (const Row& row : capabilities) {
        SCOPED_TRACE(row.code);
        boxes.clear();
        gStatusTexts.clear();
        EXPECT_NO_THROW(tcReportError(row.code));
        EXPECT_EQ(gStatusTexts, Strings{"Communication error"});
        ASSERT_EQ(boxes.boxes().size(), 1u);
        // The message number is also the resource number of the box text: 253 shows string 5166,
        // 255 shows 5164.
        EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(row.message));
        EXPECT_EQ(boxes.boxes()[0].caption, "error");
    }
}

TEST_F(TcTest, OpenResetsTheSharedStateAndShowsItsText)
{
    // The state is dirtied first, each value unlike what an open should leave; on a fresh fixture
    // the checks below would pass even without a reset.
    gSendFlags = 0x3F;
    std::memset(gWatchResults, 0xAB, sizeof gWatchResults);
    gTcState.awaitingStop = gTcState.starting = gTcState.watchesRunning = true;
    openTarget();
    // 8 is bit 3 alone, the flag that makes a stop bring its registers.
    EXPECT_EQ(gSendFlags, 8);
    const std::vector<std::uint8_t> zeros(sizeof gWatchResults, 0);
    EXPECT_EQ(std::memcmp(gWatchResults, zeros.data(), zeros.size()), 0);
    EXPECT_FALSE(gTcState.awaitingStop || gTcState.starting || gTcState.watchesRunning);
    EXPECT_TRUE(tcIsConnected());
    EXPECT_FALSE(gTcOpening);
    // The empty text is what clears the status line, so a finished open records two entries.
    EXPECT_EQ(gStatusTexts, (Strings{"Opening Connection", ""}));
    // The open sends no SETSENDFLAGS.
    for (const SimBoard::Frame& frame : framesSinceOpen()) {
        EXPECT_NE(frame.subtype, kDbgSetSendFlags);
    }
}

// The counterpart of the reset above: the shared state may be reset only once the connection
// stands. A failed attempt keeps the old flags and watch results, and also has to take gTcOpening
// back.
TEST_F(TcTest, OpenWithoutAListenerFailsAndChangesNothing)
{
    gSendFlags = 0x21;
    gWatchResults[3].typeCode = 7;
    // A port of the board's host where nothing listens: the board's own
    // port, after the board has gone.
    const TCOptionsType options = tcpOptions(1, kPatientMs);
    EXPECT_EQ(tcErrorOf([&] { tcOpenConnection(owner, options, 1, secretDigestProvider); }), 5033u);
    EXPECT_FALSE(tcIsConnected());
    EXPECT_FALSE(gTcOpening);
    EXPECT_EQ(gSendFlags, 0x21);
    EXPECT_EQ(gWatchResults[3].typeCode, 7);
}

// A close that arrives from the message loop while a read waits cannot take the connection away
// under that read. It only requests the abort; the read ends with 5163 and the link is still open,
// so it takes a second close, made outside the wait, to end it.
TEST_F(TcTest, CloseDuringAWaitingReadAbortsItAndTheLinkStaysOpen)
{
    openTarget();
    board.setRule(kLinkSys, kSysRead, "silent");
    gOwnerAction = [] { tcCloseConnection(); };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    std::uint8_t buffer[16];
    EXPECT_EQ(tcErrorOf([&] { tcReadPhysical(0x1000, sizeof buffer, buffer); }), 5163u);
    EXPECT_TRUE(tcIsConnected());
    // Cleared so that a later action message cannot run the close again.
    gOwnerAction = nullptr;
    tcCloseConnection();
    EXPECT_FALSE(tcIsConnected());
}

// One failure, one box: once the link is closed for a failure its catcher
// reports, the request that close ends and one sent after it fail (their
// catchers still clean up) but show nothing. A new open makes the link's
// failures the user's news again, and a close with no failure behind it
// (leaving debug mode under a waiting request) still shows its cancel.
TEST_F(TcTest, RequestsEndedByACloseForAReportedFailureShowNoBox)
{
    struct Failure {
        std::uint32_t message = 0;
        std::size_t boxes = 0;
    };
    // What the request throws, and the boxes its catcher's showAsError shows.
    const auto failureOf = [this](const std::function<void()>& request) {
        // Emptied per request, so the count covers this failure alone.
        boxes.clear();
        Failure failure;
        try {
            request();
            ADD_FAILURE() << "no exception";
        } catch (const xTCErr& error) {
            failure.message = error.messageNumber();
            // An ordinary failure gives one box here and another from showAsWarning below, which
            // is why the counts expected further down are 2 or 0.
            error.showAsError(owner);
            error.showAsWarning();
        }
        failure.boxes = boxes.boxes().size();
        return failure;
    };
    std::uint8_t buffer[16];
    // Whether this read waits depends on the rule set at the board: "silent" makes it wait, "nak"
    // has it refused at once with 5033.
    const auto waitingRead = [&] { tcReadPhysical(0x1000, sizeof buffer, buffer); };
    // A read the board leaves unanswered, ended by CLOSE run from the
    // window's message loop while the read waits.
    const auto waitEndedBy = [&](void (*close)()) {
        board.setRule(kLinkSys, kSysRead, "silent");
        gOwnerAction = close;
        // Posted before the read starts, so that CLOSE runs from inside the read's own wait.
        PostMessageA(owner, WM_TEST_ACTION, 0, 0);
        Failure failure = failureOf(waitingRead);
        gOwnerAction = nullptr;
        return failure;
    };

    openTarget();
    Failure ended = waitEndedBy(tcCloseAfterFailure);
    EXPECT_EQ(ended.message, 5163u);
    EXPECT_EQ(ended.boxes, 0u) << "the wait the close ended";
    // The close under the wait merely aborted the read; this one really closes the link.
    tcCloseConnection();
    EXPECT_FALSE(tcIsConnected());
    // Nothing was reopened, so the mark from the failed link still holds. The request throws 5033
    // as usual, but its catcher shows nothing.
    Failure after = failureOf([] { tcResetTarget(); });
    EXPECT_EQ(after.message, 5033u);
    EXPECT_EQ(after.boxes, 0u) << "a request after the close";

    // Opening takes the mark away, and the refusal after it shows its boxes again.
    openTarget();
    board.setRule(kLinkSys, kSysRead, "nak");
    Failure refused = failureOf(waitingRead);
    EXPECT_EQ(refused.message, 5033u);
    EXPECT_EQ(refused.boxes, 2u) << "a refusal on the new link";

    // The same wait ended by a plain close: the message is 5163 as before, but no failure was
    // reported earlier, so the user does see it.
    Failure cancelled = waitEndedBy(tcCloseConnection);
    EXPECT_EQ(cancelled.message, 5163u);
    EXPECT_EQ(cancelled.boxes, 2u) << "a wait a plain close ended";
    tcCloseConnection();

    // The mark needs an open link: a failure met with the link closed (a
    // compile's) leaves the next request's failure its own box.
    tcCloseAfterFailure();
    Failure unopened = failureOf([] { tcResetTarget(); });
    EXPECT_EQ(unopened.boxes, 2u) << "a request with no link after a closed-link failure";
}

TEST_F(TcTest, SendFlagsGoOutAsTheWholeByte)
{
    openTarget();
    // Starts from the 0x08 the open left. Clearing bit 3 sends 0x00 and setting bit 0 then sends
    // 0x01: each call transmits the full flag byte, not the bit that changed.
    tcSetSendFlag(3, false);
    tcSetSendFlag(0, true);
    std::vector<std::vector<std::uint8_t>> sent;
    for (const SimBoard::Frame& frame : framesSinceOpen()) {
        // Other frames may lie between the two, so they are picked by type and subtype and
        // compared as a list, which also fixes their order.
        if (frame.type == kLinkDbg && frame.subtype == kDbgSetSendFlags) {
            sent.push_back(frame.data);
        }
    }
    EXPECT_EQ(sent, (std::vector<std::vector<std::uint8_t>>{{0x00}, {0x01}}));
    EXPECT_EQ(gSendFlags, 0x01);
}

TEST_F(TcTest, WatchesRunOnceUntilTheirDataAndARefusalClearsTheMark)
{
    openTarget();
    // The board answers the run, but its data is late.
    board.setRule(kLinkDbg, kDbgExecAllWatches, "ack");
    tcRunWatches();
    gStatusTexts.clear();
    // watchesRunning is still set, so this call returns before it shows a text or sends a frame.
    // The count of one run below confirms the second half of that.
    tcRunWatches();
    EXPECT_TRUE(gStatusTexts.empty());
    int runs = 0;
    for (const SimBoard::Frame& frame : framesSinceOpen()) {
        runs += frame.type == kLinkDbg && frame.subtype == kDbgExecAllWatches;
    }
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(gTcState.watchesRunning);

    // Lowered by hand because the board's rule sends no data that would do it; with the mark up
    // the next run would not go out and could not be refused.
    gTcState.watchesRunning = false;
    board.setRule(kLinkDbg, kDbgExecAllWatches, "nak");
    EXPECT_EQ(tcErrorOf([] { tcRunWatches(); }), 5033u);
    // A mark left standing after a refusal would block later runs for good, since no data is
    // coming to lower it.
    EXPECT_FALSE(gTcState.watchesRunning);
}

// A start, stop or step the board refuses or leaves unanswered waits for no
// stop any more; a link closed waits for nothing it asked for.
TEST_F(TcTest, AFailedRequestOrAClosedLinkAwaitsNoAnswer)
{
    // Rows with "silent" have to sit through the whole timeout, so the short one keeps the test
    // quick. They end with 5160, the timeout message, while the refused ones end with 5033.
    openTarget(kShortMs);
    struct Row {
        const char* fault;
        std::uint32_t message;
        std::function<void()> request;
    } rows[] = {
        {"target fault 1 6 1 silent", 5160, [] { tcStartProgram(); }},
        {"target fault 1 6 1 nak", 5033, [] { tcStartProgram(); }},
        {"target fault 1 8 1 silent", 5160, [] { tcStopProgram(); }},
        {"target fault 1 1 1 nak", 5033, [] { tcSingleStep(3, 1); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        // Armed right before the request it is meant for, one fault to a row.
        ASSERT_EQ(board.command(row.fault), "ok");
        EXPECT_EQ(tcErrorOf(row.request), row.message);
        // The request raises these marks when it goes out and must lower them again on failure;
        // otherwise the debugger would wait for a stop that is not coming.
        EXPECT_FALSE(gTcState.awaitingStop);
        EXPECT_FALSE(gTcState.starting);
    }

    // The board acknowledges a run and a stop but sends neither the data
    // nor the stop report.
    board.setRule(kLinkDbg, kDbgExecAllWatches, "ack");
    board.setRule(kLinkDbg, kDbgStopProgram, "ack");
    tcRunWatches();
    tcStopProgram();
    // Makes sure that both marks are really up, as the check after the close would otherwise pass
    // without testing anything.
    ASSERT_TRUE(gTcState.watchesRunning && gTcState.awaitingStop);
    tcCloseConnection();
    EXPECT_FALSE(gTcState.watchesRunning || gTcState.awaitingStop || gTcState.starting);
}

// A target may decline a speed, and the caller then goes on at the old one. So a refusal comes
// back as false, with no exception and no box, unlike the refusals of the other requests tested
// here.
TEST_F(TcTest, RefusedBaudRateIsAnAnswerNotAnError)
{
    openTarget();
    board.setRule(kLinkSys, kSysSetBaudRate, "nak");
    // Starts as true, so the false checked below can only come from the call.
    bool accepted = true;
    EXPECT_EQ(tcErrorOf([&] { accepted = tcSetBaudRate(57600); }), 0u);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(boxes.boxes().empty());
    board.setRule(kLinkSys, kSysSetBaudRate, "ack");
    EXPECT_TRUE(tcSetBaudRate(57600));
}

// Runs the requests one after another on a single link, so each row also depends on the ones
// before it having left the link usable. A row passes if its text is followed by one clearing
// entry and nothing else, or, for a null text, if the record stays empty.
TEST_F(TcTest, EachRequestShowsItsStatusTextAndClearsIt)
{
    openTarget();
    std::uint8_t buffer[4] = {};
    std::uint8_t bits = 0, watches = 0, breakpoints = 0;
    struct Row {
        const char* text;   // null: the request shows none
        std::function<void()> request;
    } rows[] = {
        {"Sending Read Packet", [&] { tcReadPhysical(0x100, 4, buffer); }},
        {"Sending Read Packet", [&] { tcReadLogical(ADDR24{0xE000, 0x12, 0}, 4, buffer); }},
        {"Sending Write Packet", [&] { tcWritePhysical(0x100, 4, buffer); }},
        {"Sending Write Packet", [&] { tcWriteLogical(ADDR24{0x1000, 0, 0}, 4, buffer); }},
        {"Setting baud rate", [] { tcSetBaudRate(115200); }},
        {"Sending flash parameters", [] { tcSendFlashParameters(4096, 64, 256, 1); }},
        {"Getting debug tag", [&] { tcGetDebugTag(buffer, 0x10); }},
        {"Setting debug tag", [] { tcSetDebugTag(0x1234, 0x10); }},
        {"Sending Poll", [] { tcPollSys(); }},
        {"Sending Poll", [] { tcPollDebug(); }},
        {"Reseting target", [] { tcResetTarget(); }},
        {"Reseting target", [] { tcSendResetCommand(); }},
        {"Running program", [] { tcRunProgram(); }},
        {"Stopping program", [] { tcStopProgram(); }},
        {"Sending Singlestep", [] { tcSingleStep(3, 1); }},
        {"Getting enabled options", [&] { tcGetEnabledOptions(bits, watches, breakpoints); }},
        {"Toggling breakpoint", [] { tcToggleBreakpoint(0x1234, 1, 0); }},
        {"Removing all breakpoints", [] { tcClearBreakpoints(); }},
        {"Adding watch", [] { tcAddWatch(0, 0x4000, 2); }},
        {"Deleting watch", [] { tcDeleteWatch(0); }},
        {"Deleting watches", [] { tcDeleteAllWatches(); }},
        {"Sending stdio char", [] { tcSendStdioChar('a'); }},
        {"Sending stdio char count", [] { tcSendStdioCharCount(1); }},
        {"Setting send flags", [] { tcSetSendFlag(1, true); }},
        {nullptr, [] { tcStartBios(1); }},
        {nullptr, [] { tcSetRemoteBaudRate(115200); }},
        {nullptr, [] { tcEraseFlash(0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(none)");
        // Must come right before the request; entries of the open or of an earlier row would break
        // the exact comparison.
        gStatusTexts.clear();
        row.request();
        EXPECT_EQ(gStatusTexts, (row.text ? Strings{row.text, ""} : Strings{}));
    }
    // The stop and step were each answered with a stop report.
    EXPECT_TRUE(pumpUntil([] { return !gTcState.awaitingStop; }));
    // The rows that delete watches raise this mark; if it stayed up, later watch data would be
    // stored without a redraw.
    EXPECT_FALSE(gTcState.deletingWatch);
}

// No openTarget here. The poll returns quietly and the flag is still recorded locally, bit 2
// giving 0x04, while the reset throws because its caller has to know that nothing was reset.
TEST_F(TcTest, RequestsWithoutALinkDoNothingButTheResetFails)
{
    tcPollSys();
    tcSetSendFlag(2, true);
    EXPECT_EQ(gSendFlags, 0x04);
    EXPECT_EQ(tcErrorOf([] { tcResetTarget(); }), 5033u);
}

// The caller's registers are sent, but the PC, the XPC and the priority come from the last stop.
// The record therefore holds 45 00 for the XPC, 02 for the priority and 23 e1 for the PC, and
// nothing of the 0x99 and 0x0001 in the caller's copy.
TEST_F(TcTest, RegistersAreWrittenWithThePlaceAndPriorityOfTheStop)
{
    openTarget();
    gTargetRegisters.pc = ADDR24{0xE123, 0x45, 0};
    gStopStatus = 0x02;
    TargetRegisters mine;
    mine.af = 0x1122;
    mine.sp = 0xDFF0;
    mine.hlAlt = 0xBEEF;
    mine.pc = ADDR24{0x0001, 0x99, 0};   // not the caller's to change
    tcWriteRegisters(mine);
    std::vector<std::uint8_t> record;
    for (const SimBoard::Frame& frame : framesSinceOpen()) {
        if (frame.type == kLinkDbg && frame.subtype == kDbgWriteRegisterData) {
            record = frame.data;
        }
    }
    // Twelve words, the priority byte and the PC word make 24 + 1 + 2 = 27 bytes.
    ASSERT_EQ(record.size(), 27u);
    EXPECT_EQ(hexOf(record.data(), record.size()),
              "f0df4500000000000000efbe2211000000000000000000000223e1");
}

// Slot 0 answers with its own location, and a later slot with the end of the record before it,
// location plus codeSize. The globals are filled directly, so no link is needed.
TEST_F(TcTest, WatchLocationsFollowTheRecordsAndStayInsideThem)
{
    gWatchResults[0].location = 0x0012E000;
    gWatchResults[0].codeSize = 0x20;
    gWatchResults[1].location = 0x0012E020;
    // The size is signed: slot 2 gives 0x12E020 - 4 = 0x12E01C.
    gWatchResults[1].codeSize = -4;
    EXPECT_EQ(tcGetWatchLocation(0), 0x0012E000u);
    EXPECT_EQ(tcGetWatchLocation(1), 0x0012E020u);
    EXPECT_EQ(tcGetWatchLocation(2), 0x0012E01Cu);
    // Slot 256 would need nothing beyond record 255, yet it is outside the 256 slots and gives 0.
    EXPECT_EQ(tcGetWatchLocation(256), 0u);
    EXPECT_EQ(tcGetWatchLocation(0xFFFF), 0u);

    gWatchResults[255].typeCode = 2;
    gWatchResults[255].value[0] = 0x55;
    std::uint8_t out[10];
    // A pattern unlike the data, so that bytes the copy leaves alone can be told from copied ones.
    std::memset(out, 0xEE, sizeof out);
    // One past the last record: the call returns without touching the buffer.
    tcCopyWatchResult(256, out);
    EXPECT_EQ(out[1], 0xEE);
    tcCopyWatchResult(255, out);
    EXPECT_EQ(out[1], 2);
    // In the copied record the type code is byte 1 and the value begins at byte 6.
    EXPECT_EQ(out[6], 0x55);
}

// Kinds 0 to 2 print the type and subtype into their text. Kind 3 has a fixed text and ignores
// both numbers.
TEST_F(TcTest, LinkEventsAreShownWithTheirTexts)
{
    struct Row {
        int kind;
        std::string text;
    } rows[] = {
        {0, "The target refused a request (type 1, subtype 9)."},
        {1, "An unexpected message came from the target (type 1, subtype 9)."},
        {2, "A bad frame came from the target (type 1, subtype 9)."},
        {3, "Loader dropped connection with Vireon"},
    };
    for (const Row& row : rows) {
        boxes.clear();
        tcReportLinkEvent(row.kind, 1, 9);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, row.text);
        EXPECT_EQ(boxes.boxes()[0].caption, "error");
    }
}

TEST_F(TcTest, FilePacketsGoToTheFileWithTheGivenExtension)
{
    openTarget();
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // The base carries no extension: the test writes the .BDL file but passes a .c name, so the
    // request succeeds only if it swaps the extension for the one given.
    const std::string base = std::string(folder) + "vireon_tc_packets";
    std::FILE* file = std::fopen((base + ".BDL").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::uint8_t bytes[200] = {1, 2, 3};
    std::fwrite(bytes, 1, sizeof bytes, file);
    std::fclose(file);

    // 200 bytes in packets of 128 make two writes, 128 and then 72, which is the "2 of 2" expected
    // below.
    tcWriteFilePackets((base + ".c").c_str(), "BDL", 0, 0x4000, sizeof bytes, nullptr, 128, 0);
    // This first entry comes from openTarget, as the record was not cleared in between; the last
    // two belong to the packets.
    EXPECT_EQ(gStatusTexts.front(), "Opening Connection");
    EXPECT_EQ(gStatusTexts[gStatusTexts.size() - 2], "2 of 2 packets acknowledged");
    EXPECT_EQ(gStatusTexts.back(), "");
    int writes = 0;
    for (const SimBoard::Frame& frame : framesSinceOpen()) {
        writes += frame.type == kLinkSys && frame.subtype == kSysWrite;
    }
    EXPECT_EQ(writes, 2);
    std::remove((base + ".BDL").c_str());
    // With the file gone the same call fails with 5033, the message of a general failure.
    EXPECT_EQ(tcErrorOf([&] { tcWriteFilePackets((base + ".c").c_str(), "BDL", 0, 0, 10, nullptr, 128, 0); }),
              5033u);
}

} // namespace

namespace {

// Compares the link state three times over: before the second object exists, while it lives and
// after its destructor has run. A constructor or destructor that wrote to the shared state without
// checking for a missing owner would fail here.
TEST_F(TcTest, AnOwnerlessConnectionLeavesTheCurrentLinkAlone)
{
    // What loader discovery makes when no TCP object exists: built and
    // ended beside a current link, it takes neither its owner nor its waits.
    openTarget();
    const std::uint32_t serial = gLinkState.connectionSerial;
    {
        // Lives in a block of its own, so that its destructor has finished before the checks that
        // follow.
        TEthernetConnection discoveryOnly(nullptr);
        EXPECT_EQ(gLinkState.owner, owner);
        EXPECT_EQ(gLinkState.connection, gCurrentConnection);
        discoveryOnly.endDiscovery();
    }
    EXPECT_EQ(gLinkState.owner, owner);
    EXPECT_EQ(gLinkState.connection, gCurrentConnection);
    // An unchanged serial means the extra object was not counted as a new connection, so waits
    // tied to the current one stay valid.
    EXPECT_EQ(gLinkState.connectionSerial, serial);
    EXPECT_EQ(gLinkState.closingGlobal.load(), kNotClosing);
    // A real request as the last proof: the current link still gets its answer.
    tcPollDebug();
}

} // namespace
