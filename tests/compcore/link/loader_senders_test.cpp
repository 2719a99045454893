// The loader senders: the pilot header and image and the cold-loader check
// as pure functions, and both files sent to the board's network loader.
#include "compcore/link/loader_senders.h"
#include "tests/compcore/link/link_fixture.h"
#include "tests/support/temp_folder.h"

#include <cstring>

namespace {
// Keeps embedded zero bytes, provided the string was built with an explicit length, as the cases
// below do.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string hexOf(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}
} // namespace

TEST(PilotImage, StartsAtTheFirstCcAndIsHeadedByAddressLengthAndSum)
{
    struct Case {
        std::string file;
        bool built;
        const char* header;
        const char* image;
    };
    // The header is the address and the length, low byte first, then the sum of those six bytes
    // modulo 256. For the first case that is 0x40 + 0x04 = 0x44. For 0xFFFF bytes it is 0x40 +
    // 0xFF + 0xFF = 0x23E, kept as 3e. One byte more no longer fits the 16-bit length, so no image
    // is built.
    const Case cases[] = {
        {std::string("\x11\x22\xCC\x01\x02\x03", 6), true, "00400000040044", "cc010203"},
        {std::string("\xCC\x01\xCC", 3), true, "004000000300", "cc01cc"},
        {std::string("\x11\x22\xCC", 3), true, "00400000010041", "cc"},
        {std::string("\x11\x22\x33", 3), false, "", ""},
        {std::string(), false, "", ""},
        {std::string(1, '\xCC') + std::string(0xFFFE, '\x00'), true, "00400000ffff3e", ""},
        {std::string(1, '\xCC') + std::string(0xFFFF, '\x00'), false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        PilotImage pilot;
        ASSERT_EQ(buildPilotImage(bytesOf(c.file), 0x4000, pilot), c.built);
        if (!c.built) {
            continue;
        }
        const std::array<std::uint8_t, 7> header = pilot.header.bytes();
        // Compares only as many digits as the case gives, so a case may leave out the sum.
        EXPECT_EQ(hexOf(std::vector<std::uint8_t>(header.begin(), header.end())).substr(0, std::strlen(c.header)),
                  c.header);
        // An empty text means the image is too long to spell out; the size check below still
        // covers it.
        if (*c.image) {
            EXPECT_EQ(hexOf(pilot.image), c.image);
        }
        EXPECT_EQ(pilot.image.size(), pilot.header.length);
    }
    // The sum covers the address bytes too.
    PilotImage high;
    ASSERT_TRUE(buildPilotImage({0xCC}, 0x80FF7E01, high));
    // The bytes add up to 0x1FF, of which 0xFF is kept. The last 0x01 is the length.
    EXPECT_EQ(high.header.sum, static_cast<std::uint8_t>(0x01 + 0x7E + 0xFF + 0x80 + 0x01));
}

TEST(ColdLoaderFile, IsUsableOnlyWithItsEndMarkerOnATripletBoundary)
{
    std::vector<std::uint8_t> triplets;
    // What follows the marker 80 24 80 is ignored, and the marker itself is not part of the
    // result.
    EXPECT_TRUE(coldLoaderTriplets(bytesOf(std::string("\x01\x02\x03\x80\x24\x80\xFF", 7)), triplets));
    EXPECT_EQ(hexOf(triplets), "010203");
    EXPECT_TRUE(coldLoaderTriplets(bytesOf(std::string("\x80\x24\x80", 3)), triplets));
    // The vector still held 010203 from the call before, so this also shows that the output is
    // cleared.
    EXPECT_TRUE(triplets.empty());
    // The marker out of step with the triplets is data, not the end.
    EXPECT_FALSE(coldLoaderTriplets(bytesOf(std::string("\x01\x80\x24\x80\x00\x00", 6)), triplets));
    EXPECT_FALSE(coldLoaderTriplets({}, triplets));
    // Within 16 384 triplets, and not after.
    std::vector<std::uint8_t> file(3 * 16383, 0x01);
    file.insert(file.end(), {0x80, 0x24, 0x80});
    EXPECT_TRUE(coldLoaderTriplets(file, triplets));
    EXPECT_EQ(triplets.size(), 3u * 16383);
    file.insert(file.begin(), {0x01, 0x01, 0x01});
    EXPECT_FALSE(coldLoaderTriplets(file, triplets));
}

class LoaderTcpTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the link would be opened on a half-prepared fixture.
        if (HasFatalFailure()) {
            return;
        }
        TCOptionsType options = boardOptions(kPatientMs, 3);
        options.pilotBiosPhysicalAddress = 0x4000;
        ASSERT_EQ(linkOpen(owner, options, 1, secretDigestProvider), 0);
        // The cold loader's slot has false where the two pilot slots have true: its message is not
        // waited for, while the pilot's answers are.
        linkRegisterSlot(kLinkDbg, kDbgColdLoader, nullptr, 0, false, true);
        linkRegisterSlot(kLinkDbg, kDbgPilotHeader, nullptr, 0, true, true);
        linkRegisterSlot(kLinkDbg, kDbgPilotBody, nullptr, 0, true, true);
        firstFrame = board.stats().frames;
    }
    std::int32_t retries() const
    {
        // Starts at -1 so that a call that sets nothing cannot pass for the configured 3.
        std::int32_t count = -1;
        linkGetRetries(count);
        return count;
    }

    TempFolder folder;
    int firstFrame = 0;
};

TEST_F(LoaderTcpTest, ColdLoaderGoesOutInOneMessageThatIsNotWaitedFor)
{
    folder.addFile("coldload.bin", std::string("\x01\x02\x03\x80\x24\x80", 6));
    EXPECT_EQ(linkSendColdLoader(folder.file("coldload.bin"), 2400), 0);
    EXPECT_EQ(retries(), 3);
    // The send returns without an answer, so the frame may not have reached the board yet.
    ASSERT_TRUE(board.waitFrames(firstFrame + 1));
    SimBoard::Frame frame = board.frame(firstFrame);
    EXPECT_EQ(frame.type, kLinkDbg);
    EXPECT_EQ(frame.subtype, kDbgColdLoader);
    // The file's length as 16 bits, low byte first, then the file unchanged, marker included.
    EXPECT_EQ(hexOf(frame.data), "0600010203802480");

    // 0x3FFF file bytes and the 2 length bytes make 0x4001, one over the message limit.
    folder.addFile("big.bin", std::string(0x3FFF, '\x01'));
    EXPECT_EQ(linkSendColdLoader(folder.file("big.bin"), 2400), 4100);
    EXPECT_EQ(linkSendColdLoader(folder.file("missing.bin"), 2400), 4003);
    EXPECT_EQ(retries(), 3);
    EXPECT_EQ(board.stats().frames, firstFrame + 1);
}

TEST_F(LoaderTcpTest, PilotGoesOutAsHeaderAndWholeBody)
{
    folder.addFile("pilot.bin", std::string("\x11\x22\xCC\x01\x02\x03", 6));
    EXPECT_EQ(linkSendPilotBios(folder.file("pilot.bin"), 57600), 0);
    EXPECT_EQ(retries(), 3);
    EXPECT_EQ(gLinkBusy, 0);
    ASSERT_TRUE(board.waitFrames(firstFrame + 2));
    SimBoard::Frame header = board.frame(firstFrame);
    EXPECT_EQ(header.subtype, kDbgPilotHeader);
    // 57600 is 0xE100, sent as 32 bits low byte first, then the header's length 7, its seven bytes
    // and a final zero. The body repeats the rate, followed by the image length 4 and the image
    // from the first CC on.
    EXPECT_EQ(hexOf(header.data), "00e1000007000040000004004400");
    SimBoard::Frame body = board.frame(firstFrame + 1);
    EXPECT_EQ(body.subtype, kDbgPilotBody);
    EXPECT_EQ(hexOf(body.data), "00e100000400cc010203");

    EXPECT_EQ(linkSendPilotBios(folder.file("missing.bin"), 57600), 4003);
    folder.addFile("nocc.bin", std::string("\x11\x22", 2));
    // A readable file without a CC byte has its own code, distinct from the 4003 of a missing
    // file.
    EXPECT_EQ(linkSendPilotBios(folder.file("nocc.bin"), 57600), 6007);
}

TEST_F(LoaderTcpTest, RefusedPilotHeaderFailsOnceAndRestoresTheRetryCount)
{
    folder.addFile("pilot.bin", std::string("\xCC\x01", 2));
    board.setRule(kLinkDbg, kDbgPilotHeader, "nak");
    EXPECT_EQ(linkSendPilotBios(folder.file("pilot.bin"), 57600), 4122);
    // The count must be back at 3 although the header was tried only once; a failing send may not
    // leave it changed.
    EXPECT_EQ(retries(), 3);
    ASSERT_TRUE(board.waitFrames(firstFrame + 1));
    // Tried once, and no body after a refused header.
    EXPECT_FALSE(board.waitFrames(firstFrame + 2, 300));
}

TEST_F(LoaderTcpTest, BodyOverTheFrameLimitIsRefusedBeforeItIsSent)
{
    // The image is 1 + 0x3FFA = 0x3FFB bytes, and the 6 bytes of rate and length before it bring
    // the message to 0x4001, one too many.
    folder.addFile("pilot.bin", std::string(1, '\xCC') + std::string(0x4000 - 6, '\x01'));
    EXPECT_EQ(linkSendPilotBios(folder.file("pilot.bin"), 57600), 4100);
    EXPECT_EQ(retries(), 3);
}
