// The simulated board's own frame codec: the board-side view of the link's
// frames (sum, encoding in the TCP and serial forms, and a parser working on
// a growing byte buffer). Independent of the IDE's link code on purpose, so
// that a fault on one side cannot cancel itself out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace board {

using Bytes = std::vector<std::uint8_t>;

enum class Form { tcp, serial };

// The link's 16-bit sum: two running byte sums, each folded modulo 255 with
// 0xFF kept as a value; `seed` continues an earlier sum.
std::uint16_t frameSum(const std::uint8_t* bytes, std::size_t count, std::uint16_t seed = 0);

// One frame as it goes on the wire in the given form.
Bytes encode(Form form, int type, int subtype, const Bytes& data);

// Breaks a frame on purpose: the header sum or the frame sum is off by one.
enum class Damage { none, headerSum, frameSum };
Bytes encodeDamaged(Form form, int type, int subtype, const Bytes& data, Damage damage);

// A header (flag included on serial) that announces `length` data bytes,
// with a correct header sum, and nothing after it.
Bytes encodeHeaderOnly(Form form, int type, int subtype, unsigned length);

struct Frame {
    int type = 0;
    int subtype = 0;
    Bytes data;
    std::size_t wireBytes = 0;   // bytes this frame took on the wire
};

// Parses frames out of a stream given in pieces of any size.
class Parser {
public:
    explicit Parser(Form form) : form_(form) {}

    void append(const std::uint8_t* bytes, std::size_t count);

    enum class Result { frame, needMore, corrupt };
    // `frame`: `out` holds the next frame. `corrupt`: bytes that cannot start
    // a good frame were dropped. `needMore`: wait for more bytes.
    Result next(Frame& out);

private:
    Result nextTcp(Frame& out);
    Result nextSerial(Frame& out);

    Form form_;
    Bytes buffer_;
};

// Bytes as lower-case hex digits ("-" for none), as the control commands
// and their answers write them; fromHex reads that form back.
std::string toHex(const Bytes& bytes);
bool fromHex(const std::string& text, Bytes& out);

} // namespace board
