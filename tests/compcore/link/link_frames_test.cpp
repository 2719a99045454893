// Frames: the link sum, frame images of both media, the receive state machine.
#include "compcore/link/link_frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

Bytes image(LinkMedium medium, std::uint8_t type, std::uint8_t subtype, const Bytes& data)
{
    std::vector<std::uint8_t> buffer(kFrameImageSize);
    std::size_t count = buildFrameImage(medium, type, subtype, data.data(), data.size(), buffer.data());
    buffer.resize(count);
    return buffer;
}

// The bytes that go on the wire: over TCP the leading flag is not sent.
Bytes wire(LinkMedium medium, std::uint8_t type, std::uint8_t subtype, const Bytes& data)
{
    Bytes bytes = image(medium, type, subtype, data);
    if (medium == LinkMedium::tcp) {
        bytes.erase(bytes.begin());
    }
    return bytes;
}

// A TCP frame with any length field (beyond what the builder sends).
Bytes rawTcpFrame(std::uint8_t type, std::uint8_t subtype, const Bytes& data, std::uint16_t lengthField)
{
    Bytes frame = {kFrameStart, 0, type, subtype, static_cast<std::uint8_t>(lengthField & 0xFF),
                   static_cast<std::uint8_t>(lengthField >> 8)};
    std::uint16_t sum = linkChecksum(frame.data(), 6);
    frame.push_back(sum & 0xFF);
    frame.push_back(sum >> 8);
    frame.insert(frame.end(), data.begin(), data.end());
    sum = linkChecksum(frame.data(), frame.size());
    frame.push_back(sum & 0xFF);
    frame.push_back(sum >> 8);
    return frame;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds bytes and describes every event: "good T S L" or "bad".
std::vector<std::string> feedAll(FrameReceiver& receiver, const Bytes& bytes)
{
    std::vector<std::string> events;
    for (std::uint8_t byte : bytes) {
        FrameResult result = receiver.feed(byte);
        if (result == FrameResult::good) {
            events.push_back("good " + std::to_string(receiver.type()) + " " +
                             std::to_string(receiver.subtype()) + " " +
                             std::to_string(receiver.length()));
            receiver.finishFrame();
        } else if (result == FrameResult::bad) {
            events.push_back("bad");
            receiver.finishFrame();
        }
    }
    return events;
}

const char* mediumName(LinkMedium medium)
{
    return medium == LinkMedium::serial ? "serial" : "tcp";
}
} // namespace

TEST(LinkFramesTest, ChecksumCases)
{
    struct Case {
        Bytes data;
        std::uint16_t start;
        std::uint16_t expected;
    } cases[] = {
        {{'a', 'b', 'c'}, 0, 0x274C},
        {{0xCC}, 0, 0xCCCC},
        {{0xFF}, 0, 0xFFFF},                    // end-around carry keeps 0xFF
        {{0x02, 0x00, 0x00, 0x01, 0x00, 0x00}, 0, 0x030F},
        {{0x0F, 0x03}, 0x030F, 0x1536},         // continued: the SYS NOOP frame sum
        {{0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0x03}, 0, 0x1536},
        {{}, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linkChecksum(c.data.data(), c.data.size(), c.start), c.expected);
    }
}

TEST(LinkFramesTest, BuildCases)
{
    struct Case {
        LinkMedium medium;
        std::uint8_t type, subtype;
        Bytes data;
        Bytes expectedWire;
    } cases[] = {
        {LinkMedium::tcp, 0, 1, {}, {0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0x03, 0x36, 0x15}},
        {LinkMedium::serial, 0, 1, {}, {0x7E, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0x03, 0x36, 0x15}},
        {LinkMedium::serial, 0, 2, {0x7E, 0x7D},
         {0x7E, 0x02, 0x00, 0x00, 0x02, 0x02, 0x00, 0x16, 0x06, 0x7D, 0x5E, 0x7D, 0x5D, 0x13, 0x1E}},
        {LinkMedium::tcp, 0, 2, {0x7E, 0x7D},
         {0x02, 0x00, 0x00, 0x02, 0x02, 0x00, 0x16, 0x06, 0x7E, 0x7D, 0x13, 0x1E}},
        {LinkMedium::tcp, 1, 56, {0x03}, {0x02, 0x00, 0x01, 0x38, 0x01, 0x00, 0xBA, 0x3C, 0x03, 0x1B, 0x36}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wire(c.medium, c.type, c.subtype, c.data), c.expectedWire)
            << mediumName(c.medium) << " subtype " << int(c.subtype);
    }
    // The image always starts with the flag, also over TCP.
    EXPECT_EQ(image(LinkMedium::tcp, 0, 1, {})[0], kSerialFlag);

    // More than 0x4000 data bytes: refused, nothing written.
    Bytes big(0x4001, 0x55);
    Bytes buffer(kFrameImageSize, 0xA5);
    EXPECT_EQ(buildFrameImage(LinkMedium::tcp, 0, 2, big.data(), big.size(), buffer.data()), 0u);
    EXPECT_EQ(buffer[0], 0xA5);
    EXPECT_EQ(image(LinkMedium::tcp, 0, 2, Bytes(0x4000, 0x7E)).size(), 0x4000u + 11);
    // Escaped worst case: every byte doubled, plus the flag.
    EXPECT_EQ(image(LinkMedium::serial, 0, 2, Bytes(0x4000, 0x7E)).size(), 1 + 10 + 2 * 0x4000u);
}

TEST(LinkFramesTest, ReceiveCasesOnBothMedia)
{
    for (LinkMedium medium : {LinkMedium::serial, LinkMedium::tcp}) {
        const Bytes empty = wire(medium, 0, 1, {});
        const Bytes withData = wire(medium, 1, 0x85, {0x7E, 0x7D, 0x02, 0x00, 0xFF});
        Bytes badHeader = wire(medium, 1, 3, {1, 2, 3});
        badHeader[medium == LinkMedium::serial ? 7 : 6] ^= 0x01;   // header sum byte
        Bytes badFrameSum = wire(medium, 1, 3, {1, 2, 3});
        badFrameSum.back() ^= 0x01;
        const std::size_t headerEnd = medium == LinkMedium::serial ? 9 : 8;
        const Bytes headerOnlyBad(badHeader.begin(), badHeader.begin() + headerEnd);

        struct Case {
            const char* name;
            Bytes bytes;
            std::vector<std::string> expected;
        } cases[] = {
            {"zero-length frame", empty, {"good 0 1 0"}},
            {"data with flag and escape bytes, ack bit kept", withData, {"good 1 133 5"}},
            {"two frames back to back", empty + withData, {"good 0 1 0", "good 1 133 5"}},
            {"bad frame sum", badFrameSum + Bytes{0x55}, {"bad"}},
            {"bad header followed by other bytes", badHeader, {"bad"}},
            {"bad header, next frame at once: dropped silently", headerOnlyBad + empty, {"good 0 1 0"}},
        };
        for (const Case& c : cases) {
            auto receiver = std::make_unique<FrameReceiver>(medium);
            EXPECT_EQ(feedAll(*receiver, c.bytes), c.expected) << mediumName(medium) << ": " << c.name;
        }
    }
}

TEST(LinkFramesTest, ReceiveLengthLimit)
{
    Bytes full(0x8000);
    for (std::size_t i = 0; i < full.size(); ++i) {
        full[i] = static_cast<std::uint8_t>(i * 7);
    }
    auto receiver = std::make_unique<FrameReceiver>(LinkMedium::tcp);
    EXPECT_EQ(feedAll(*receiver, rawTcpFrame(1, 4, full, 0x8000)), std::vector<std::string>{"good 1 4 32768"});

    // 0x8001: bad as soon as the header is complete, reported at the next byte.
    Bytes header = rawTcpFrame(1, 4, {}, 0x8001);
    header.resize(8);
    receiver = std::make_unique<FrameReceiver>(LinkMedium::tcp);
    EXPECT_TRUE(feedAll(*receiver, header).empty());
    EXPECT_EQ(receiver->state(), kRxBad);
    EXPECT_EQ(feedAll(*receiver, {0x00}), std::vector<std::string>{"bad"});
}

TEST(LinkFramesTest, SerialFlagInsideAFrameRestartsSilently)
{
    const Bytes good = wire(LinkMedium::serial, 1, 9, {1, 2, 3, 4});
    const Bytes partial(good.begin(), good.begin() + 7);
    auto receiver = std::make_unique<FrameReceiver>(LinkMedium::serial);
    EXPECT_EQ(feedAll(*receiver, partial + good), std::vector<std::string>{"good 1 9 4"});
    // Noise before the flag is ignored.
    EXPECT_EQ(feedAll(*receiver, Bytes{0x11, 0x02, 0x7D} + good), std::vector<std::string>{"good 1 9 4"});
}

TEST(LinkFramesTest, TcpAnyByteStartsAFrameSoALostByteIsCaughtByTheHeaderSum)
{
    Bytes frame = wire(LinkMedium::tcp, 1, 9, {5, 6, 7, 8});
    Bytes lost(frame.begin() + 1, frame.end());
    auto receiver = std::make_unique<FrameReceiver>(LinkMedium::tcp);
    EXPECT_EQ(feedAll(*receiver, lost), std::vector<std::string>{"bad"});
}

TEST(LinkFramesTest, DiscardDropsExactlyOneByte)
{
    for (LinkMedium medium : {LinkMedium::serial, LinkMedium::tcp}) {
        const Bytes frame = wire(medium, 1, 9, {1, 2, 3, 4});
        auto receiver = std::make_unique<FrameReceiver>(medium);
        feedAll(*receiver, Bytes(frame.begin(), frame.begin() + 10));
        EXPECT_FALSE(receiver->discardIfAssembling(1, 8)) << "another subtype is left alone";
        EXPECT_FALSE(receiver->discardIfAssembling(0, 9)) << "another type is left alone";
        EXPECT_TRUE(receiver->discardIfAssembling(1, 9 | kAckBit)) << mediumName(medium);
        EXPECT_EQ(receiver->state(), kRxDiscard);
        // Not even a resynchronising byte leaves state 6 except by being dropped.
        EXPECT_TRUE(feedAll(*receiver, {medium == LinkMedium::serial ? kSerialFlag : kFrameStart}).empty());
        EXPECT_EQ(receiver->state(), kRxHunt);
        // The next frame arrives whole: only the one byte was dropped.
        EXPECT_EQ(feedAll(*receiver, frame), std::vector<std::string>{"good 1 9 4"}) << mediumName(medium);
        // Nothing to discard while hunting.
        EXPECT_FALSE(receiver->discardIfAssembling(1, 9));
    }
}

TEST(LinkFramesTest, FrameAndEscapeSplitAcrossBlocks)
{
    const Bytes frame = wire(LinkMedium::serial, 0, 2, {0x7E, 0x7D});
    // Split right after the first escape byte of the data.
    std::size_t split = 0;
    for (std::size_t i = 9; i < frame.size(); ++i) {
        if (frame[i] == kSerialEscape) {
            split = i + 1;
            break;
        }
    }
    ASSERT_NE(split, 0u);
    auto receiver = std::make_unique<FrameReceiver>(LinkMedium::serial);
    EXPECT_TRUE(feedAll(*receiver, Bytes(frame.begin(), frame.begin() + split)).empty());
    EXPECT_EQ(feedAll(*receiver, Bytes(frame.begin() + split, frame.end())),
              std::vector<std::string>{"good 0 2 2"});
}

TEST(LinkFramesTest, ReceivedDataIsUnescaped)
{
    const Bytes payload = {0x7E, 0x7D, 0x20, 0x5E, 0x00};
    auto receiver = std::make_unique<FrameReceiver>(LinkMedium::serial);
    const Bytes frame = wire(LinkMedium::serial, 1, 20, payload);
    bool seen = false;
    for (std::uint8_t byte : frame) {
        if (receiver->feed(byte) == FrameResult::good) {
            seen = true;
            EXPECT_EQ(Bytes(receiver->data(), receiver->data() + receiver->length()), payload);
            // The dump (what the trace shows) holds the flag and every byte
            // of the frame decoded: the escaped ones too, at their place.
            EXPECT_EQ(Bytes(receiver->dump(), receiver->dump() + receiver->dumpCount()),
                      image(LinkMedium::tcp, 1, 20, payload));
        }
    }
    EXPECT_TRUE(seen);
}

TEST(LinkFramesTest, DiscardLeavesAFrameTheReaderStartedAfterTheCheck)
{
    // The GUI thread looks at the frame being assembled (the answer, DBG 9);
    // before it can mark it, the reader finishes that answer and starts the
    // next frame, which sits in the same state. That next frame is not the
    // one that was looked at and must arrive whole.
    struct Case {
        const char* name;
        std::uint8_t nextSubtype;
    } cases[] = {{"unsolicited message", 30}, {"second copy of the answer", 9 | kAckBit}};
    for (const Case& c : cases) {
        const Bytes answer = wire(LinkMedium::serial, 1, 9 | kAckBit, {1, 2, 3, 4});
        const Bytes next = wire(LinkMedium::serial, 1, c.nextSubtype, {5, 6, 7, 8});
        const std::size_t middle = 1 + 8 + 2;   // flag, header, two data bytes
        auto receiver = std::make_unique<FrameReceiver>(LinkMedium::serial);
        feedAll(*receiver, Bytes(answer.begin(), answer.begin() + middle));
        ASSERT_EQ(receiver->state(), kRxData) << c.name;

        std::vector<std::string> readerSaw;
        bool readerRan = false;
        receiver->setDiscardSeam([&] {
            if (readerRan) {
                return;
            }
            readerRan = true;
            readerSaw = feedAll(*receiver, Bytes(answer.begin() + middle, answer.end()));
            feedAll(*receiver, Bytes(next.begin(), next.begin() + middle));
        });
        EXPECT_FALSE(receiver->discardIfAssembling(1, 9)) << c.name;
        receiver->setDiscardSeam(nullptr);
        EXPECT_EQ(readerSaw, std::vector<std::string>{"good 1 137 4"}) << c.name;
        FrameResult last = FrameResult::none;
        for (std::size_t i = middle; i < next.size(); ++i) {
            last = receiver->feed(next[i]);
        }
        ASSERT_EQ(last, FrameResult::good) << c.name;
        EXPECT_EQ(receiver->subtype(), c.nextSubtype) << c.name;
        EXPECT_EQ(Bytes(receiver->data(), receiver->data() + receiver->length()), (Bytes{5, 6, 7, 8})) << c.name;
    }
}
