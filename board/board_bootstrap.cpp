// The board's bootstrap.
#include "board/board_bootstrap.h"

#include <mutex>
#include <sstream>

namespace board {
namespace {

constexpr int kDbg = 1;
constexpr int kColdLoader = 61;
constexpr int kPilotHeader = 54;
constexpr int kPilotBody = 60;
constexpr std::uint8_t kEndMarker[3] = {0x80, 0x24, 0x80};

enum class Echo { right, wrong, silent };

// All the bootstrap state, read and written under its mutex. It starts framed, so takeRawBytes
// takes nothing until setPhase chooses a raw phase.
struct Bootstrap {
    std::mutex mutex;
    Phase phase = Phase::framed;
    Echo echo = Echo::right;
    bool checkRight = true;
    Bytes cold;          // every byte of the cold phase
    Bytes header;        // the pilot header as received
    Bytes image;         // the pilot image as received
    std::size_t imageLength = 0;
};

Bootstrap gBootstrap;

std::string hex(const Bytes& bytes)
{
    if (bytes.empty()) {
        return "-";
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::uint8_t sum8(const std::uint8_t* bytes, std::size_t count)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    return sum;
}

} // namespace

// Drops what an earlier bootstrap recorded, but keeps echo and checkRight, so faults chosen by
// command outlast a restart.
void setPhase(Phase phase)
{
    std::lock_guard<std::mutex> lock(gBootstrap.mutex);
    gBootstrap.phase = phase;
    gBootstrap.cold.clear();
    gBootstrap.header.clear();
    gBootstrap.image.clear();
    gBootstrap.imageLength = 0;
}

Phase phase()
{
    std::lock_guard<std::mutex> lock(gBootstrap.mutex);
    return gBootstrap.phase;
}

// Returns how many bytes it took. It stops as soon as the phase turns framed, and the rest of the
// buffer is left to the caller. Replies are appended to answer. State is kept between calls, so
// the stream may be cut anywhere.
std::size_t takeRawBytes(const std::uint8_t* bytes, std::size_t count, Bytes& answer)
{
    std::lock_guard<std::mutex> lock(gBootstrap.mutex);
    Bootstrap& b = gBootstrap;
    std::size_t used = 0;
    while (used < count && b.phase != Phase::framed) {
        const std::uint8_t byte = bytes[used++];
        if (b.phase == Phase::cold) {
            // Triplets up to and including the end marker; nothing is sent.
            b.cold.push_back(byte);
            const std::size_t n = b.cold.size();
            // The marker counts only on a triplet boundary: in 00 80 24 80 it ends at the fourth
            // byte and is passed over. The first test also keeps n - 3 from going below zero.
            if (n % 3 == 0 && b.cold[n - 3] == kEndMarker[0] && b.cold[n - 2] == kEndMarker[1] &&
                b.cold[n - 1] == kEndMarker[2]) {
                b.phase = Phase::pilot;
            }
            continue;
        }
        if (b.header.size() < 7) {
            b.header.push_back(byte);
            if (b.header.size() == 7) {
                // Low byte first: 0x34, 0x12 is 0x1234, or 4660 bytes.
                b.imageLength = static_cast<std::size_t>(b.header[4] | b.header[5] << 8);
                if (b.echo != Echo::silent) {
                    answer.push_back(static_cast<std::uint8_t>(b.header[6] + (b.echo == Echo::wrong ? 1 : 0)));
                }
                // An empty image has to end here, since the length is otherwise compared only
                // after an image byte has arrived. No check is sent for it.
                if (b.imageLength == 0) {
                    b.phase = Phase::framed;
                }
            }
            continue;
        }
        b.image.push_back(byte);
        if (b.image.size() == b.imageLength) {
            std::uint16_t check = frameSum(b.image.data(), b.image.size());
            if (!b.checkRight) {
                check = static_cast<std::uint16_t>(check + 1);
            }
            answer.push_back(static_cast<std::uint8_t>(check));
            // The check goes out low byte first, after the whole image; the bytes after it are
            // framed again.
            answer.push_back(static_cast<std::uint8_t>(check >> 8));
            b.phase = Phase::framed;
        }
    }
    return used;
}

// Returns false for frames it doesn't handle and leaves reply and subtype alone. When it returns
// true, subtype is set only if reply is true.
bool loaderAnswer(const Frame& frame, bool& reply, int& subtype)
{
    if (frame.type != kDbg) {
        return false;
    }
    // The low six bits are the command; the top two carry the result in a reply, 0x80 for good and
    // 0x40 for bad.
    const int plain = frame.subtype & 0x3F;
    const Bytes& data = frame.data;
    if (plain == kColdLoader) {
        reply = false;
        return true;
    }
    // The length is tested first, so the indexed bytes exist. The six header bytes from data[6]
    // must add up, modulo 256, to the seventh, data[12].
    if (plain == kPilotHeader) {
        // baud (4), 7 (2), the header (7), a reserved byte.
        const bool good = data.size() == 14 && data[4] == 7 && data[5] == 0 && sum8(&data[6], 6) == data[12];
        reply = true;
        subtype = plain | (good ? 0x80 : 0x40);
        return true;
    }
    // For example, data[4] = 0x10 and data[5] = 0x01 give L = 272, so the frame must hold 278
    // bytes.
    if (plain == kPilotBody) {
        // baud (4), L (2), then the whole image of L bytes.
        const bool good = data.size() >= 6 && data.size() == 6u + (data[4] | data[5] << 8);
        reply = true;
        subtype = plain | (good ? 0x80 : 0x40);
        return true;
    }
    return false;
}

// The first word is skipped and the second selects the action. Missing words stay empty, so "echo"
// or "check" without a value goes back to right answers.
std::string bootstrapCommand(const std::string& line)
{
    std::istringstream in(line);
    std::string word, what, value;
    in >> word >> what >> value;
    std::lock_guard<std::mutex> lock(gBootstrap.mutex);
    Bootstrap& b = gBootstrap;
    if (what == "echo") {
        b.echo = value == "wrong" ? Echo::wrong : value == "silent" ? Echo::silent : Echo::right;
        return "ok";
    }
    if (what == "check") {
        b.checkRight = value != "wrong";
        return "ok";
    }
    if (what == "phase") {
        // Reads the field directly: phase() would lock the mutex already held here.
        return b.phase == Phase::cold ? "ok cold" : b.phase == Phase::pilot ? "ok pilot" : "ok framed";
    }
    if (what == "cold") {
        return "ok " + hex(b.cold);
    }
    if (what == "header") {
        return "ok " + hex(b.header);
    }
    if (what == "image") {
        return "ok " + hex(b.image);
    }
    return "error bad bootstrap command";
}

} // namespace board
