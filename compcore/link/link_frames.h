// Link frames: the 16-bit link sum, building a frame image for either medium,
// and the receive state machine that turns a byte stream back into frames.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

enum class LinkMedium { serial, tcp };

constexpr std::uint8_t kFrameStart = 0x02;
constexpr std::uint8_t kSerialFlag = 0x7E;
constexpr std::uint8_t kSerialEscape = 0x7D;
constexpr std::uint8_t kEscapeXor = 0x20;
constexpr std::uint8_t kNakBit = 0x40;
constexpr std::uint8_t kAckBit = 0x80;
constexpr std::uint8_t kSubtypeMask = 0x3F;
constexpr std::size_t kMaxSendData = 0x4000;
constexpr std::size_t kMaxReceiveData = 0x8000;
constexpr std::size_t kFrameOverhead = 10;       // header, header sum, frame sum
constexpr std::size_t kFrameImageSize = 65584;   // holds any escaped frame and its flag

// Two 8-bit sums with end-around carry, continued from `start` (low byte A,
// high byte B); the result is A | B << 8.
std::uint16_t linkChecksum(const std::uint8_t* data, std::size_t count, std::uint16_t start = 0);

// Builds the image of one frame into `image` (kFrameImageSize bytes) and
// returns its byte count, the leading flag included. Image byte 0 is always
// the flag 0x7E: on a serial line the whole image is sent (header, data and
// frame sum escaped); over TCP the frame follows the flag unescaped and the
// flag itself is not sent. Returns 0, writing nothing, when `length` exceeds
// kMaxSendData. `data` may be null when `length` is 0.
std::size_t buildFrameImage(LinkMedium medium, std::uint8_t type, std::uint8_t subtype,
                            const std::uint8_t* data, std::size_t length, std::uint8_t* image);

// Receive states.
enum ReceiveState : int {
    kRxHunt = 0,
    kRxHeader = 1,
    kRxData = 2,
    kRxFrameSum = 3,
    kRxGood = 4,
    kRxBad = 5,
    kRxDiscard = 6,
};

enum class FrameResult { none, good, bad };

// The receive state machine of one connection, fed one byte at a time by the
// reader thread. The GUI thread may only ask it to discard a frame being
// assembled (state 6). The state, the key of the frame being assembled and
// that frame's sequence number live in one word, and every change of it is a
// compare-exchange: a 6 stored by the GUI thread is never overwritten by the
// reader, and the GUI thread can only mark the very frame it looked at.
class FrameReceiver {
public:
    explicit FrameReceiver(LinkMedium medium);
    FrameReceiver(const FrameReceiver&) = delete;
    FrameReceiver& operator=(const FrameReceiver&) = delete;

    // Runs the resynchronisation rule and the state's rule for one received
    // byte. After `good` or `bad` the frame's fields are readable until
    // `finishFrame`.
    FrameResult feed(std::uint8_t byte);
    // Clears the buffers and returns to the hunt state (after a dispatch).
    void finishFrame();

    // GUI thread: when a frame of this type and subtype (bits 0-5) is partly
    // received, make the machine drop it at the next byte. Returns true when
    // the state became 6.
    bool discardIfAssembling(std::uint8_t type, std::uint8_t subtype);
    int state() const { return stateOf(word_.load()); }
    // Test seam: runs inside discardIfAssembling between its look at the
    // frame being assembled and its change of state, where the reader thread
    // may run on.
    void setDiscardSeam(std::function<void()> seam) { discardSeam_ = std::move(seam); }

    std::uint8_t type() const { return header_[3]; }
    std::uint8_t subtype() const { return header_[4]; }
    std::uint16_t length() const { return static_cast<std::uint16_t>(dataLength_); }
    const std::uint8_t* data() const { return data_; }
    // Serial: the flag and the frame's bytes, escapes undone; TCP: empty.
    const std::uint8_t* dump() const { return dump_; }
    std::size_t dumpCount() const { return dumpCount_; }

private:
    void startFrame(std::uint8_t byte);
    // Undoes serial escapes; false when the byte was an escape and is not stored.
    bool unescape(std::uint8_t& byte);
    bool move(int from, int to);
    // Hunt to header for a new frame: a new sequence number, no key yet.
    void beginFrame();
    // Records the key once the subtype is known (unless the frame is dropped).
    void setKey(int key);
    void clearBuffers();

    // The word: state in bits 0-7, key + 1 in bits 8-31 (0 while unknown),
    // the frame's sequence number in bits 32-63.
    static int stateOf(std::uint64_t word) { return static_cast<int>(word & 0xFF); }
    static int keyOf(std::uint64_t word) { return static_cast<int>(word >> 8 & 0xFFFFFF) - 1; }
    static std::uint32_t sequenceOf(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }

    const LinkMedium medium_;
    std::atomic<std::uint64_t> word_{kRxHunt};
    bool escapePending_ = false;
    std::size_t stored_ = 0;       // bytes in the current buffer
    std::size_t dataLength_ = 0;   // L of the current frame
    std::uint8_t header_[9] = {};  // flag, then the 8 header bytes
    std::uint8_t frameSum_[2] = {};
    std::uint8_t data_[kMaxReceiveData] = {};
    std::uint8_t dump_[kFrameImageSize] = {};
    std::size_t dumpCount_ = 0;
    std::function<void()> discardSeam_;
};
