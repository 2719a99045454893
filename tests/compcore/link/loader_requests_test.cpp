// The loader's requests against the board as a target: chunked reads and
// writes in every address mode, the pipelined write of a file range on all
// its paths, and the baud-rate, BIOS start and flash requests.
#include "compcore/link/loader_requests.h"
#include "tests/compcore/link/link_fixture.h"
#include "tests/compcore/link/request_slots.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// Each test can check a request from two sides: framesSinceStart shows what went over the link,
// and peek shows what the board's memory holds. A request that is well formed but lands at the
// wrong address fails the second check.
class LoaderRequestsTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ASSERT_EQ(open(), 0);
    }
    // The frame count is taken last, after the login, so framesAtStart is the index of the first
    // frame the test itself causes.
    int open(std::int32_t timeoutMs = kPatientMs)
    {
        const int code = openBoard(timeoutMs);
        registerRequestSlots();
        framesAtStart = board.stats().frames;
        return code;
    }
    // Asks over the board's text commands, so the check does not lean on the read requests under
    // test. The address goes out in hex, the count in decimal.
    Bytes peek(std::uint32_t physical, std::size_t count)
    {
        char line[64];
        std::snprintf(line, sizeof line, "target peek %x %u", physical, static_cast<unsigned>(count));
        return bytesOfHex(okValue(board.command(line)));
    }
    // The frames the board received since the requests of this test began.
    std::vector<SimBoard::Frame> framesSinceStart()
    {
        std::vector<SimBoard::Frame> frames;
        // The count is read once, so a frame that arrives during the loop is left out. After a
        // request that does not wait for its answer, call waitFrames first.
        const int count = board.stats().frames;
        for (int i = framesAtStart; i < count; ++i) {
            frames.push_back(board.frame(i));
        }
        return frames;
    }
    // The memory header a READ or WRITE frame carries.
    static std::string header(const SimBoard::Frame& frame) { return hexOf(frame.data.data(), 7); }

    int framesAtStart = 0;
};

// Expected headers come from putPhysicalHeader itself, so comparing with them checks addresses and
// counts but not the byte layout. The hex literals in the tests pin the layout.
std::string physicalHeader(std::uint16_t count, std::uint32_t physical)
{
    std::uint8_t header[kMemoryHeaderSize];
    putPhysicalHeader(header, count, physical);
    return hexOf(header, sizeof header);
}

// The first byte follows from the offset: 03 below 0xE000 and 01 from 0xE000 up.
std::string logicalHeader(std::uint16_t count, std::uint8_t page, std::uint16_t offset)
{
    std::uint8_t header[kMemoryHeaderSize];
    putLogicalHeader(header, count, page, offset);
    return hexOf(header, sizeof header);
}

bool rejectAll(std::uint32_t, std::uint16_t)
{
    return false;
}
} // namespace

TEST_F(LoaderRequestsTest, PhysicalReadGoesInChunksOf128AndStopsAtASilentChunk)
{
    // Mode byte 00, then the count 0x0080 and the address 0x00012345, both low byte first.
    EXPECT_EQ(physicalHeader(128, 0x12345), "00800045230100");
    Bytes buffer(300, 0);
    ASSERT_EQ(linkReadPhysical(0x12345, 300, buffer.data()), 0);
    const auto frames = framesSinceStart();
    // 300 bytes split into 128 + 128 + 44, and each address is the one before plus 0x80.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(header(frames[0]), physicalHeader(128, 0x12345));
    EXPECT_EQ(header(frames[1]), physicalHeader(128, 0x123C5));
    EXPECT_EQ(header(frames[2]), physicalHeader(44, 0x12445));
    EXPECT_EQ(buffer, peek(0x12345, 300));

    // The second chunk goes unanswered: the first is in place, the rest not.
    linkSetTimeout(kShortMs);
    // The last number but the word picks the request, counted from this command on. The three
    // reads above do not count, so the chunk at 0x40080 stays unanswered.
    board.command("target fault 0 2 2 silent");
    Bytes partial(300, 0xEE);
    EXPECT_EQ(linkReadPhysical(0x40000, 300, partial.data()), 4105);
    EXPECT_EQ(Bytes(partial.begin(), partial.begin() + 128), peek(0x40000, 128));
    EXPECT_EQ(Bytes(partial.begin() + 128, partial.end()), Bytes(172, 0xEE));
}

TEST_F(LoaderRequestsTest, LogicalReadFollowsTheWindowAcrossPagesAndFromTheRoot)
{
    struct Chunk {
        std::uint8_t page;
        std::uint16_t offset;
        std::uint32_t physical;   // where the board reads it
    };
    // From offset 0xE000 up, the physical address is page * 0x1000 + offset; below it the page
    // plays no part. Case one: 0xEFC0 + 0x80 = 0xF040 leaves the 4 KB window, so the page rises by
    // 1 and the offset falls back to 0xE040. Case two starts in the root at 0x0DFF0, and its
    // second chunk, now at 0xE070, is mapped through page 5 to 0x13070. Case three passes 0xFFFF:
    // 0xFF90 + 0x80 = 0x10010 becomes page + 2 and offset 0xE010.
    struct Case {
        std::uint8_t page;
        std::uint16_t offset;
        Chunk first, second;
    } cases[] = {
        {0x10, 0xEFC0, {0x10, 0xEFC0, 0x1EFC0}, {0x11, 0xE040, 0x1F040}},
        {0x05, 0xDFF0, {0x05, 0xDFF0, 0x0DFF0}, {0x05, 0xE070, 0x13070}},
        {0x20, 0xFF90, {0x20, 0xFF90, 0x2FF90}, {0x22, 0xE010, 0x30010}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Moved up for each case; otherwise the two frames of the case before would be counted
        // again.
        framesAtStart = board.stats().frames;
        Bytes buffer(256, 0);
        ASSERT_EQ(linkReadLogical(c.page, c.offset, 256, buffer.data()), 0);
        const auto frames = framesSinceStart();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(header(frames[0]), logicalHeader(128, c.first.page, c.first.offset));
        EXPECT_EQ(header(frames[1]), logicalHeader(128, c.second.page, c.second.offset));
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 128), peek(c.first.physical, 128));
        EXPECT_EQ(Bytes(buffer.begin() + 128, buffer.end()), peek(c.second.physical, 128));
    }
    EXPECT_EQ(logicalHeader(128, 0x05, 0xDFF0).substr(0, 2), "03");
    EXPECT_EQ(logicalHeader(128, 0x05, 0xE070).substr(0, 2), "01");
}

TEST_F(LoaderRequestsTest, ReadAnsweredShortFailsAndCopiesNothing)
{
    // Six header bytes and 10 of the 128 asked for.
    board.setRule(kLinkSys, kSysRead, "ack", "0080004523010011223344556677889900");
    // The scripted answer opens with the very header this request sends, so its length alone makes
    // it fail. The 0xEE filler shows that not even the bytes that did arrive were copied.
    Bytes buffer(128, 0xEE);
    EXPECT_EQ(linkReadPhysical(0x12345, 128, buffer.data()), 4123);
    EXPECT_EQ(buffer, Bytes(128, 0xEE));
}

TEST_F(LoaderRequestsTest, WritesChangeTheBoardsMemoryInTheirMode)
{
    const Bytes bytes = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(linkWriteLogical(0x03, 0xE000, 4, bytes.data()), 0);
    // Starts one byte below 0xE000 and still goes out as one frame in mode 03. The board stores
    // the four bytes in a row from 0x0DFFF, without mapping the last three through page 3.
    ASSERT_EQ(linkWriteLogical(0x03, 0xDFFF, 4, bytes.data()), 0);
    ASSERT_EQ(linkWritePhysical(0x54321, 4, bytes.data()), 0);
    const auto frames = framesSinceStart();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(hexOf(frames[0].data.data(), frames[0].data.size()), "010400" "00e00303" "deadbeef");
    EXPECT_EQ(header(frames[1]), "030400ffdf0303");
    EXPECT_EQ(peek(0x11000, 4), bytes);
    EXPECT_EQ(peek(0x0DFFF, 4), bytes);
    EXPECT_EQ(peek(0x54321, 4), bytes);

    // The 7 header bytes count towards the 0x4000 limit of a message, so 16377 data bytes are the
    // most one write can carry. One more gives 4100, and exactly that many must still pass.
    Bytes tooMany(0x4000 - 7 + 1, 0);
    EXPECT_EQ(linkWritePhysical(0x20000, static_cast<std::uint16_t>(tooMany.size()), tooMany.data()), 4100);
    Bytes most(0x4000 - 7, 0x42);
    EXPECT_EQ(linkWritePhysical(0x20000, static_cast<std::uint16_t>(most.size()), most.data()), 0);
    EXPECT_EQ(peek(0x20000, most.size()), most);
}

TEST_F(LoaderRequestsTest, DebugTagLivesBelowTheTopOfMemory)
{
    ASSERT_EQ(linkSetDebugTag(0x1234, 0x1002), 0);
    // The offset counts down from 0xFFFFF: 0xFFFFF - 0x1002 = 0xFEFFD. The tag is stored low byte
    // first.
    EXPECT_EQ(peek(0xFEFFD, 2), (Bytes{0x34, 0x12}));
    std::uint8_t tag[2] = {0, 0};
    ASSERT_EQ(linkGetDebugTag(0x1002, tag), 0);
    EXPECT_EQ(tag[0], 0x34);
    EXPECT_EQ(tag[1], 0x12);
}

TEST_F(LoaderRequestsTest, BaudBiosStartEraseAndFlashParameters)
{
    board.command("target bauds 57600,115200");
    EXPECT_EQ(linkSetBaudRate(115200), 0);
    EXPECT_EQ(okValue(board.command("target baud")), "115200");
    // The rate is not in the list given to the board, so the board refuses it with 4122 and stays
    // at the rate set before.
    EXPECT_EQ(linkSetBaudRate(460800), 4122);
    EXPECT_EQ(okValue(board.command("target baud")), "115200");

    // The board does not answer STARTBIOS, and the link does not wait.
    const DWORD start = GetTickCount();
    EXPECT_EQ(linkStartBios(2), 0);
    EXPECT_LT(GetTickCount() - start, static_cast<DWORD>(kPatientMs));
    // Two baud requests and STARTBIOS make three frames. The wait is needed because linkStartBios
    // returns without an answer, so its frame may still be on the way.
    ASSERT_TRUE(board.waitFrames(framesAtStart + 3));
    EXPECT_EQ(okValue(board.command("target bios")), "2");

    EXPECT_EQ(linkEraseFlash(0x12345678), 0);
    EXPECT_EQ(okValue(board.command("target erase")), std::to_string(0x12345678));
    EXPECT_EQ(linkSendFlashParameters(0x80, 4, 32, 1), 0);
    // Four 16-bit values, low byte first, in a different order from the arguments: 4, 32, 0x80, 1.
    // The first argument travels third.
    EXPECT_EQ(okValue(board.command("target flash")), "0400200080000100");
}

class PacketWriteTest : public LoaderRequestsTest {
protected:
    void SetUp() override
    {
        LoaderRequestsTest::SetUp();
        for (int i = 0; i < 1000; ++i) {
            // Bytes 128 apart differ by 0x80, since 128 * 11 is 5 * 256 + 128. A packet sent with
            // its neighbour's data therefore shows up in the memory check.
            contents += static_cast<char>(i * 11 + 5);
        }
        folder.addFile("image.bin", contents);
        path = folder.file("image.bin");
        gProgress.clear();
    }
    // Uses the member path, so a test can point the same write at another file. A null filter lets
    // all 8 packets through.
    int write(PacketFilter filter = nullptr)
    {
        return linkWriteFilePackets(path.c_str(), 0, kBase, 1000, filter, 0, 0,
                                    [](const std::string& text) { gProgress.push_back(text); });
    }
    // Compares what registration sets and leaves out arrived, which changes when a message comes
    // in.
    static bool sameSlot(const RequestSlot& a, const RequestSlot& b)
    {
        return a.handler == b.handler && a.userData == b.userData && a.wait == b.wait && a.reply == b.reply &&
               a.registered == b.registered;
    }

    static constexpr std::uint32_t kBase = 0x60000;
    // Static so that the progress callback, which captures nothing, can reach it. It outlives a
    // single test, which is why SetUp clears it.
    static std::vector<std::string> gProgress;
    TempFolder folder;
    std::string contents;
    std::string path;
};
std::vector<std::string> PacketWriteTest::gProgress;

TEST_F(PacketWriteTest, SendsEveryPacketThenCountsTheAnswers)
{
    // The pipelined write changes the SYS WRITE slot while it runs, so each way out has to put the
    // earlier registration back.
    const RequestSlot before = linkGetSlot(kLinkSys, kSysWrite);
    ASSERT_EQ(write(), 0);
    const auto frames = framesSinceStart();
    ASSERT_EQ(frames.size(), 8u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // 1000 = 7 * 128 + 104, so the eighth packet is the short one.
        const std::uint16_t length = i < 7 ? 128 : 104;
        EXPECT_EQ(header(frames[i]), physicalHeader(length, kBase + static_cast<std::uint32_t>(i) * 128));
        EXPECT_EQ(frames[i].data.size(), 7u + length);
    }
    EXPECT_EQ(peek(kBase, 1000), Bytes(contents.begin(), contents.end()));
    ASSERT_FALSE(gProgress.empty());
    EXPECT_EQ(gProgress.back(), "8 of 8 packets acknowledged");
    EXPECT_TRUE(sameSlot(linkGetSlot(kLinkSys, kSysWrite), before));
}

TEST_F(PacketWriteTest, FilterThatRejectsAllSendsNothing)
{
    // Having nothing to send counts as success, and no progress text is reported either.
    EXPECT_EQ(write(rejectAll), 0);
    EXPECT_TRUE(framesSinceStart().empty());
    EXPECT_TRUE(gProgress.empty());
}

TEST_F(PacketWriteTest, EveryFailingPathGivesItsCodeAndTheSlotBack)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int expected;
    } cases[] = {
        {"one answer withheld",
         [this] {
             board.command("target fault 0 3 5 silent");
             // The collection ends when no answer came for this time-out.
             linkSetTimeout(kShortMs);
         },
         4105},
        {"one packet refused", [this] { board.command("target fault 0 3 3 nak"); }, 4122},
        {"aborted",
         [this] {
             // With the eighth answer withheld the collection is still waiting when the posted
             // message is dispatched. If all answers came, the write could finish before the abort
             // took effect.
             board.command("target fault 0 3 8 silent");
             gOwnerAction = [] { linkAbort(); };
             PostMessageA(owner, WM_TEST_ACTION, 0, 0);
         },
         4124},
        {"quit",
         [this] {
             board.command("target fault 0 3 8 silent");
             PostQuitMessage(3);
         },
         4125},
        {"missing file", [this] { path = folder.file("missing.bin"); }, 4003},
        {"file shorter than the range",
         [this] {
             // One byte short of the range. The first seven packets could be read in full, yet the
             // write must fail before sending any of them.
             folder.addFile("short.bin", contents.substr(0, 999));
             path = folder.file("short.bin");
         },
         4003},
    };
    const RequestSlot before = linkGetSlot(kLinkSys, kSysWrite);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const int framesBefore = board.stats().frames;
        EXPECT_EQ(write(), c.expected);
        if (c.expected == 4003) {
            EXPECT_EQ(board.stats().frames, framesBefore) << "nothing sent";
        }
        // Undoes what arrange changed; a short time-out left in place would also govern the poll
        // below and the later cases.
        gOwnerAction = nullptr;
        linkSetTimeout(kPatientMs);
        EXPECT_TRUE(sameSlot(linkGetSlot(kLinkSys, kSysWrite), before));
        if (c.expected == 4125) {
            // Taking the quit off the queue also matters for what follows: left there, it would
            // end the next wait with 4125.
            MSG quit;
            EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit stays posted";
            EXPECT_EQ(quit.wParam, 3u);
        }
        // Late answers of this write land before the next request, which
        // succeeds: a refusal is not charged to it.
        Sleep(50);
        EXPECT_EQ(linkPollSys(), 0);
        LinkEvent event;
        linkGetLinkEvent(event);
        EXPECT_FALSE(event.pending) << "a refusal the write reported is not left for a poll";
        path = folder.file("image.bin");
    }
}

TEST_F(PacketWriteTest, FilterChoosesPacketsAndEveryPacketReadsTheFile)
{
    // Every other packet, by its offset; the argument reaches the filter.
    const PacketFilter evenPackets = [](std::uint32_t offset, std::uint16_t argument) {
        // Of the offsets 0x100, 0x180, 0x200 and 0x280, bit 0x80 is clear in the first and third.
        // Without the argument 0x55 nothing would be sent.
        return argument == 0x55 && (offset & 0x80) == 0;
    };
    ASSERT_EQ(linkWriteFilePackets(path.c_str(), 0x100, kBase, 512, evenPackets, 0x55, 100, nullptr), 0);
    const auto frames = framesSinceStart();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(header(frames[0]), physicalHeader(128, kBase + 0x100));
    EXPECT_EQ(header(frames[1]), physicalHeader(128, kBase + 0x200));
    // The skipped packet's bytes are read past, not sent in the next one.
    EXPECT_EQ(peek(kBase + 0x100, 128), Bytes(contents.begin() + 100, contents.begin() + 228));
    // The file is read from position 100: the first packet takes 100 to 227, the skipped one 228
    // to 355, and the next starts at 356.
    EXPECT_EQ(peek(kBase + 0x200, 128), Bytes(contents.begin() + 356, contents.begin() + 484));
}

TEST_F(PacketWriteTest, ABoardThatDropsTheLinkEndsTheCollectionWithTheClosedLink)
{
    // 16 packets; the board answers none of the first 10 and closes the
    // link at the 11th. Waiting a time-out per outstanding packet would
    // take 16 x 2 s and end as "no answer".
    std::string image;
    for (int i = 0; i < 16 * 128; ++i) {
        image += static_cast<char>(i * 7 + 3);
    }
    folder.addFile("long.bin", image);
    board.setRule(kLinkSys, kSysWrite, "close", "-", 0, 10);
    linkSetTimeout(2000);
    const std::string longPath = folder.file("long.bin");
    // 3007 is the code of a dropped link. A collection that merely ran out of time would give
    // 4105.
    EXPECT_EQ(linkWriteFilePackets(longPath.c_str(), 0, kBase, 16 * 128, nullptr, 0, 0, nullptr), 3007);
}

TEST_F(PacketWriteTest, ACancelledRequestLeavesTheNextWriteUncancelled)
{
    board.setRule(kLinkSys, kSysNoop, "silent");
    gOwnerAction = [] { linkAbort(); };
    PostMessageA(owner, WM_TEST_ACTION, 0, 0);
    ASSERT_EQ(linkPollSys(), 4124);
    gOwnerAction = nullptr;
    // The abort request of the cancelled poll is still recorded here. The write has to clear it on
    // starting, or it would end with 4124 as well.
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(peek(kBase, 1000), Bytes(contents.begin(), contents.end()));
}

TEST_F(PacketWriteTest, TheLateAnswerOfAnEarlierWriteIsNotCountedForAPacket)
{
    // The first WRITE's answer comes after its wait has ended, while the
    // pipelined write collects; that write's last packet is refused.
    board.setRule(kLinkSys, kSysWrite, "ack", "-", 600);
    linkSetTimeout(kShortMs);
    const Bytes early(4, 0x11);
    ASSERT_EQ(linkWritePhysical(kBase, 4, early.data()), 4105);
    // Lifts the delay for later writes only; the answer to the first one is still on its way.
    board.setRule(kLinkSys, kSysWrite, "none");
    board.command("target fault 0 3 8 nak");
    linkSetTimeout(kPatientMs);
    // Seven packets are accepted and one is refused. Were the late answer counted too, 7 + 1 would
    // make 8 and the write would report success, leaving the refusal to hit the next request.
    EXPECT_EQ(write(), 4122);
    // Nothing is owed any more: the next request's answer is its own.
    EXPECT_EQ(linkPollSys(), 0);
    EXPECT_EQ(linkWritePhysical(kBase, 4, early.data()), 0);
}
