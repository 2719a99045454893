// The image download to the simulated board: over TCP the written blocks go
// out in one pipelined send after the loop; over a serial line one WRITE per
// written block, with the BIOS started between the BIOS and the program, and
// staged flash writes behind an erase. The BIOS start is STARTBIOS, the debug
// baud (sent to a TCP loader) and the link opened again at it.
#include "tests/compcore/driver/download/download_fixture.h"
#include "tests/compcore/link/serial/serial_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/driver/download_reconnect.h"
#include "compcore/driver/image_download.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/connection.h"
#include "compcore/link/kernel_requests.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/target_options_store.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Write {
    uint32_t address;
    std::string bytes;
};

// Reads four bytes, lowest first: 56 34 00 00 gives 0x3456. The top byte is widened to uint32_t
// before the shift, since as a promoted int a value of 0x80 or more would run into the sign bit.
// The caller has to make sure that at + 4 bytes exist.
uint32_t le32(const std::vector<uint8_t>& data, size_t at)
{
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

std::string hexOfText(const std::string& bytes)
{
    return hexOf(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The board's frames from `first` on; SYS WRITEs decoded, the others
// named by type and subtype.
struct BoardLog {
    std::vector<Write> writes;
    std::vector<std::string> order;   // "write" / "T S" for each frame
};

// Spelled exactly as boardLog spells a frame that is not a write, type, space, subtype, so that
// framesBefore can find them by plain string comparison.
const std::string kStartBios = std::to_string(kLinkSys) + " " + std::to_string(kSysStartBios);
const std::string kRemoteBaud = std::to_string(kLinkDbg) + " " + std::to_string(kDbgRemoteBaudRate);

// The frames before the first of `name` (all of them when there is none).
size_t framesBefore(const std::vector<std::string>& order, const std::string& name)
{
    return static_cast<size_t>(std::find(order.begin(), order.end(), name) - order.begin());
}

// The link settings a reconnect reads: the options the link was opened
// with, a BIOS baud the board clock allows.
void useLinkOptions(const TCOptionsType& options)
{
    gTargetOptions = options;
    // The middle rate follows the options and falls back to 57600 when they hold 0. The last one,
    // 115200, is the rate the reconnect tests expect as the debug baud; a clock of 36 units is
    // well above the 12 below which it would be lowered.
    setLoaderBaudRates(2400, options.biosBaud ? options.biosBaud : 57600, 115200);
    gBoardClockUnits = 36;
}

// Reads back the frames the board has recorded from `first` up to the count at the time of the
// call. A test notes the frame count before it acts and passes it here, which leaves out the
// traffic of opening the link and of earlier passes.
BoardLog boardLog(SimBoard& board, int first)
{
    BoardLog log;
    const int count = board.stats().frames;
    for (int i = first; i < count; ++i) {
        const SimBoard::Frame frame = board.frame(i);
        // The address sits in payload bytes 3 to 6 and the data starts at 7, so a shorter payload
        // cannot be decoded. Such a frame still appears in `order` under its numbers, and a test
        // that compares sizes notices it.
        if (frame.type == kLinkSys && frame.subtype == kSysWrite && frame.data.size() >= 7) {
            log.writes.push_back({le32(frame.data, 3), std::string(frame.data.begin() + 7, frame.data.end())});
            log.order.push_back("write");
        } else {
            log.order.push_back(std::to_string(frame.type) + " " + std::to_string(frame.subtype));
        }
    }
    return log;
}

// Returns the bytes as hex text without the leading "ok ". Any other answer comes back whole, so a
// failed comparison prints what the board said.
std::string peek(SimBoard& board, uint32_t address, uint32_t count)
{
    char line[64];
    std::snprintf(line, sizeof line, "target peek %x %u", static_cast<unsigned>(address), static_cast<unsigned>(count));
    const std::string answer = board.command(line);
    return answer.rfind("ok ", 0) == 0 ? answer.substr(3) : answer;
}

// Program, then BIOS: 8 blocks at physical 0, blocks 0-2 the BIOS
// (gBiosEnd inside block 2), block 4 unmarked but not 0xFF.
const std::vector<uint32_t> kMarked = {0, 1, 2, 3, 5, 7};
constexpr uint32_t kBlocks = 8;
// Inclusive: 383 is the last byte of block 2, which covers 256 to 383. Block 3 starts at 384 and
// is the first that belongs to the program.
constexpr uint32_t kBiosEnd = 3 * 128 - 1;

// The transfer, with a link error reported by its message number.
void transfer(const DownloadScene& scene)
{
    try {
        transferImage(scene.sourcePath().c_str(), 0);
    } catch (const xErr& error) {
        // Records the failure without leaving the test, so the checks on the board's frames still
        // run and show how far the transfer got.
        ADD_FAILURE() << "the transfer failed with message " << error.messageNumber();
    }
}

// Splits a physical address into a 4 KB page and an offset within it: 0x3456 becomes page 3,
// offset 0x456, and the image end 8 * 128 = 0x400 becomes page 0, offset 0x400. The 8-bit page
// limits this to addresses below 1 MB.
void setCodeEnd(uint32_t physical)
{
    gCompileInfo.highestCode = gNullAddress;
    gCompileInfo.highestCode.page = static_cast<uint8_t>(physical >> 12);
    gCompileInfo.highestCode.offset = static_cast<uint16_t>(physical & 0xFFF);
}

// --- TCP

class DownloadTcpTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // asked for here before the board is used.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(openBoard(), 0);
        tcRegisterMessages();
        useLinkOptions(boardOptions());
        gCompileToFile = 0;
        setCodeEnd(kBlocks * 128);
        // Taken after the link is open, so the frames of the connection itself are not counted as
        // part of the download.
        firstFrame = board.stats().frames;
    }
    void TearDown() override
    {
        linkClose();
        LinkTest::TearDown();
    }

    // As a member it is built before SetUp and destroyed after TearDown. The link is therefore
    // opened and closed while the scene still records status texts, and the switches are put back
    // last.
    DownloadScene scene;
    int firstFrame = 0;
};

TEST_F(DownloadTcpTest, TheLoopSendsNothingThenOnePipelinedSendAndOneReconnect)
{
    for (const bool withBios : {false, true}) {
        SCOPED_TRACE(withBios ? "with the BIOS" : "program only");
        firstFrame = board.stats().frames;
        scene.statusTexts.clear();
        // A finished transfer leaves no block marked, as the end of the pass checks, so each pass
        // has to write and mark the image anew.
        scene.writeImage(kBlocks, 0, kMarked);
        gStageFlashWrites = 0;
        gBiosCompileFlag = withBios;
        gCompileWithBios = withBios;
        gCompileInRam = 0;
        gBiosEnd = kBiosEnd;
        // With the BIOS (to flash) everything goes to the staging area.
        const uint32_t staging = withBios ? kFlashStagingOffset : 0;

        int framesAtSend = -1;
        // Samples the board's frame count whenever a "Sending " text appears; the last such text
        // decides. If a block had already gone out during the loop, the count would be above
        // firstFrame.
        scene.onStatus = [&](const std::string& text) {
            if (text.rfind("Sending ", 0) == 0)
                framesAtSend = board.stats().frames;
        };
        EXPECT_FALSE(transferImage(scene.sourcePath().c_str(), 0));

        const BoardLog log = boardLog(board, firstFrame);
        ASSERT_EQ(log.writes.size(), kMarked.size());
        for (size_t i = 0; i < kMarked.size(); ++i) {
            EXPECT_EQ(log.writes[i].address, kMarked[i] * 128 + staging);
            EXPECT_EQ(hexOfText(log.writes[i].bytes), hexOfText(scene.block(kMarked[i])));
            EXPECT_EQ(peek(board, kMarked[i] * 128 + staging, 128), hexOfText(scene.block(kMarked[i])));
        }
        // Block 4 holds ordinary bytes in the file but carries no mark. Finding them on the board
        // would mean that blocks are chosen by content instead of by mark.
        EXPECT_NE(peek(board, 4 * 128 + staging, 128), hexOfText(scene.block(4)));
        EXPECT_EQ(framesAtSend, firstFrame);                          // nothing sent in the loop
        // Started after the writes, then the debug baud told to the loader.
        EXPECT_EQ(framesBefore(log.order, kStartBios), kMarked.size());
        // Six writes, the BIOS start and the debug baud make eight frames; one more of any kind
        // fails here.
        ASSERT_EQ(log.order.size(), kMarked.size() + 2);
        EXPECT_EQ(log.order.back(), kRemoteBaud);
        EXPECT_EQ(scene.reopens(), 1);
        // The total counts marked blocks only: 6 * 128 = 768, not the 1024 bytes of the file.
        const std::string sending = withBios ? "Sending Bios: 768/768" : "Sending Program: 768/768";
        EXPECT_NE(std::find(scene.statusTexts.begin(), scene.statusTexts.end(), "128/768"), scene.statusTexts.end());
        EXPECT_NE(std::find(scene.statusTexts.begin(), scene.statusTexts.end(), sending), scene.statusTexts.end());
        EXPECT_EQ(countWrittenBlocks(), 0u);
    }
}

// --- Serial

class DownloadSerialTest : public SerialLinkTest {
protected:
    void SetUp() override
    {
        SerialLinkTest::SetUp();
        // The base SetUp may skip or fail the test, and either returns only from the base. Without
        // this check the code below would go on without a working line.
        if (IsSkipped() || HasFatalFailure())
            return;
        startBoardLine("framed");
        ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
        tcRegisterMessages();
        useLinkOptions(serialOptions());
        gCompileToFile = 0;
        gBiosEnd = kBiosEnd;
        setCodeEnd(kBlocks * 128);
        // The staged-write test compares against these two values after its erase, so they must
        // stay in step with the checks there.
        tcSetRetries(2);
        tcSetTimeout(kPatientMs);
        firstFrame = board.stats().frames;
        // Enough for a test with a single transfer; one that transfers in a loop calls writeImage
        // again for each pass.
        scene.writeImage(kBlocks, 0, kMarked);
    }
    void TearDown() override
    {
        linkClose();
        SerialLinkTest::TearDown();
    }

    DownloadScene scene;
    int firstFrame = 0;
};

TEST_F(DownloadSerialTest, AProgramGoesOutOneWritePerWrittenBlockWithoutARestart)
{
    gStageFlashWrites = 0;
    gBiosCompileFlag = 0;
    gCompileWithBios = 0;
    gCompileInRam = 1;
    transfer(scene);
    const BoardLog log = boardLog(board, firstFrame);
    ASSERT_EQ(log.writes.size(), kMarked.size());
    for (size_t i = 0; i < kMarked.size(); ++i) {
        EXPECT_EQ(log.writes[i].address, kMarked[i] * 128);
        EXPECT_EQ(hexOfText(log.writes[i].bytes), hexOfText(scene.block(kMarked[i])));
    }
    // As many frames as writes, so neither an erase nor a BIOS start nor a baud message was sent.
    EXPECT_EQ(log.order.size(), kMarked.size());
    EXPECT_EQ(scene.reopens(), 0);
}

// Unlike the TCP case, only the BIOS blocks are moved by the staging offset. Blocks 0, 1 and 2
// start at or below 383 and go to staging, while 3, 5 and 7 go to their own addresses, with the
// BIOS start after the third write.
TEST_F(DownloadSerialTest, TheBiosIsStartedAtTheFirstBlockPastItsEnd)
{
    gStageFlashWrites = 0;
    gBiosCompileFlag = 1;
    gCompileWithBios = 1;
    gCompileInRam = 0;
    transfer(scene);
    const BoardLog log = boardLog(board, firstFrame);
    ASSERT_EQ(log.writes.size(), kMarked.size());
    for (size_t i = 0; i < kMarked.size(); ++i) {
        const bool bios = kMarked[i] * 128 <= kBiosEnd;
        EXPECT_EQ(log.writes[i].address, kMarked[i] * 128 + (bios ? kFlashStagingOffset : 0)) << i;
    }
    EXPECT_EQ(scene.reopens(), 1);
    EXPECT_EQ(framesBefore(log.order, kStartBios), 3u);
    EXPECT_EQ(board.command("target bios"), "ok 2") << "started in flash";
}

// The first pass lets the erase succeed and the second has the board refuse it. Both must produce
// the same frames, erase, six writes, BIOS start; the refusal shows only as message 2166 in the
// error list.
TEST_F(DownloadSerialTest, StagedWritesFollowOneEraseEvenWhenTheEraseFails)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "erase refused" : "erase done");
        // Both passes share one error list, so it is emptied to make the check for the message
        // speak for this pass alone.
        clearErrorList();
        firstFrame = board.stats().frames;
        scene.statusTexts.clear();
        scene.writeImage(kBlocks, 0, kMarked);
        if (refused)
            board.setRule(kLinkSys, kSysEraseFlash, "nak");
        gStageFlashWrites = 1;
        gBiosCompileFlag = 0;
        gCompileWithBios = 0;
        gCompileInRam = 0;
        // Far past the 1024 bytes of the image, which shows that the erase takes its end from the
        // compile's highest code address and not from the file size.
        setCodeEnd(0x3456);
        transfer(scene);

        const BoardLog log = boardLog(board, firstFrame);
        ASSERT_EQ(log.order.size(), 2 + kMarked.size());
        EXPECT_EQ(log.order[0], "0 9");
        EXPECT_EQ(log.order.back(), kStartBios);
        const SimBoard::Frame erase = board.frame(firstFrame);
        ASSERT_GE(erase.data.size(), 4u);
        EXPECT_EQ(le32(erase.data, 0), 0x3456u + kFlashStagingOffset);
        for (size_t i = 0; i < kMarked.size(); ++i)
            EXPECT_EQ(log.writes[i].address, kMarked[i] * 128 + kFlashStagingOffset);
        // The retry count and timeout from SetUp have to be in force again after the erase,
        // whether it was done or refused.
        EXPECT_EQ(tcGetRetries(), 2);
        EXPECT_EQ(tcGetTimeout(), kPatientMs);
        EXPECT_EQ(scene.reopens(), 2) << "through the loader the link is opened twice";
        const bool listed = gErrorState.head && std::string(gErrorState.head->text).find(loadResourceString(2166)) !=
                                                    std::string::npos;
        EXPECT_EQ(listed, refused);
    }
}

}  // namespace

namespace {

// The message number of the link error a transfer ended with (0: none).
uint32_t transferFailure(const DownloadScene& scene)
{
    try {
        transferImage(scene.sourcePath().c_str(), 0);
    } catch (const xErr& error) {
        return error.messageNumber();
    }
    return 0;
}

TEST_F(DownloadTcpTest, ACancelDuringTheEraseEndsTheDownload)
{
    scene.writeImage(kBlocks, 0, kMarked);
    gStageFlashWrites = 1;
    gBiosCompileFlag = 0;
    gCompileWithBios = 0;
    gCompileInRam = 0;
    clearErrorList();
    board.setRule(kLinkSys, kSysEraseFlash, "silent");
    // The cancel comes once the board has the erase request: handled any
    // earlier (a loaded machine), it would end the download before the erase.
    gOwnerAction = [this] {
        // An empty log means the erase has not reached the board, so the action posts itself again
        // and lets the owner's other messages run in between. Once a frame is there it aborts and
        // posts no more.
        if (boardLog(board, firstFrame).order.empty())
            PostMessageA(owner, WM_TEST_ACTION, 0, 0);
        else
            linkAbort();
    };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    EXPECT_EQ(transferFailure(scene), 5163u);
    const BoardLog log = boardLog(board, firstFrame);
    EXPECT_EQ(log.order, std::vector<std::string>{"0 9"}) << "nothing written after the cancelled erase";
    EXPECT_EQ(scene.reopens(), 0);
    EXPECT_EQ(gErrorState.head, nullptr) << "a cancel is no refused erase";
}

TEST_F(DownloadTcpTest, WithoutALinkTheDownloadFailsOverEitherMedium)
{
    linkClose();
    for (const int32_t useTcp : {1, 0}) {
        SCOPED_TRACE(useTcp ? "TCP" : "serial");
        scene.writeImage(kBlocks, 0, kMarked);
        // Overrides the medium that SetUp's options chose, so the same closed link is tried
        // through both paths; each must end with message 5033 before any reopen.
        gTargetOptions.useTcp = useTcp;
        gStageFlashWrites = 0;
        gBiosCompileFlag = 0;
        gCompileWithBios = 0;
        gCompileInRam = 1;
        scene.statusTexts.clear();
        EXPECT_EQ(transferFailure(scene), 5033u);
        EXPECT_EQ(scene.reopens(), 0);
    }
    EXPECT_EQ(board.stats().frames, firstFrame);
}

TEST_F(DownloadSerialTest, ABlockSharedByTheBiosAndTheProgramReachesBothPlaces)
{
    // The BIOS ends 50 bytes into block 2; the program begins right behind.
    constexpr uint32_t kSharedBiosEnd = 2 * 128 + 49;
    // 2 * 128 + 49 = 305 is the last BIOS byte. Of block 2, bytes 256 to 305 (50) are BIOS and 306
    // to 383 (78) are program, so six marked blocks turn into seven writes: the first part goes to
    // staging, the second to its own address.
    gBiosEnd = kSharedBiosEnd;
    gStageFlashWrites = 0;
    gBiosCompileFlag = 1;
    gCompileWithBios = 1;
    gCompileInRam = 0;
    transfer(scene);
    const BoardLog log = boardLog(board, firstFrame);
    const std::vector<Write> expected = {
        {0 * 128 + kFlashStagingOffset, scene.block(0)},
        {1 * 128 + kFlashStagingOffset, scene.block(1)},
        {2 * 128 + kFlashStagingOffset, scene.block(2).substr(0, 50)},
        {2 * 128 + 50, scene.block(2).substr(50)},
        {3 * 128, scene.block(3)},
        {5 * 128, scene.block(5)},
        {7 * 128, scene.block(7)},
    };
    // Fatal on purpose: the loop below indexes both lists up to the expected size.
    ASSERT_EQ(log.writes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.writes[i].address, expected[i].address);
        EXPECT_EQ(hexOfText(log.writes[i].bytes), hexOfText(expected[i].bytes));
    }
    EXPECT_EQ(framesBefore(log.order, kStartBios), 3u)
        << "the BIOS is started between its last bytes and the program's first";
    EXPECT_EQ(peek(board, 2 * 128 + 50, 78), hexOfText(scene.block(2).substr(50)));
}

}  // namespace

namespace {

// --- The reconnect after the BIOS part, called as the download calls it.

struct ReconnectCase {
    uint8_t staged;      // programs go through the loader's staging area
    uint16_t inRam;
    int startMode;       // the STARTBIOS value
    size_t opens;        // link opens (and, over TCP, debug-baud messages)
};
// In these rows only an inRam of exactly 1 gives start value 1; 0 and 2 both give 2. Staging
// leaves the start value at 2 but doubles the link opens.
constexpr ReconnectCase kReconnectCases[] = {
    {0, 0, 2, 1},
    {0, 1, 1, 1},
    {0, 2, 2, 1},
    {1, 0, 2, 2},
};

// Collects the rates in sending order, so comparing with a vector checks both how many messages
// went out and what each one said. Messages whose payload is not four bytes are left out.
std::vector<uint32_t> remoteBauds(SimBoard& board, int first)
{
    std::vector<uint32_t> rates;
    const int count = board.stats().frames;
    for (int i = first; i < count; ++i) {
        const SimBoard::Frame frame = board.frame(i);
        if (frame.type == kLinkDbg && frame.subtype == kDbgRemoteBaudRate && frame.data.size() == 4)
            rates.push_back(le32(frame.data, 0));
    }
    return rates;
}

TEST_F(DownloadTcpTest, TheReconnectStartsTheBiosAndTellsTheLoaderTheDebugBaudAtEachOpen)
{
    for (const ReconnectCase& c : kReconnectCases) {
        SCOPED_TRACE("staged " + std::to_string(c.staged) + ", in RAM " + std::to_string(c.inRam));
        gStageFlashWrites = c.staged;
        gCompileInRam = c.inRam;
        // Cleared on each pass so that the check below proves this reconnect set it, not an
        // earlier one.
        gBiosStarted = 0;
        scene.statusTexts.clear();
        firstFrame = board.stats().frames;
        reconnectAfterDownload();
        EXPECT_EQ(board.command("target bios"), "ok " + std::to_string(c.startMode));
        const BoardLog log = boardLog(board, firstFrame);
        EXPECT_EQ(framesBefore(log.order, kStartBios), 0u);
        // The parentheses matter: this is c.opens copies of 115200, one per link open, so the
        // staged row expects two messages.
        EXPECT_EQ(remoteBauds(board, firstFrame), std::vector<uint32_t>(c.opens, 115200u));
        EXPECT_EQ(scene.reopens(), static_cast<int>(c.opens));
        EXPECT_EQ(gBiosStarted, 1);
        EXPECT_EQ(gTargetOptions.biosBaud, 115200);
    }
}

TEST_F(DownloadTcpTest, ABoardClockedBelowTwelveUnitsGetsTheDebugLinkAt57600)
{
    struct Case {
        uint8_t clock;
        int32_t bios;
        int32_t debug;
    };
    // The low clock acts as a ceiling, not a fixed rate: at 11 units 115200 drops to 57600, but
    // 57600 and 38400 stay as they are. At 12 units 115200 is kept, which pins the boundary.
    for (const Case c : {Case{11, 115200, 57600}, Case{12, 115200, 115200}, Case{11, 57600, 57600}, Case{11, 38400, 38400}}) {
        SCOPED_TRACE("clock " + std::to_string(c.clock) + ", BIOS baud " + std::to_string(c.bios));
        gBoardClockUnits = c.clock;
        setLoaderBaudRates(2400, 57600, c.bios);
        EXPECT_EQ(debugBaudRate(), c.debug);
        gStageFlashWrites = 0;
        gCompileInRam = 0;
        firstFrame = board.stats().frames;
        reconnectAfterDownload();
        EXPECT_EQ(remoteBauds(board, firstFrame), std::vector<uint32_t>{static_cast<uint32_t>(c.debug)});
        EXPECT_EQ(gTargetOptions.biosBaud, c.debug);
    }
}

// With the compile going to a file the board must see no frame and report start value 0, yet
// gBiosStarted is still set, as after a real start.
TEST_F(DownloadTcpTest, ToAFileTheReconnectOnlyPausesAndFindsTheExitFunction)
{
    gCompileToFile = 1;
    gBiosStarted = 0;
    scene.statusTexts.clear();
    reconnectAfterDownload();
    EXPECT_EQ(board.stats().frames, firstFrame);
    EXPECT_EQ(scene.reopens(), 0);
    EXPECT_EQ(gBiosStarted, 1);
    EXPECT_EQ(board.command("target bios"), "ok 0");
}

// The debug-baud message belongs to TCP, so here the start is the only frame, even in the staged
// row where the link opens twice. Each pass runs over the link the previous one reopened.
TEST_F(DownloadSerialTest, OverASerialLineTheReconnectOpensTheLinkOncePerStartAndTwiceThroughTheLoader)
{
    for (const ReconnectCase& c : kReconnectCases) {
        SCOPED_TRACE("staged " + std::to_string(c.staged) + ", in RAM " + std::to_string(c.inRam));
        gStageFlashWrites = c.staged;
        gCompileInRam = c.inRam;
        scene.statusTexts.clear();
        firstFrame = board.stats().frames;
        reconnectAfterDownload();
        EXPECT_EQ(board.command("target bios"), "ok " + std::to_string(c.startMode));
        EXPECT_EQ(boardLog(board, firstFrame).order, std::vector<std::string>{kStartBios});
        EXPECT_EQ(scene.reopens(), static_cast<int>(c.opens));
    }
    // The link still answers at the debug baud.
    tcPollSys();
}

}  // namespace
