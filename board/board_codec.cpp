// The simulated board's frame codec.
#include "board/board_codec.h"

#include <cstdlib>

namespace board {
namespace {
// Every multi-byte field of a frame is written low byte first, and both parsers read it back that
// way through le16.
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kFlag = 0x7E;
constexpr std::uint8_t kEsc = 0x7D;
// The length field could announce up to 65535 bytes. Both parsers call a header corrupt when it
// names more than this, so a wrong length cannot make them wait for data that will not come.
constexpr unsigned kLargestData = 0x8000;

// One subtraction is enough because both operands are at most 255, so the value is at most 510.
// 256 becomes 1, 510 becomes 255, and 255 itself stays.
int fold(int value)
{
    return value > 255 ? value - 255 : value;
}

// Builds the unescaped frame: an 8-byte header that ends in its own sum, the data, then a 2-byte
// sum. The length field is passed apart from the data so that encodeHeaderOnly can announce bytes
// that are not there.
Bytes plainFrame(int type, int subtype, const Bytes& data, unsigned lengthField, Damage damage)
{
    Bytes frame;
    frame.reserve(data.size() + 10);
    frame.push_back(kStx);
    frame.push_back(0);
    frame.push_back(static_cast<std::uint8_t>(type));
    frame.push_back(static_cast<std::uint8_t>(subtype));
    frame.push_back(static_cast<std::uint8_t>(lengthField));
    frame.push_back(static_cast<std::uint8_t>(lengthField >> 8));
    std::uint16_t head = frameSum(frame.data(), 6);
    if (damage == Damage::headerSum) {
        head = static_cast<std::uint16_t>(head + 1);
    }
    frame.push_back(static_cast<std::uint8_t>(head));
    frame.push_back(static_cast<std::uint8_t>(head >> 8));
    frame.insert(frame.end(), data.begin(), data.end());
    // The sum covers the header sum as sent, damaged or not. With Damage::headerSum only the
    // header check fails, and this one still matches the bytes on the wire.
    std::uint16_t whole = frameSum(frame.data(), frame.size());
    if (damage == Damage::frameSum) {
        whole = static_cast<std::uint16_t>(whole + 1);
    }
    frame.push_back(static_cast<std::uint8_t>(whole));
    frame.push_back(static_cast<std::uint8_t>(whole >> 8));
    return frame;
}

// Serial frames have a flag in front and none at the end, so the length alone tells where they
// stop. A 0x7E inside goes out as 7D 5E and a 0x7D as 7D 5D, which leaves a bare 0x7E free to mean
// a new frame.
Bytes toForm(Form form, const Bytes& frame)
{
    if (form == Form::tcp) {
        return frame;
    }
    Bytes out;
    out.reserve(frame.size() * 2 + 1);
    out.push_back(kFlag);
    for (std::uint8_t byte : frame) {
        if (byte == kFlag || byte == kEsc) {
            out.push_back(kEsc);
            out.push_back(static_cast<std::uint8_t>(byte ^ 0x20));
        } else {
            out.push_back(byte);
        }
    }
    return out;
}

unsigned le16(const std::uint8_t* p)
{
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}
} // namespace

std::uint16_t frameSum(const std::uint8_t* bytes, std::size_t count, std::uint16_t seed)
{
    int low = seed & 0xFF;
    int high = (seed >> 8) & 0xFF;
    for (std::size_t i = 0; i < count; ++i) {
        // high must be updated first, since low adds up the new high and so makes the sum depend
        // on byte order. Bytes 01 02 from seed 0 give high 1, low 1, then high 3, low 4: 0x0304.
        high = fold(high + bytes[i]);
        low = fold(low + high);
    }
    return static_cast<std::uint16_t>(high << 8 | low);
}

Bytes encode(Form form, int type, int subtype, const Bytes& data)
{
    return toForm(form, plainFrame(type, subtype, data, static_cast<unsigned>(data.size()), Damage::none));
}

Bytes encodeDamaged(Form form, int type, int subtype, const Bytes& data, Damage damage)
{
    return toForm(form, plainFrame(type, subtype, data, static_cast<unsigned>(data.size()), damage));
}

Bytes encodeHeaderOnly(Form form, int type, int subtype, unsigned length)
{
    Bytes frame = plainFrame(type, subtype, {}, length, Damage::none);
    // With no data plainFrame returns 10 bytes. Cutting to 8 drops the frame sum and leaves the
    // header with its own sum.
    frame.resize(8);
    return toForm(form, frame);
}

void Parser::append(const std::uint8_t* bytes, std::size_t count)
{
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

// Call this until it returns needMore, because one append may bring several frames. Both frame and
// corrupt take at least one byte out of the buffer, so such a loop ends, and `out` is written only
// for frame.
Parser::Result Parser::next(Frame& out)
{
    return form_ == Form::tcp ? nextTcp(out) : nextSerial(out);
}

Parser::Result Parser::nextTcp(Frame& out)
{
    if (buffer_.size() < 8) {
        return Result::needMore;
    }
    const unsigned length = le16(&buffer_[4]);
    if (buffer_[0] != kStx || buffer_[1] != 0 || length > kLargestData ||
        frameSum(buffer_.data(), 6) != le16(&buffer_[6])) {
        // Only one byte goes, because a good header may start at the next one. A run of bad bytes
        // therefore gives one corrupt result after another until the parser is in step again.
        buffer_.erase(buffer_.begin());
        return Result::corrupt;
    }
    const std::size_t total = length + 10u;
    if (buffer_.size() < total) {
        return Result::needMore;
    }
    if (frameSum(buffer_.data(), total - 2) != le16(&buffer_[total - 2])) {
        // The header sum matched, so the announced length is used to drop the whole frame, and
        // parsing goes on right behind it.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
        return Result::corrupt;
    }
    out.type = buffer_[2];
    out.subtype = buffer_[3];
    out.data.assign(buffer_.begin() + 8, buffer_.begin() + static_cast<std::ptrdiff_t>(total - 2));
    out.wireBytes = total;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
    return Result::frame;
}

Parser::Result Parser::nextSerial(Frame& out)
{
    // Skip to the first flag.
    std::size_t start = 0;
    while (start < buffer_.size() && buffer_[start] != kFlag) {
        ++start;
    }
    if (start > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start));
        return Result::corrupt;
    }
    if (buffer_.empty()) {
        return Result::needMore;
    }
    // Unescape after the flag until the frame is complete, a new flag
    // appears or the bytes run out.
    Bytes frame;
    // `at` counts bytes on the wire and frame.size() the unescaped ones. Decoding starts again at
    // the flag on each call, which is why needMore leaves the buffer as it is.
    std::size_t at = 1;
    std::size_t wanted = 8;
    while (at < buffer_.size() && frame.size() < wanted) {
        std::uint8_t byte = buffer_[at];
        if (byte == kFlag) {
            // The flag itself stays in the buffer, as it begins the frame to be parsed by the next
            // call.
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
            return Result::corrupt;
        }
        if (byte == kEsc) {
            // The second half of the escape pair has not arrived yet, so nothing can be decoded
            // from the first half alone.
            if (at + 1 >= buffer_.size()) {
                return Result::needMore;
            }
            if (buffer_[at + 1] == kFlag) {
                buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at + 1));
                return Result::corrupt;
            }
            byte = static_cast<std::uint8_t>(buffer_[at + 1] ^ 0x20);
            at += 2;
        } else {
            at += 1;
        }
        frame.push_back(byte);
        if (frame.size() == 8) {
            const unsigned length = le16(&frame[4]);
            if (frame[0] != kStx || frame[1] != 0 || length > kLargestData ||
                frameSum(frame.data(), 6) != le16(&frame[6])) {
                // Only the flag is dropped. The next call then finds the rest without a flag in
                // front, skips it and reports corrupt a second time.
                buffer_.erase(buffer_.begin());
                return Result::corrupt;
            }
            // Until here 8 was wanted, the header alone. Now the loop goes on to the data and the
            // frame sum: 3 data bytes make 13.
            wanted = length + 10u;
        }
    }
    if (frame.size() < wanted) {
        return Result::needMore;
    }
    const std::size_t total = frame.size();
    if (frameSum(frame.data(), total - 2) != le16(&frame[total - 2])) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
        return Result::corrupt;
    }
    out.type = frame[2];
    out.subtype = frame[3];
    out.data.assign(frame.begin() + 8, frame.end() - 2);
    // Counts the flag and each escape byte, so it can exceed the data length plus 10 that the TCP
    // form takes.
    out.wireBytes = at;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
    return Result::frame;
}

std::string toHex(const Bytes& bytes)
{
    if (bytes.empty()) {
        return "-";
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// Empty text gives no bytes and succeeds, like "-". On failure `out` keeps the pairs read before
// the bad one: "7e5g" returns false with 7e in it.
bool fromHex(const std::string& text, Bytes& out)
{
    out.clear();
    if (text == "-") {
        return true;
    }
    if (text.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        std::string two = text.substr(i, 2);
        long value = std::strtol(two.c_str(), &end, 16);
        if (*end != '\0') {
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

} // namespace board
