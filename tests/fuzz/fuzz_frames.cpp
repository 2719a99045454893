// Fuzz driver of the link frame receiver: each input is a byte stream as it
// arrives from a board, fed byte by byte into the receive state machine of
// both media; every frame it reports stays within the receive buffers, and
// the GUI thread's discard is mixed in as it can come at any time.
#include "compcore/link/link_frames.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

class FramesTarget : public FuzzTarget {
public:
    const char* name() const override { return "frames"; }

    std::vector<std::string> corpus() override
    {
        std::vector<std::string> inputs;
        std::vector<uint8_t> image(kFrameImageSize);
        const std::string payloads[] = {"", "x", "\x7E\x7D\x02\x20", std::string(300, '\x7E'),
                                        std::string(kMaxSendData, 'p')};
        for (LinkMedium medium : {LinkMedium::serial, LinkMedium::tcp}) {
            uint8_t type = 1;
            for (const std::string& payload : payloads) {
                const size_t size = buildFrameImage(medium, type++, 0x05,
                                                    reinterpret_cast<const uint8_t*>(payload.data()),
                                                    payload.size(), image.data());
                const size_t skip = medium == LinkMedium::tcp ? 1 : 0;   // TCP sends no flag
                // Two frames back to back, as a board answers.
                const std::string frame(reinterpret_cast<const char*>(image.data()) + skip, size - skip);
                inputs.push_back(frame + frame);
            }
        }
        return inputs;
    }

    std::vector<std::string> tokens() override
    {
        return {"\x7E", "\x7D", "\x7D\x5E", "\x7D\x5D", "\x02", "\x00", "\xFF", "\x80", "\x40", "\x7E\x02",
                std::string(2, '\0'), std::string(4, '\xFF'), "\x10\x00", "\xFF\x7F"};
    }

    const char* lineEnd() const override { return ""; }
    bool usesFiles() const override { return false; }

    void run(const std::string& input) override
    {
        const std::size_t choice = std::hash<std::string>()(input);
        for (LinkMedium medium : {LinkMedium::serial, LinkMedium::tcp}) {
            receiver_ = std::make_unique<FrameReceiver>(medium);
            std::size_t at = 0;
            for (char c : input) {
                ++at;
                if (choice % 5 == 0 && at % (1 + choice % 97) == 0)
                    receiver_->discardIfAssembling(static_cast<uint8_t>(input[0]), static_cast<uint8_t>(at));
                const FrameResult result = receiver_->feed(static_cast<uint8_t>(c));
                if (result == FrameResult::none)
                    continue;
                // A bad frame's length is only its header's word: nothing reads
                // its data.
                if (result == FrameResult::good && receiver_->length() > kMaxReceiveData)
                    wrong_ = "a good frame longer than the receive buffer was reported";
                if (receiver_->dumpCount() > kFrameImageSize)
                    wrong_ = "the serial dump ran past its buffer";
                receiver_->finishFrame();
            }
            if (receiver_->state() < kRxHunt || receiver_->state() > kRxDiscard)
                wrong_ = "the receiver is in no state";
        }
    }

    std::string cleanUp() override
    {
        receiver_.reset();
        std::string wrong;
        wrong.swap(wrong_);
        return wrong;
    }

private:
    std::unique_ptr<FrameReceiver> receiver_;
    std::string wrong_;
};

}  // namespace

int main(int argc, char** argv)
{
    FramesTarget target;
    return runFuzzDriver(argc, argv, target);
}
