// The link trace log: the decoders as a golden table, the identification
// block dump, and the trace file's life across opens and closes.
#include "tests/compcore/link/tc_fixture.h"

#include "compcore/link/kernel_requests.h"
#include "compcore/link/link_frames.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/trace_log.h"
#include "platform/services/shell_settings.h"
#include "tests/compcore/link/request_slots.h"
#include "tests/support/temp_folder.h"

#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame image as the link hands it to the data hook.
Bytes image(LinkMedium medium, int type, int subtype, const Bytes& data)
{
    // buildFrameImage writes into a buffer of kFrameImageSize bytes and returns the length it
    // used. The resize cuts the vector to that length, so size() is the frame's length in the
    // tests that follow.
    Bytes bytes(kFrameImageSize);
    bytes.resize(buildFrameImage(medium, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(subtype),
                                 data.data(), data.size(), bytes.data()));
    return bytes;
}

TEST(TraceDecoding, FramesDecodeToTheirLinesAndDetails)
{
    const LinkMedium serial = LinkMedium::serial;
    const LinkMedium tcp = LinkMedium::tcp;
    // Multi-byte numbers in the data are little-endian. In "window read" 80 00 is 128 bytes and 00
    // E0 is offset e000; in "baud" 00 C2 01 00 is 0x1C200, or 115200. The subtype's high bits mark
    // the reply: 0x82 is request 2 with 0x80 for ACK, 0x42 is request 2 with 0x40 for NAK. An
    // empty decoded text means the decoder knows no such frame.
    struct Row {
        const char* what;
        LinkMedium medium;
        int type;
        int subtype;
        Bytes data;
        std::string decoded;
    } rows[] = {
        {"window read", serial, 0, 2, {1, 0x80, 0, 0x00, 0xE0, 0x12, 0x12},
         "SYS/READ\r\n128 bytes from 0x12:e000\r\n"},
        {"physical write", serial, 0, 3, {0, 4, 0, 0x45, 0x23, 0x01, 0, 9, 9, 9, 9},
         "SYS/WRITE\r\n4 bytes to 0x12345\r\n"},
        {"root write", serial, 0, 3, {3, 1, 0, 0x00, 0x40, 0, 0, 7}, "SYS/WRITE\r\n1 bytes to 0x4000\r\n"},
        {"answer has no request details", serial, 0, 0x82, {1, 0x80, 0, 0x00, 0xE0, 0x12, 0x12}, "SYS/READ (ACK)\r\n"},
        {"refusal", serial, 1, 0x42, {0x34, 0x12, 0, 0, 1}, "DBG/TOGGLEBP (NAK)\r\n"},
        {"send flags", tcp, 1, 16, {0x09}, "DBG/SETSENDFLAGS\r\nSet flags = SendStackData SendRegisterData \r\n"},
        {"enabled options", tcp, 1, 0x99, {0x07, 0x08, 0x10},
         "DBG/ENABLEDOPTIONS (ACK)\r\nmax watches = 8, max breakpoints = 16\r\n"
         "options = breakpoints  instruction single stepping  watches\r\n"},
        {"enabled options asked", tcp, 1, 25, {0, 0, 0}, "DBG/ENABLEDOPTIONS\r\n"},
        {"breakpoint", tcp, 1, 2, {0x34, 0x12, 0x0E, 0, 0x19}, "DBG/TOGGLEBP\r\naddress = 0xe1234\r\nflags = inactive conditional hard\r\n"},
        {"step", tcp, 1, 1, {0x0A}, "DBG/SINGLESTEP\r\nSource step over\r\n"},
        {"watch", tcp, 1, 9, {0x00, 0x40, 0, 0, 2}, "DBG/ADDWATCH\r\naddress = 0x04000, size = 0x0002\r\n"},
        {"stdio", tcp, 1, 21, {'h', 'i'}, "DBG/STDIO\r\nhi\r\n"},
        {"char count", tcp, 1, 23, {3}, "DBG/CHARREADY\r\nchar count = 3"},
        {"baud", tcp, 0, 6, {0x00, 0xC2, 0x01, 0x00}, "SYS/SETBAUDRATE\r\nBaudrate = 115200\r\n"},
        {"flash", tcp, 0, 10, {0, 0x10, 64, 0, 0, 1, 1, 0},
         "SYS/FLASHDATA\r\nsectorsize = 4096\r\nnumber of sectors = 64\r\nflashsize = 256\r\nwrite mode = 0x1\r\n"},
        {"bios", tcp, 0, 5, {2}, "SYS/STARTBIOS\r\nStart BIOS in flash\r\n"},
        // A TCP frame is not escaped: a 7D in it is a plain byte.
        {"tcp 7d", tcp, 0, 3, {0, 0x7D, 0, 0x7D, 0x7D, 0x00, 0}, "SYS/WRITE\r\n125 bytes to 0x07d7d\r\n"},
        {"serial 7e", serial, 0, 3, {0, 0x7E, 0, 0x7E, 0x7D, 0x00, 0}, "SYS/WRITE\r\n126 bytes to 0x07d7e\r\n"},
        {"no decoder", tcp, 1, 30, {1}, ""},
        {"other type", tcp, 2, 1, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Bytes bytes = image(row.medium, row.type, row.subtype, row.data);
        // The last argument has to match the medium the image was built for, because serial images
        // are escaped and TCP ones are not. The "serial 7e" row shows the decoder undoing this:
        // length 126 and address 0x7d7e come back whole.
        EXPECT_EQ(decodeTraceFrame(bytes.data(), bytes.size(), row.medium == LinkMedium::serial), row.decoded);
    }
}

TEST(TraceDecoding, DetailsNeedTheirBytes)
{
    // A READ whose image ends inside its memory header, and a STDIO whose
    // length field claims more than the image holds.
    Bytes read = image(LinkMedium::tcp, 0, 2, {1, 0x80, 0, 0x00, 0xE0, 0x12, 0x12});
    // A TCP image has 9 bytes before its data. Keeping 4 of the 7 memory header bytes cuts the
    // address short, so the request line stays and the detail line is dropped.
    read.resize(9 + 4);
    EXPECT_EQ(decodeTraceFrame(read.data(), read.size(), false), "SYS/READ\r\n");
    Bytes stdio = image(LinkMedium::tcp, 1, 21, Bytes(40, 'x'));
    // The length field still says 40, but only three characters remain. The decoder prints what
    // the image holds and does not read on to the claimed length.
    stdio.resize(9 + 3);
    EXPECT_EQ(decodeTraceFrame(stdio.data(), stdio.size(), false), "DBG/STDIO\r\nxxx\r\n");
    // An INFOPROBE answer too short for its block gives its line only.
    Bytes probe = image(LinkMedium::tcp, 0, 0x84, Bytes(60, 0));
    EXPECT_EQ(decodeTraceFrame(probe.data(), probe.size(), false), "SYS/INFOPROBE (ACK)\r\n");
    // Shorter than a header: nothing.
    EXPECT_EQ(decodeTraceFrame(read.data(), 8, false), "");
}

TEST(TraceDecoding, HexLinesHoldSixteenItems)
{
    Bytes bytes(20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast wraps after 0xFF, so item 16 is 00 and starts the second line. Each item is
        // followed by a space, the last one on a line too, and zero bytes give an empty text
        // without a line end.
        bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
    }
    EXPECT_EQ(traceHexLines(bytes.data(), bytes.size()),
              "f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff \r\n00 01 02 03 \r\n");
    EXPECT_EQ(traceHexLines(bytes.data(), 0), "");
}

TEST(TraceDecoding, IdBlockDumpStaysInsideTheBlock)
{
    // Every text field full, without a zero anywhere in the block.
    IdBlock block;
    // With no zero to end them, the text fields must be bounded by their own sizes. A dump that
    // looked for a terminator would run on into the next field instead of stopping at 24
    // characters for serialNumber and 30 for productName.
    std::memset(&block, 'A', sizeof block);
    block.tableVersion = 3;
    // This value is negative as a 16-bit integer. The dump has to show it as 0xE101, without the
    // sign extension to FFFFE101.
    block.productID = static_cast<std::int16_t>(0xE101);
    // The order is century, year, month, day, hour, minute, second. The dump puts the month first:
    // 12/14/2026  09:30:05.
    const std::uint8_t stamp[7] = {20, 26, 12, 14, 9, 30, 5};
    std::memcpy(block.timestamp, stamp, sizeof stamp);
    // Only the low 16 bits are printed, so 0x1234BF shows as 0x34BF.
    block.flashID = 0x1234BF;
    // The field counts units of 4096 bytes while the dump prints bytes: 128 * 4096 = 524288.
    block.ramSize = 128;
    block.crystalFreq = 22118400;
    std::memcpy(block.marker, "\x55\xAA\x55\xAA\x55\xAA", 6);
    const std::string dump = idBlockDump(block);
    EXPECT_NE(dump.find("tableVersion  = 3\r\nproductID     = 0xE101\r\n"), std::string::npos);
    EXPECT_NE(dump.find("timestamp     = 12/14/2026  09:30:05\r\n"), std::string::npos);
    EXPECT_NE(dump.find("flashID       = 0x34BF\r\n"), std::string::npos);
    EXPECT_NE(dump.find("ramSize       = 524288\r\n"), std::string::npos);
    EXPECT_NE(dump.find("crystalFreq   =  22.1184 MHz\r\n"), std::string::npos);
    EXPECT_NE(dump.find("serialNumber  = " + std::string(24, 'A') + "\r\n"), std::string::npos);
    EXPECT_NE(dump.find("productName   = " + std::string(30, 'A') + "\r\n"), std::string::npos);
    EXPECT_NE(dump.find("reserved      = A\r\n"), std::string::npos);
    // The label takes 16 characters, the marker 6 and the line end 2, which makes 24. Comparing
    // the tail shows that the marker is the last line and that exactly six bytes of it are
    // written.
    EXPECT_EQ(dump.substr(dump.size() - 24), "marker        = \x55\xAA\x55\xAA\x55\xAA\r\n");
}

TEST_F(TcTest, TheBoardsIdBlockDumpsFieldByField)
{
    openTarget();
    IdBlock block;
    std::int16_t product = 0;
    std::uint8_t ram = 0, clock = 0;
    std::uint16_t header = 0, cpu = 0;
    tcReadBoardInfo(block, product, ram, header, cpu, clock);
    const std::string dump = idBlockDump(block);
    // rfind with position 0 matches only at the start, so tableVersion has to be the first field.
    EXPECT_EQ(dump.rfind("tableVersion  = ", 0), 0u);
    EXPECT_NE(dump.find("flashID       = 0x00B7\r\n"), std::string::npos);
    EXPECT_NE(dump.find("\r\nmarker        = "), std::string::npos);
    // 30 lines, each a field.
    std::size_t lines = 0;
    for (std::size_t at = dump.find("\r\n"); at != std::string::npos; at = dump.find("\r\n", at + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, 30u);
}

// The trace file in a folder of its own, the tests' working folder.
class TraceFileTest : public TcTest {
protected:
    void SetUp() override
    {
        TcTest::SetUp();
        // The tests expect tcout.txt in the working folder, so the old folder is remembered and
        // the process moves to the temporary one before a test opens anything.
        GetCurrentDirectoryA(sizeof previous_, previous_);
        SetCurrentDirectoryA(folder_.path().c_str());
    }
    void TearDown() override
    {
        TcTest::TearDown();
        // Hooks and the enabled flag are global and outlive the fixture. Left set, they would make
        // later tests trace too.
        linkSetTraceHooks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
        gTcTraceSettings.enabled = 0;
        // Windows does not remove a folder that is a process's working folder, so the process
        // leaves it before folder_ is destroyed.
        SetCurrentDirectoryA(previous_);
    }
    std::string trace() const { return fileBytes(folder_.file("tcout.txt")); }
    bool traceExists() const { return GetFileAttributesA(folder_.file("tcout.txt").c_str()) != INVALID_FILE_ATTRIBUTES; }
    void openTraced()
    {
        openTarget();
        tcInstallTraceHooks();
    }

    TempFolder folder_;
    char previous_[MAX_PATH] = {};
};

TEST_F(TraceFileTest, WithLoggingOffNoFileIsMade)
{
    // The enabled flag is not touched here: the test relies on it being 0 at the start, which
    // TearDown restores after each trace test.
    openTraced();
    tcPollSys();
    tcCloseConnection();
    EXPECT_FALSE(traceExists());
}

TEST_F(TraceFileTest, TheFileLivesFromTheOpenToTheClose)
{
    // Logging has to be on before the open, since the file is expected as soon as openTraced
    // returns.
    gTcTraceSettings.enabled = 1;
    openTraced();
    EXPECT_TRUE(traceExists());
    tcPollSys();
    tcTraceText("C:\\work\\prog.c");
    // A reopen (the same options: the link stays) writes on.
    openTraced();
    tcPollDebug();
    // The connection is still open here, so the entries must be readable in the file without
    // waiting for the close.
    std::string text = trace();
    // A sent frame gives a heading ending in "send", its decoded line, then its bytes in the form
    // of traceHexLines, with the space before the line end.
    EXPECT_NE(text.find(" send \r\nSYS/NOOP\r\n7e 02 00 00 01 00 00 0f 03 36 15 \r\n"), std::string::npos);
    EXPECT_NE(text.find(" receive\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nC:\\work\\prog.c\r\n"), std::string::npos);
    EXPECT_NE(text.find("DBG/NOOP\r\n"), std::string::npos);
    EXPECT_EQ(text.rfind("\r\n(", 0), 0u);

    // Closed, then opened again: a new file.
    tcCloseConnection();
    openTraced();
    tcPollDebug();
    text = trace();
    // SYS/NOOP was written before the close. Its absence shows that the second open replaced the
    // old file and did not append to it.
    EXPECT_EQ(text.find("SYS/NOOP"), std::string::npos);
    EXPECT_NE(text.find("DBG/NOOP"), std::string::npos);
}

TEST_F(TraceFileTest, AFolderWithoutRoomForTheFileLeavesTracingSilent)
{
    gTcTraceSettings.enabled = 1;
    // A folder named like the file stands where it would be made.
    ASSERT_TRUE(CreateDirectoryA(folder_.file("tcout.txt").c_str(), nullptr));
    openTraced();
    // A trace file that cannot be made must not fail the open. The calls below then run with
    // logging enabled but no file to write to.
    EXPECT_TRUE(tcIsConnected());
    tcPollSys();
    tcTraceText("nothing to write on");
    tcCloseConnection();
    RemoveDirectoryA(folder_.file("tcout.txt").c_str());
}

} // namespace
