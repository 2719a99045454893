// Board identification: the INFOPROBE read against the board, whose block
// and CRC are made by its own code, and the block check byte by byte.
#include "compcore/link/board_info.h"
#include "compcore/link/loader_requests.h"
#include "tests/compcore/link/link_fixture.h"
#include "tests/compcore/link/request_slots.h"

#include <cstring>
#include <string>

namespace {
class BoardInfoTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // A fatal failure here keeps the test body from running without an open board.
        ASSERT_EQ(openBoard(), 0);
        registerRequestSlots();
    }
    // Asks the board directly for its reply, as a reference to compare with what linkReadBoardInfo
    // makes of it.
    std::vector<std::uint8_t> boardReply() { return bytesOfHex(okValue(board.command("target infoprobe"))); }
    // Reads the board's block; false when the read failed.
    bool readBlock(IdBlock& block)
    {
        std::int16_t product = 0;
        std::uint8_t ram = 0, clock = 0;
        std::uint16_t header = 0, cpu = 0;
        // The header values are read into locals and dropped, for tests that need only the block.
        return linkReadBoardInfo(block, product, ram, header, cpu, clock) == 0;
    }
};

// Low byte first: 0x34 0x12 gives 0x1234. There is no range check, so the caller must know that at
// + 1 is inside the reply.
std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
} // namespace

TEST(BoardIdCrc, CheckValueOfTheStandardInput)
{
    const char* input = "123456789";
    // 0x31C3 is the published check value of CRC-16/XMODEM for these nine digits.
    EXPECT_EQ(crc16Xmodem(reinterpret_cast<const std::uint8_t*>(input), 9), 0x31C3);
    // Continuing from a seed is the same as one run.
    const std::uint16_t first = crc16Xmodem(reinterpret_cast<const std::uint8_t*>(input), 4);
    EXPECT_EQ(crc16Xmodem(reinterpret_cast<const std::uint8_t*>(input) + 4, 5, first), 0x31C3);
}

TEST_F(BoardInfoTest, ReadGivesTheBlockAndTheHeaderValues)
{
    const std::vector<std::uint8_t> reply = boardReply();
    // Asserted first, because the comparisons below index into the reply without checking its
    // length.
    ASSERT_EQ(reply.size(), 140u);
    IdBlock block;
    std::int16_t product = 0;
    std::uint8_t ram = 0, clock = 0;
    std::uint16_t header = 0, cpu = 0;
    ASSERT_EQ(linkReadBoardInfo(block, product, ram, header, cpu, clock), 0);
    // The block follows eight bytes of header values.
    EXPECT_EQ(std::memcmp(&block, reply.data() + 8, sizeof block), 0);
    EXPECT_EQ(header, le16(reply, 0));
    EXPECT_EQ(ram, reply[2]);
    EXPECT_EQ(clock, reply[3]);
    EXPECT_EQ(cpu, le16(reply, 4));
    // The product number is signed; the cast keeps a negative one from being widened to a
    // different value than the unsigned le16 gives.
    EXPECT_EQ(static_cast<std::uint16_t>(product), le16(reply, 8 + 2));
    EXPECT_EQ(block.productID, product);
    EXPECT_TRUE(linkCheckIdBlock(block));
    EXPECT_EQ(std::string(block.productName), "Simulated PX-2 board");
}

TEST_F(BoardInfoTest, CheckRejectsABadCrcOrMarker)
{
    for (const char* kind : {"badcrc", "badmarker"}) {
        SCOPED_TRACE(kind);
        board.command(std::string("target idblock ") + kind);
        IdBlock block;
        // Reading does not judge the block: a damaged one is still delivered, and only
        // linkCheckIdBlock refuses it.
        ASSERT_TRUE(readBlock(block));
        EXPECT_FALSE(linkCheckIdBlock(block));
    }
    // A CRC-16/XMODEM over zero bytes is 0, which equals the zeroed CRC field, so the CRC alone
    // could not refuse this block.
    IdBlock zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_FALSE(linkCheckIdBlock(zero));
}

TEST_F(BoardInfoTest, EveryByteOutsideTheReservedOneAndTheCrcCounts)
{
    IdBlock block;
    ASSERT_TRUE(readBlock(block));
    ASSERT_TRUE(linkCheckIdBlock(block));
    for (std::size_t offset = 0; offset < sizeof block; ++offset) {
        if (offset == offsetof(IdBlock, idBlockCRC) || offset == offsetof(IdBlock, idBlockCRC) + 1) {
            continue;
        }
        // A new copy for each offset, so that exactly one bit differs from the good block.
        IdBlock changed = block;
        reinterpret_cast<std::uint8_t*>(&changed)[offset] ^= 0x01;
        // The check may still pass only when the changed byte is the reserved one.
        EXPECT_EQ(linkCheckIdBlock(changed), offset == offsetof(IdBlock, reserved)) << "offset " << offset;
    }
}

TEST_F(BoardInfoTest, ShortAnswerFailsAndLeavesTheOutputs)
{
    // 200 hex digits make 100 bytes, fewer than the 140 of a full reply.
    board.setRule(kLinkSys, kSysInfoProbe, "ack", std::string(200, '5'));
    IdBlock block;
    // Every output is filled with a known pattern first, so that even a partial write before the
    // failure would show.
    std::memset(&block, 0xEE, sizeof block);
    std::int16_t product = -2;
    std::uint8_t ram = 0xEE, clock = 0xEE;
    std::uint16_t header = 0xEEEE, cpu = 0xEEEE;
    EXPECT_EQ(linkReadBoardInfo(block, product, ram, header, cpu, clock), 4123);
    IdBlock untouched;
    std::memset(&untouched, 0xEE, sizeof untouched);
    EXPECT_EQ(std::memcmp(&block, &untouched, sizeof block), 0);
    EXPECT_EQ(product, -2);
    EXPECT_EQ(ram, 0xEE);
    EXPECT_EQ(clock, 0xEE);
    EXPECT_EQ(header, 0xEEEE);
    EXPECT_EQ(cpu, 0xEEEE);
}
