// Link frames: sum, image building and the receive state machine.
#include "compcore/link/link_frames.h"

#include <cstring>

// Packs payloads into checksummed frames and turns a received byte stream back into them. The
// builder sums the plain bytes and escapes only while writing; the receiver undoes escapes first,
// so both sum the same bytes. Each received byte goes through feed, which fills header, data and
// frame sum in turn and restarts stored_ for each part. State changes are compare-exchanges on one
// word, so a discard from another thread makes the reader's next move fail. After a finished
// frame, finishFrame returns the machine to hunting.
std::uint16_t linkChecksum(const std::uint8_t* data, std::size_t count, std::uint16_t start)
{
    unsigned a = start & 0xFFu;
    unsigned b = start >> 8;
    for (std::size_t i = 0; i < count; ++i) {
        b += data[i];
        // The carry is added back at the bottom: 0xF0 + 0x20 = 0x110 becomes 0x11. One fold is
        // enough, since two bytes add up to at most 0x1FE.
        if (b > 0xFF) {
            b = (b + 1) & 0xFF;
        }
        // Adding the running b makes the result depend on byte order: from 0, the bytes 01 02 give
        // 0x0304, but 02 01 give 0x0305.
        a += b;
        if (a > 0xFF) {
            a = (a + 1) & 0xFF;
        }
    }
    return static_cast<std::uint16_t>(a | (b << 8));
}

namespace {
// Appends one frame byte to the image, escaped on a serial line.
inline void put(LinkMedium medium, std::uint8_t* image, std::size_t& count, std::uint8_t byte)
{
    if (medium == LinkMedium::serial && (byte == kSerialFlag || byte == kSerialEscape)) {
        image[count++] = kSerialEscape;
        // For example, 0x7E goes out as 7D 5E and 0x7D as 7D 5D, so a raw 0x7E on the line can
        // only be a flag.
        image[count++] = static_cast<std::uint8_t>(byte ^ kEscapeXor);
    } else {
        image[count++] = byte;
    }
}
} // namespace

std::size_t buildFrameImage(LinkMedium medium, std::uint8_t type, std::uint8_t subtype,
                            const std::uint8_t* data, std::size_t length, std::uint8_t* image)
{
    if (length > kMaxSendData) {
        return 0;
    }
    std::uint8_t header[8] = {kFrameStart, 0x00, type, subtype,
                              static_cast<std::uint8_t>(length & 0xFF),
                              static_cast<std::uint8_t>(length >> 8), 0, 0};
    const std::uint16_t headerSum = linkChecksum(header, 6);
    header[6] = static_cast<std::uint8_t>(headerSum & 0xFF);
    header[7] = static_cast<std::uint8_t>(headerSum >> 8);
    // Starts again from zero over all 8 header bytes, the header sum included, and runs on through
    // the data; the receiver must cover the same range.
    std::uint16_t frameSum = linkChecksum(header, 8);
    if (length > 0) {
        frameSum = linkChecksum(data, length, frameSum);
    }

    std::size_t count = 0;
    // Written directly, not through put, which would escape it on a serial line and hide the start
    // of the frame.
    image[count++] = kSerialFlag;
    for (std::uint8_t byte : header) {
        put(medium, image, count, byte);
    }
    for (std::size_t i = 0; i < length; ++i) {
        put(medium, image, count, data[i]);
    }
    put(medium, image, count, static_cast<std::uint8_t>(frameSum & 0xFF));
    put(medium, image, count, static_cast<std::uint8_t>(frameSum >> 8));
    return count;
}

FrameReceiver::FrameReceiver(LinkMedium medium) : medium_(medium) {}

namespace {
std::uint64_t withState(std::uint64_t word, int state)
{
    // Replaces only the low byte, so the key and the sequence number survive a change of state.
    return (word & ~std::uint64_t{0xFF}) | static_cast<std::uint64_t>(state);
}
} // namespace

bool FrameReceiver::move(int from, int to)
{
    std::uint64_t word = word_.load();
    do {
        // A failed exchange reloads `word`, so the state is tested afresh on each pass. False
        // tells the reader that a discard came in between.
        if (stateOf(word) != from) {
            return false;
        }
    } while (!word_.compare_exchange_weak(word, withState(word, to)));
    return true;
}

void FrameReceiver::beginFrame()
{
    std::uint64_t word = word_.load();
    do {
        if (stateOf(word) != kRxHunt) {
            return;
        }
    } while (!word_.compare_exchange_weak(
        word, static_cast<std::uint64_t>(sequenceOf(word) + 1u) << 32 | static_cast<std::uint64_t>(kRxHeader)));
}

void FrameReceiver::setKey(int key)
{
    std::uint64_t word = word_.load();
    do {
        if (stateOf(word) != kRxHeader) {
            return;
        }
    } while (!word_.compare_exchange_weak(
        word, (word & ~(std::uint64_t{0xFFFFFF} << 8)) | static_cast<std::uint64_t>(key + 1) << 8));
}

// The contents of data_ and dump_ stay in place; their zero counts are what mark them as empty.
void FrameReceiver::clearBuffers()
{
    std::memset(header_, 0, sizeof header_);
    frameSum_[0] = frameSum_[1] = 0;
    stored_ = 0;
    dataLength_ = 0;
    dumpCount_ = 0;
}

void FrameReceiver::finishFrame()
{
    clearBuffers();
    const int current = state();
    // Any other state is kept, so a pending discard is still there for the next byte.
    if (current == kRxGood || current == kRxBad) {
        move(current, kRxHunt);
    }
}

bool FrameReceiver::discardIfAssembling(std::uint8_t type, std::uint8_t subtype)
{
    // The mask drops the two top bits, as feed does for setKey: a subtype byte of 0x85 matches a
    // request for subtype 5.
    const int key = type << 8 | (subtype & kSubtypeMask);
    std::uint64_t word = word_.load();
    const std::uint32_t sequence = sequenceOf(word);
    for (;;) {
        const int current = stateOf(word);
        // keyOf gives -1 until the subtype byte has arrived, so a frame that early matches no
        // request.
        if (current < kRxHeader || current > kRxFrameSum || keyOf(word) != key) {
            return false;
        }
        if (discardSeam_) {
            discardSeam_();
        }
        // Only the frame looked at: the exchange fails when the reader has
        // moved on, and a frame begun since is left alone.
        if (word_.compare_exchange_strong(word, withState(word, kRxDiscard))) {
            return true;
        }
        if (sequenceOf(word) != sequence) {
            return false;
        }
    }
}

void FrameReceiver::startFrame(std::uint8_t byte)
{
    clearBuffers();
    // A raw flag can never be the byte an escape applies to.
    escapePending_ = false;
    // The flag slot is filled on both media, so the header fields have the same indexes over TCP,
    // where the first byte goes to slot 1.
    header_[0] = kSerialFlag;
    stored_ = 1;
    if (medium_ == LinkMedium::serial) {
        dump_[dumpCount_++] = byte;
    } else {
        header_[stored_++] = byte;
    }
}

bool FrameReceiver::unescape(std::uint8_t& byte)
{
    if (medium_ != LinkMedium::serial) {
        return true;
    }
    if (byte == kSerialEscape && !escapePending_) {
        escapePending_ = true;
        return false;
    }
    // The pair 7D 5E comes out as the single byte 7E; the 7D itself is neither stored nor traced.
    if (escapePending_) {
        escapePending_ = false;
        byte = static_cast<std::uint8_t>(byte ^ kEscapeXor);
    }
    // The trace shows the frame as it was meant: every byte decoded.
    if (dumpCount_ < sizeof dump_) {
        dump_[dumpCount_++] = byte;
    }
    return true;
}

FrameResult FrameReceiver::feed(std::uint8_t byte)
{
    int state = this->state();
    if (state == kRxDiscard) {
        clearBuffers();
        move(kRxDiscard, kRxHunt);
        return FrameResult::none;
    }

    // Resynchronisation.
    if ((medium_ == LinkMedium::serial && byte == kSerialFlag) ||
        (medium_ == LinkMedium::tcp && byte == kFrameStart &&
         (state == kRxGood || state == kRxBad))) {
        // A raw flag restarts a serial line from any state reaching here. Over TCP 0x02 may be
        // ordinary data, so it restarts only after a finished frame.
        if (state != kRxHunt && !move(state, kRxHunt)) {
            return FrameResult::none;
        }
        state = kRxHunt;
    }

    switch (state) {
    case kRxHunt:
        if (medium_ == LinkMedium::serial && byte != kSerialFlag) {
            return FrameResult::none;
        }
        startFrame(byte);
        beginFrame();
        return FrameResult::none;

    case kRxHeader:
        if (!unescape(byte)) {
            return FrameResult::none;
        }
        header_[stored_++] = byte;
        // Flag, start byte, zero, type and subtype are in: the earliest point at which a discard
        // can recognise the frame.
        if (stored_ == 5) {
            setKey(header_[3] << 8 | (header_[4] & kSubtypeMask));
        }
        if (stored_ < sizeof header_) {
            return FrameResult::none;
        }
        dataLength_ = header_[5] | header_[6] << 8;
        // Checked before the data state is entered, because the data bytes are stored without a
        // further bounds check.
        if (dataLength_ > kMaxReceiveData ||
            linkChecksum(header_ + 1, 6) != (header_[7] | header_[8] << 8)) {
            move(kRxHeader, kRxBad);
            return FrameResult::none;
        }
        stored_ = 0;
        // The result can be ignored: if a discard got in first, the next byte finds it and clears
        // the buffers.
        move(kRxHeader, kRxData);
        return FrameResult::none;

    case kRxData:
        if (dataLength_ > 0) {
            if (!unescape(byte)) {
                return FrameResult::none;
            }
            data_[stored_++] = byte;
            if (stored_ == dataLength_) {
                stored_ = 0;
                move(kRxData, kRxFrameSum);
            }
            return FrameResult::none;
        }
        // No data: this byte is the first byte of the frame sum.
        if (!move(kRxData, kRxFrameSum)) {
            return FrameResult::none;
        }
        // stored_ is still 0 from the end of the header, so this byte lands in frameSum_[0].
        [[fallthrough]];

    case kRxFrameSum: {
        if (!unescape(byte)) {
            return FrameResult::none;
        }
        frameSum_[stored_++] = byte;
        if (stored_ < 2) {
            return FrameResult::none;
        }
        std::uint16_t sum = linkChecksum(header_ + 1, 8);
        sum = linkChecksum(data_, dataLength_, sum);
        if (sum != (frameSum_[0] | frameSum_[1] << 8)) {
            move(kRxFrameSum, kRxBad);
            return FrameResult::none;
        }
        // A discard made before this exchange wins and the frame is not reported; one made after
        // it finds state 4 and returns false.
        return move(kRxFrameSum, kRxGood) ? FrameResult::good : FrameResult::none;
    }

    case kRxBad:
        // The byte after a bad frame reports it (and is consumed).
        return FrameResult::bad;

    default:
        return FrameResult::none;
    }
}
