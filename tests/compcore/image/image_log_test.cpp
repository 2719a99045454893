// The image log's records and trailer, the compile modes of the image
// writer's sink, the written-block bitmap and a Cancel while writing.
#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/memory_map.h"
#include "compcore/image/image_log.h"
#include "compcore/image/written_blocks.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/tc_messages.h"
#include "compcore/tables/limits_file.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "tests/board/board_client.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Byte i holds i modulo 256, so the pattern repeats after 256 bytes: byte 400 is 400 - 256 = 144,
// or 0x90, the value the tests look for in the 401st byte.
std::vector<uint8_t> counting(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// "xx " for each byte.
std::string hexBytes(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    std::string text;
    // Room for two hex digits, the blank and the terminating zero.
    char digits[4];
    for (size_t i = from; i < from + count; ++i) {
        std::snprintf(digits, sizeof digits, "%02x ", bytes[i]);
        text += digits;
    }
    return text;
}

// As wide as a record's prefix: "00:1000[190] -> " is 16 characters, so continuation lines put
// their bytes in the same columns as the first line.
const std::string kIndent(16, ' ');

int gPolls = 0;
int gCancelAtPoll = 0;

// Throws on exactly the poll whose number is in gCancelAtPoll. The count is raised before the
// comparison, so it is at least 1 here and a setting of 0 lets every poll pass.
void countingPoll()
{
    if (++gPolls == gCancelAtPoll)
        throw xUserCancel(__FILE__, __LINE__);
}

// The simulated board on an open link: the target writes of a compile
// reach it as SYS WRITE frames.
class BoardOnLink {
public:
    // A constructor can't use ASSERT, so failure is kept in opened_ and the test asserts opened()
    // itself. The && chain tries the link only once the board has started.
    BoardOnLink()
    {
        board_.setLogin(0, "");
        owner_ = CreateWindowExA(0, "STATIC", "image log link", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        TCOptionsType options;
        options.useTcp = 1;
        options.ethernetResponseTimeout = 30000;
        std::strcpy(options.netAddress, "127.0.0.1");
        options.tcpPort = board_.port();
        opened_ = board_.started() && linkOpen(owner_, options, 1, nullptr) == 0;
        if (opened_)
            tcRegisterMessages();
        // Frames exchanged while the link opened are counted here, so that writes() can start
        // behind them.
        loginFrames_ = board_.stats().frames;
    }
    // The link is closed before its owner window goes. board_ is a member and so outlives this
    // body, which means the board is still there while the link closes.
    ~BoardOnLink()
    {
        linkClose();
        gLinkOwner = nullptr;
        DestroyWindow(owner_);
    }
    BoardOnLink(const BoardOnLink&) = delete;
    BoardOnLink& operator=(const BoardOnLink&) = delete;

    // Each call collects again from the end of the login, so the result is cumulative: a later
    // call repeats the earlier writes at the same indexes and adds the new ones at the end.
    bool opened() const { return opened_; }
    // The data of each SYS WRITE the board received: the 7-byte memory
    // header, then the bytes.
    std::vector<std::vector<uint8_t>> writes()
    {
        std::vector<std::vector<uint8_t>> found;
        const int frames = board_.stats().frames;
        for (int i = loginFrames_; i < frames; ++i) {
            SimBoard::Frame frame = board_.frame(i);
            if (frame.type == 0 && frame.subtype == kSysWrite)
                found.push_back(frame.data);
        }
        return found;
    }

private:
    SimBoard board_;
    HWND owner_ = nullptr;
    bool opened_ = false;
    int loginFrames_ = 0;
};

class ImageLogTest : public testing::Test {
protected:
    // The log, the bitmap, the shadow and the memory map are globals shared by all tests, so what
    // one test left there must go before the next. The poll function is swapped last, with its
    // counters already at zero.
    void SetUp() override
    {
        source_ = folder_.file("prog.c");
        gXmemWindowBase = 0xE000;
        gMemoryMap = MemoryMap{};
        gTempCompileMode = 0;
        clearWrittenBlocks();
        clearWrittenShadow();
        gPolls = 0;
        gCancelAtPoll = 0;
        previousPoll_ = setBusyPollFunction(countingPoll);
    }
    void TearDown() override
    {
        // Tests that read their log have closed it already, so this close must also work when no
        // log is open. It runs while folder_ still exists, as members are destroyed after
        // TearDown.
        closeRomLog(0);
        setBusyPollFunction(previousPoll_);
        gTempCompileMode = 0;
    }

    // ASSERT_EQ needs a void function and returns only from this one; a failure here marks the
    // test as failed but does not end the caller.
    void open() { ASSERT_EQ(openRomLog(source_.c_str(), 0), 0); }
    // The closed log's lines, read in text mode.
    Strings closeAndRead()
    {
        // Closing comes first because the file gets its .rom name only then. If there is no such
        // file, the result is an empty list, which a test sees as a wrong line count.
        closeRomLog(0);
        Strings lines;
        FILE* file = std::fopen(folder_.file("prog.rom").c_str(), "r");
        if (!file)
            return lines;
        // Ample for a full line: 16 characters of prefix and 16 times 3 for the bytes make 64,
        // plus the line end.
        char line[256];
        while (std::fgets(line, sizeof line, file)) {
            std::string text = line;
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            lines.push_back(text);
        }
        std::fclose(file);
        return lines;
    }
    // The data lines (trailer lines left out).
    Strings dataLines()
    {
        Strings lines;
        // Reading closes the log, so a test calls this once, after its last write. An empty line
        // is kept and would show up in the count.
        for (const std::string& line : closeAndRead())
            if (line.empty() || line[0] != '*')
                lines.push_back(line);
        return lines;
    }

    TempFolder folder_;
    std::string source_;
    BusyPollFunction previousPoll_ = nullptr;
};

TEST_F(ImageLogTest, ARecordHoldsAtMost400BytesSixteenALine)
{
    open();
    const auto bytes = counting(401);
    writeTargetBytes(401, makeAddr24(0, 0x1000), bytes.data());
    const Strings lines = dataLines();
    // 401 bytes split into records of 400 and 1. The first takes 400 / 16 = 25 lines, the second
    // one more.
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], "00:1000[190] -> " + hexBytes(bytes, 0, 16));
    for (size_t i = 1; i < 25; ++i)
        EXPECT_EQ(lines[i], kIndent + hexBytes(bytes, i * 16, 16)) << i;
    // The second record starts at 0x1000 + 0x190 = 0x1190. Its count is hexadecimal, padded with
    // blanks to three places.
    EXPECT_EQ(lines[25], "00:1190[  1] -> 90 ");
}

TEST_F(ImageLogTest, SeventeenBytesTakeOneContinuationLine)
{
    open();
    const auto bytes = counting(17);
    writeTargetBytes(16, makeAddr24(0, 0x2000), bytes.data());
    writeTargetBytes(17, makeAddr24(0, 0x2010), bytes.data());
    // Counts are in hex: 16 bytes show as 10 and fill one line exactly, with no empty continuation
    // after it. 17 show as 11, and the last byte, 0x10, goes to an indented line.
    EXPECT_EQ(dataLines(), (Strings{"00:2000[ 10] -> " + hexBytes(bytes, 0, 16),
                                    "00:2010[ 11] -> " + hexBytes(bytes, 0, 16), kIndent + "10 "}));
}

TEST_F(ImageLogTest, AnXmemFlushEndingAtTheWindowEndGoesOnAtTheNextWindowBase)
{
    open();
    const auto bytes = counting(401);
    // 0xEE70 + 0x190 = 0xF000, so the first 400 bytes end exactly where the window does. The
    // remaining byte must go to the next segment at the window base, 31:e000, and not to 30:f000.
    writeTargetBytes(401, makeAddr24(0x30, 0xEE70), bytes.data());
    const Strings lines = dataLines();
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0].substr(0, 16), "30:ee70[190] -> ");
    EXPECT_EQ(lines[25], "31:e000[  1] -> 90 ");
    // The physical address is the segment times 0x1000 plus the offset: 0x31000 + 0xE000 =
    // 0x3F000. Only the 401st byte lies in that block.
    EXPECT_TRUE(isBlockWritten(0x3F000, downloadBlockSize));
}

TEST_F(ImageLogTest, TheTrailerAndTheLogsName)
{
    gMemoryMap.vectorTableStart = 0x0A00;
    gMemoryMap.biosRootCodeEnd = 0x1234;
    gLimitRomc = 0x00FE;
    open();
    // The log takes its name when it is whole.
    EXPECT_TRUE(folder_.files("*.rom").empty());
    // Each trailer line is a star, four hex digits and a name. The first three values come from
    // the globals set above.
    EXPECT_EQ(closeAndRead(), (Strings{"*0A00ivec_base", "*1234scod_base", "*00FEroms", "*0000version=vrx",
                                       "*0000library=vrx"}));
    EXPECT_EQ(folder_.files("*.rom"), Strings{"prog.rom"});
    EXPECT_EQ(gRomLog, nullptr);
}

TEST_F(ImageLogTest, ALogThatCannotBeCreatedShowsABox)
{
    BoxRecorder boxes;
    // The subfolder does not exist, so creating the file fails. openRomLog then returns 1 and
    // leaves gRomLog null.
    const std::string source = folder_.file("missing\\prog.c");
    EXPECT_EQ(openRomLog(source.c_str(), 0), 1);
    EXPECT_EQ(gRomLog, nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    char format[256];
    loadResourceStringInto(617, format, sizeof format);
    // Only the text in front of the placeholder is compared, so the check doesn't depend on how
    // the file name is written into the message.
    const std::string prefix(format, std::string(format).find("%s"));
    EXPECT_EQ(boxes.boxes()[0].text.substr(0, prefix.size()), prefix);
}

TEST_F(ImageLogTest, TheCompileModeDecidesWhereTheBytesGo)
{
    BoardOnLink link;
    ASSERT_TRUE(link.opened());
    open();
    const auto bytes = counting(401);
    // Mode 1 sends nothing to the board and marks no block, although both the link and the log are
    // open.
    gTempCompileMode = 1;
    writeTargetBytes(401, makeAddr24(0, 0x1000), bytes.data());
    EXPECT_EQ(countWrittenBlocks(), 0u);
    EXPECT_TRUE(link.writes().empty());

    // The watch function's page lies below "rome": one request.
    gTempCompileMode = 2;
    // Set before the write, because the page's position relative to this value decides between one
    // whole request and several pieces.
    gMemoryMap.rome = 0x10;
    writeTargetBytes(401, makeAddr24(0, 0x1000), bytes.data());
    auto writes = link.writes();
    ASSERT_EQ(writes.size(), 1u);
    // Root offset 0x1000 (mode 3), 401 bytes, then the bytes themselves.
    EXPECT_EQ(std::vector<uint8_t>(writes[0].begin(), writes[0].begin() + 5),
              (std::vector<uint8_t>{3, 0x91, 0x01, 0x00, 0x10}));
    EXPECT_EQ(std::vector<uint8_t>(writes[0].begin() + kMemoryHeaderSize, writes[0].end()), bytes);
    // Above it: one request a piece, in window form at 70:e000 on.
    writeTargetBytes(401, makeAddr24(0x70, 0xE000), bytes.data());
    writes = link.writes();
    // One write from before and two new ones, for pieces of 400 and 1 bytes. Here the header
    // starts with mode 1 and carries the segment, 0x70, at index 5.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1][0], 1);
    EXPECT_EQ(writes[1][5], 0x70);
    EXPECT_EQ(writes[2].size(), kMemoryHeaderSize + 1);
    EXPECT_EQ(writes[2].back(), bytes[400]);
    EXPECT_EQ(countWrittenBlocks(), 0u);
    // The log was open throughout, so its lack of records shows that neither mode writes to it.
    EXPECT_TRUE(dataLines().empty());
}

TEST_F(ImageLogTest, WithoutALogNothingIsMarked)
{
    const auto bytes = counting(16);
    // No open() here: the compile mode is 0, yet the bitmap stays clear because it follows the
    // log. The shadow is filled regardless.
    writeTargetBytes(16, makeAddr24(0, 0x1000), bytes.data());
    EXPECT_EQ(countWrittenBlocks(), 0u);
    // The bytes are still known to the compile.
    uint8_t back[16] = {};
    EXPECT_TRUE(readWrittenShadow(makeAddr24(0, 0x1000), 16, back));
    EXPECT_EQ(back[15], 15);
}

TEST_F(ImageLogTest, WrittenRangesComeBackInPhysicalOrder)
{
    const auto bytes = counting(16);
    writeTargetBytes(3, makeAddr24(0x20, 0xE000), bytes.data());   // physical 2E000
    writeTargetBytes(5, makeAddr24(0, 0x1007), bytes.data());
    // The write before covers 0x1007 to 0x100B, so this one touches it at 0x100C. Taking the data
    // from index 8 makes the seam visible: 0 to 4, then 8 and 9.
    writeTargetBytes(2, makeAddr24(0, 0x100C), bytes.data() + 8);  // joins the run before
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> ranges;
    forEachWrittenRange([&ranges](uint32_t physical, uint32_t count, const uint8_t* data) {
        // The bytes are copied inside the callback, so the checks below don't depend on how long
        // data stays valid.
        ranges.push_back({physical, std::vector<uint8_t>(data, data + count)});
    });
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first, 0x1007u);
    EXPECT_EQ(ranges[0].second, (std::vector<uint8_t>{0, 1, 2, 3, 4, 8, 9}));
    EXPECT_EQ(ranges[1].first, 0x2E000u);
    EXPECT_EQ(ranges[1].second, (std::vector<uint8_t>{0, 1, 2}));
}

TEST_F(ImageLogTest, TheBitmapMarksEveryBlockAPieceTouches)
{
    open();
    const auto bytes = counting(129);
    // The piece runs from 0x1050 to 0x10D0 and touches the 128-byte blocks at 0x1000 and 0x1080.
    // Those are blocks 32 and 33, which are bits 0 and 1 of byte 32 / 8 = 4, hence 0x03.
    writeTargetBytes(129, makeAddr24(0, 0x1050), bytes.data());
    EXPECT_EQ(gWrittenBlocks[4], 0x03);
    EXPECT_EQ(countWrittenBlocks(), 2u);
    EXPECT_TRUE(isBlockWritten(0x1000, downloadBlockSize));
    EXPECT_TRUE(isBlockWritten(0x10FF, downloadBlockSize));
    EXPECT_FALSE(isBlockWritten(0x1100, downloadBlockSize));

    // The last block of the physical space, and nothing past it.
    markWrittenBlocks(0xFFFF0, 0x40);
    EXPECT_EQ(countWrittenBlocks(), 3u);
    EXPECT_EQ(gWrittenBlocks[kWrittenBlockBytes - 1], 0x80);
    clearWrittenBlocks();
    EXPECT_EQ(countWrittenBlocks(), 0u);
}

TEST_F(ImageLogTest, ACancelKeepsTheEarlierRecordsAndTheNextCompileStartsEmpty)
{
    open();
    // 1000 bytes make pieces of 400, 400 and 200, with a poll ahead of each. The first poll passes
    // and the second throws before its piece reaches the log or the bitmap.
    gCancelAtPoll = 2;
    const auto bytes = counting(1000);
    EXPECT_THROW(writeTargetBytes(1000, makeAddr24(0, 0x1000), bytes.data()), xUserCancel);
    EXPECT_EQ(gPolls, 2);
    // The 400 bytes written touch the blocks at 0x1000, 0x1080, 0x1100 and 0x1180.
    EXPECT_EQ(countWrittenBlocks(), 4u);   // 0x1000 to 0x118f
    const Strings lines = dataLines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0].substr(0, 16), "00:1000[190] -> ");

    // The cancel itself leaves marks and bytes in place; these two calls are what give the next
    // compile an empty start.
    clearWrittenBlocks();
    clearWrittenShadow();
    uint8_t back = 0;
    EXPECT_EQ(countWrittenBlocks(), 0u);
    EXPECT_FALSE(readWrittenShadow(makeAddr24(0, 0x1000), 1, &back));
}

}  // namespace
