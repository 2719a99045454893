// The IDE's frame code against the simulated board's independent codec:
// random frames built by one side parse in the other, on both media.
#include "compcore/link/link_frames.h"
#include "board/board_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// Passes frames between two codecs in both directions, so that a mistake made alike in one side's
// builder and parser still shows. Each test runs over TCP and then serial with randomSamples(),
// which returns the same list at every call because its seed is fixed. The samples are compared in
// order, so a lost or swapped frame fails as well as a damaged one.
struct Sample {
    int type;
    int subtype;
    Bytes data;
};

std::vector<Sample> randomSamples()
{
    std::mt19937 generator(20261214);
    std::vector<Sample> samples;
    // 0x7E and 0x7D put the flag and escape values into the length field itself; 0x4000 is the
    // most data the builder takes.
    const std::size_t sizes[] = {0, 1, 2, 7, 0x7E, 0x7D, 300, 0x3FFF, 0x4000};
    for (std::size_t size : sizes) {
        Sample sample{static_cast<int>(generator() % 2), static_cast<int>(generator() % 256), Bytes(size)};
        for (std::uint8_t& byte : sample.data) {
            // Plenty of flag and escape bytes.
            unsigned pick = generator() % 8;
            // Three picks in eight force 0x7E, 0x7D or the frame start 0x02; the rest draw a fresh
            // byte.
            byte = pick == 0 ? 0x7E : pick == 1 ? 0x7D : pick == 2 ? 0x02 : static_cast<std::uint8_t>(generator());
        }
        samples.push_back(std::move(sample));
    }
    return samples;
}

LinkMedium ideMedium(board::Form form)
{
    return form == board::Form::tcp ? LinkMedium::tcp : LinkMedium::serial;
}
} // namespace

TEST(FrameCrossCheckTest, IdeFramesParseOnTheBoard)
{
    for (board::Form form : {board::Form::tcp, board::Form::serial}) {
        board::Parser parser(form);
        std::vector<Sample> samples = randomSamples();
        std::vector<std::uint8_t> image(kFrameImageSize);
        for (const Sample& sample : samples) {
            std::size_t count = buildFrameImage(ideMedium(form), static_cast<std::uint8_t>(sample.type),
                                                static_cast<std::uint8_t>(sample.subtype), sample.data.data(),
                                                sample.data.size(), image.data());
            // A refused frame gives 0, and over TCP count - skip would then wrap to a huge length,
            // so the test must stop here.
            ASSERT_GT(count, 0u);
            const std::size_t skip = form == board::Form::tcp ? 1 : 0;   // the flag is not sent over TCP
            parser.append(image.data() + skip, count - skip);
        }
        // The parser has been given all the frames back to back by now and must split them by
        // itself.
        for (const Sample& sample : samples) {
            board::Frame frame;
            ASSERT_EQ(parser.next(frame), board::Parser::Result::frame);
            EXPECT_EQ(frame.type, sample.type);
            EXPECT_EQ(frame.subtype, sample.subtype);
            EXPECT_EQ(frame.data, sample.data);
        }
        board::Frame none;
        EXPECT_EQ(parser.next(none), board::Parser::Result::needMore);
    }
}

TEST(FrameCrossCheckTest, BoardFramesParseInTheIde)
{
    for (board::Form form : {board::Form::tcp, board::Form::serial}) {
        auto receiver = std::make_unique<FrameReceiver>(ideMedium(form));
        std::vector<Sample> samples = randomSamples();
        std::size_t next = 0;
        for (const Sample& sample : samples) {
            for (std::uint8_t byte : board::encode(form, sample.type, sample.subtype, sample.data)) {
                FrameResult result = receiver->feed(byte);
                ASSERT_NE(result, FrameResult::bad);
                if (result == FrameResult::good) {
                    ASSERT_LT(next, samples.size());
                    EXPECT_EQ(receiver->type(), samples[next].type);
                    EXPECT_EQ(receiver->subtype(), samples[next].subtype);
                    EXPECT_EQ(Bytes(receiver->data(), receiver->data() + receiver->length()), samples[next].data);
                    ++next;
                    receiver->finishFrame();
                }
            }
        }
        // The checks above run only for good frames, so a frame that never completed shows up just
        // here.
        EXPECT_EQ(next, samples.size());
    }
    // The two sums agree, also across the carry.
    const Bytes bytes = {0xFF, 0xFF, 0x01, 0x80, 0x7F};
    // 0xFE + 0xFF is 0x1FD, so the first byte already carries out of eight bits and both sides
    // must fold it back alike.
    EXPECT_EQ(board::frameSum(bytes.data(), bytes.size(), 0xFEFE), linkChecksum(bytes.data(), bytes.size(), 0xFEFE));
}
