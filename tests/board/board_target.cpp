// The board as a small target. Choices the link leaves to the board are
// listed in README.md beside this file.
#include "tests/board/board_target.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace board {

namespace {
// Frame types: answer() sends kSys to answerSys and kDbg to answerDbg, and leaves other types to
// the caller.
constexpr int kSys = 0;
constexpr int kDbg = 1;
// Flag bits ORed into a request's subtype to form its reply: subtype 2 is accepted as 0x82 and
// refused as 0x42. The low six bits remain the subtype.
constexpr int kAck = 0x80;
constexpr int kNak = 0x40;

// The flash id the board reports at INFOPROBE offset 0: the one that
// res/Flash.ini describes.
constexpr std::uint16_t kFlashId = 0x00B7;

// Reads a little-endian number. Bytes past the end count as zero, so a short request gives a
// smaller value instead of an out-of-range read: {0x34, 0x12} read with width 4 is 0x1234. Width
// must not exceed 4, the size of the result.
std::uint32_t le(const Bytes& data, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && at + i < data.size(); ++i) {
        value |= std::uint32_t{data[at + i]} << (8 * i);
    }
    return value;
}

// The caller must have sized the buffer: nothing here checks or grows it.
void putLe(Bytes& data, std::size_t at, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// CRC-16 with polynomial 0x1021, start 0, by a table of the 256 byte steps.
std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc)
{
    static const std::vector<std::uint16_t> table = [] {
        std::vector<std::uint16_t> t(256);
        for (unsigned n = 0; n < 256; ++n) {
            unsigned value = n << 8;
            for (int k = 0; k < 8; ++k) {
                // Bits above 15 are left to pile up, since the test looks at bit 15 alone and the
                // cast below drops the rest. For n = 1, seven shifts give 0x8000 and the eighth
                // gives 0x11021, stored as 0x1021.
                value = (value & 0x8000) ? ((value << 1) ^ 0x1021) : (value << 1);
            }
            t[n] = static_cast<std::uint16_t>(value);
        }
        return t;
    }();
    for (std::size_t i = 0; i < count; ++i) {
        // The CRC's high byte, mixed with the next input byte, picks the table entry. Because the
        // running value comes in as a parameter, a sum can continue over separate pieces.
        crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ bytes[i]) & 0xFF]);
    }
    return crc;
}

// A breakpoint's address (page << 16 | offset) as a physical address: the
// window from 0xE000 maps by page, the root below it is itself.
std::uint32_t breakpointPhysical(std::uint32_t address)
{
    const std::uint32_t offset = address & 0xFFFF;
    const std::uint32_t page = (address >> 16) & 0xFF;
    // Page 0x02 with offset 0xE100 gives 0x2000 + 0xE100 = 0x10100; the mask wraps sums past 1 MB.
    // Below 0xE000 the page is dropped, so several page and offset pairs can name one byte.
    return offset >= 0xE000 ? (page * 4096 + offset) & 0xFFFFF : offset;
}
} // namespace

Target::Target() : bauds_{2400, 9600, 19200, 38400, 57600, 115200}
{
    // Memory starts with a pattern that differs from byte to byte, so that
    // a read from the wrong place shows.
    Bytes pattern(sim::SimMemory::kSize);
    for (std::uint32_t p = 0; p < pattern.size(); ++p) {
        // The factors of the higher address parts keep distant places apart: without them
        // addresses 0, 0x100 and 0x10000 would all hold 0, but they hold 0, 0x0D and 0x65.
        pattern[p] = static_cast<std::uint8_t>(p * 7 + (p >> 8) * 13 + (p >> 16) * 101);
    }
    memory_.write(0, pattern.data(), pattern.size());
    // The first two bytes are SP, low byte first, so it starts at 0xDF00. The length of 27
    // matters: WRITEREGDATA and the "regs" command accept no other.
    registers_ = {0x00, 0xDF, 0x0E, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                  0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x34, 0x12};
}

// Builds the reply afresh from constants and idBlockKind_. It takes no lock itself: answer() and
// command() already hold mutex_ when they get here, and a std::mutex cannot be locked twice by one
// thread.
Bytes Target::infoProbe() const
{
    // 8 header bytes plus a 132-byte block, which the marker at b + 126 fills exactly to the end.
    // Zero filling also supplies the empty CRC field that the sum needs.
    Bytes reply(140, 0);
    putLe(reply, 0, kFlashId, 2);
    reply[2] = 16;   // 512 KB of RAM in 32 KB units
    reply[3] = 36;   // 22.1184 MHz in 614 400 Hz units
    putLe(reply, 4, 0x0100, 2);
    // The identification block from offset 8.
    const std::size_t b = 8;
    putLe(reply, b + 0, 2, 2);          // table version
    putLe(reply, b + 2, 0x1234, 2);     // product
    putLe(reply, b + 4, 1, 2);          // vendor
    const std::uint8_t stamp[7] = {20, 26, 12, 14, 12, 30, 0};
    std::memcpy(&reply[b + 6], stamp, sizeof stamp);
    putLe(reply, b + 13, kFlashId, 4);
    putLe(reply, b + 17, 1, 2);         // flash type
    // 64 units of 4 KB are 256 KB, which must agree with the 64 sectors of 4096 bytes below.
    putLe(reply, b + 19, 64, 2);        // flash size, 4 KB units
    putLe(reply, b + 21, 4096, 2);      // sector size
    putLe(reply, b + 23, 64, 2);        // sectors
    putLe(reply, b + 25, 70, 2);        // flash speed
    // 128 units of 4 KB are 512 KB, the same RAM size as in the header.
    putLe(reply, b + 45, 128, 2);       // RAM size, 4 KB units
    putLe(reply, b + 47, 55, 2);        // RAM speed
    putLe(reply, b + 49, 0x0100, 2);    // CPU
    // Equal to the header's speed: 36 * 614400 = 22118400.
    putLe(reply, b + 51, 22118400, 4);  // crystal
    const std::uint8_t mac[6] = {0x00, 0x90, 0xC2, 0x01, 0x02, 0x03};
    std::memcpy(&reply[b + 55], mac, sizeof mac);
    std::strcpy(reinterpret_cast<char*>(&reply[b + 61]), "SIM-0001");
    std::strcpy(reinterpret_cast<char*>(&reply[b + 85]), "Simulated PX-2 board");
    reply[b + 115] = 0x5A;              // reserved: outside the sum
    putLe(reply, b + 116, 0x4000, 4);   // ID block size
    putLe(reply, b + 120, 0x2000, 2);   // user block size
    putLe(reply, b + 122, 0x1000, 2);   // user block location
    const std::uint8_t marker[6] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    std::memcpy(&reply[b + 126], marker, sizeof marker);
    // The sum runs over the block with its CRC field zero, the reserved
    // byte left out.
    std::uint16_t crc = crc16(&reply[b], 115, 0);
    // Continues from the first part's sum and skips b + 115. These 16 bytes take in the sizes, the
    // still empty CRC field and the marker, so those must be written before this point.
    crc = crc16(&reply[b + 116], 16, crc);
    if (idBlockKind_ == "badcrc") {
        // Flips one bit in each CRC byte, so both stored bytes are wrong whatever the sum is.
        crc = static_cast<std::uint16_t>(crc ^ 0x0101);
    }
    putLe(reply, b + 124, crc, 2);
    if (idBlockKind_ == "badmarker") {
        // Changes the last marker byte from 0xAA after the sum was taken, so the stored CRC still
        // belongs to the good marker.
        reply[b + 131] = 0x55;
    }
    return reply;
}

// Acknowledgements are handled first, then planned faults, then the request itself. True with
// nothing added to `out` means deliberate silence, which differs from false, where the plain
// answer applies.
bool Target::answer(const Frame& frame, std::vector<Outgoing>& out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int subtype = frame.subtype & 0x3F;
    // ACK and NAK count alike, and both end here, so an acknowledgement never uses up a fault's
    // countdown.
    if (frame.subtype & (kAck | kNak)) {
        // The IDE took a STDIO message: the next one follows.
        if (frame.type == kDbg && subtype == 21 && !stdioQueue_.empty()) {
            out.push_back({kDbg, 21, stdioQueue_.front()});
            stdioQueue_.erase(stdioQueue_.begin());
        }
        return true;
    }
    for (auto fault = faults_.begin(); fault != faults_.end(); ++fault) {
        // The countdown comes last in the condition so that only a matching frame lowers it. With
        // a countdown of 2 the first match is answered normally and the second one fails.
        if (fault->type == frame.type && fault->subtype == subtype && --fault->countdown == 0) {
            if (fault->nak) {
                out.push_back({frame.type, subtype | kNak, Bytes()});
            }
            // The erase invalidates the iterator, so the loop must end here. The request is
            // dropped before it is carried out, leaving the target's state as it was.
            faults_.erase(fault);
            return true;
        }
    }
    if (frame.type == kSys) {
        return answerSys(subtype, frame.data, out);
    }
    if (frame.type == kDbg) {
        return answerDbg(subtype, frame.data, out);
    }
    return false;
}

bool Target::answerSys(int subtype, const Bytes& data, std::vector<Outgoing>& out)
{
    const auto ack = [&](Bytes reply = Bytes()) { out.push_back({kSys, subtype | kAck, std::move(reply)}); };
    switch (subtype) {
    case 2:     // READ: the first 6 header bytes, then the bytes read
    case 3: {   // WRITE: stored, answered without data
        // The header is 7 bytes: the address kind, a 2-byte count and 4 address bytes. The fixed
        // indexes below rely on this check.
        if (data.size() < 7) {
            out.push_back({kSys, subtype | kNak, Bytes()});
            return true;
        }
        const std::uint32_t count = le(data, 1, 2);
        std::uint32_t physical = 0;
        // Kind 0 carries one 4-byte address. Other kinds carry a 2-byte offset, with data[5]
        // handed to physicalOf beside it.
        const std::uint32_t address = data[0] == 0 ? le(data, 3, 4) : le(data, 3, 2);
        // A write must hold exactly what its count announces, 9 bytes for a count of 2. This keeps
        // the copy from data + 7 inside the request.
        if (!physicalOf(data[0], address, data[5], physical) || (subtype == 3 && data.size() != 7 + count)) {
            out.push_back({kSys, subtype | kNak, Bytes()});
            return true;
        }
        if (subtype == 3) {
            memory_.write(physical, data.data() + 7, count);
            ack();
        } else {
            Bytes reply(data.begin(), data.begin() + 6);
            const Bytes bytes = memory_.read(physical, count);
            reply.insert(reply.end(), bytes.begin(), bytes.end());
            ack(reply);
        }
        return true;
    }
    case 4:   // INFOPROBE
        ack(infoProbe());
        return true;
    case 5:   // STARTBIOS: the board goes over to its BIOS and says nothing
        biosMode_ = data.empty() ? 0 : data[0];
        // Returning true without a frame keeps the plain answer from being sent.
        return true;
    case 6: {   // SETBAUDRATE
        const std::uint32_t rate = le(data, 0, 4);
        // A request without data reads as rate 0, which is refused unless 0 was configured. baud_
        // changes only for an accepted rate.
        if (bauds_.count(rate) == 0) {
            out.push_back({kSys, subtype | kNak, Bytes()});
            return true;
        }
        baud_ = rate;
        ack();
        return true;
    }
    case 9:   // ERASEFLASH
        // Kept apart from the value so that an erase request with value 0 can be told from none at
        // all.
        eraseSeen_ = true;
        eraseValue_ = le(data, 0, 4);
        ack();
        return true;
    case 10:   // FLASHDATA
        flashParameters_ = data;
        ack();
        return true;
    default:
        return false;
    }
}

bool Target::answerDbg(int subtype, const Bytes& data, std::vector<Outgoing>& out)
{
    const auto ack = [&](Bytes reply = Bytes()) { out.push_back({kDbg, subtype | kAck, std::move(reply)}); };
    switch (subtype) {
    case 2: {   // TOGGLEBP
        // Entries are compared by physical address, so a breakpoint set through the window can be
        // removed by its root address. The flags play no part in the match.
        const std::uint32_t physical = breakpointPhysical(le(data, 0, 4));
        auto found = std::find_if(breakpoints_.begin(), breakpoints_.end(),
                                  [&](const Breakpoint& b) { return b.physical == physical; });
        // Looking for an existing entry comes before the limit check, so a full table still allows
        // removal.
        if (found != breakpoints_.end()) {
            breakpoints_.erase(found);
        } else if (breakpoints_.size() >= breakpointMax_) {
            out.push_back({kDbg, subtype | kNak, Bytes()});
            return true;
        } else {
            breakpoints_.push_back(
                {physical, static_cast<std::uint8_t>(le(data, 4, 1)), static_cast<std::uint16_t>(le(data, 5, 2))});
        }
        ack();
        return true;
    }
    case 3:   // CLEARBPS
        breakpoints_.clear();
        ack();
        return true;
    case 6:   // STARTPROGRAM: the registers first when they are asked for
        if (sendFlags_ & 0x08) {
            // Sent as an acknowledged subtype 17, unlike the plain 17 in stopSequence(), and ahead
            // of the start's own answer.
            out.push_back({kDbg, 17 | kAck, registers_});
        }
        ack();
        return true;
    case 9:   // ADDWATCH
        watches_.push_back({le(data, 0, 4), static_cast<std::uint8_t>(le(data, 4, 1))});
        ack();
        return true;
    case 10: {   // DELETEWATCH: the table closes up
        const std::size_t index = le(data, 0, 2);
        // An index past the end removes nothing but is still acknowledged. After a removal the
        // later watches move down by one index.
        if (index < watches_.size()) {
            watches_.erase(watches_.begin() + static_cast<std::ptrdiff_t>(index));
        }
        ack();
        return true;
    }
    case 11:   // DELETEALLWATCHES
        watches_.clear();
        ack();
        return true;
    case 1:   // SINGLESTEP and STOPPROGRAM: the answer, then the stop
    case 8:
        ack();
        stopSequence(out);
        return true;
    case 13:   // EXECALLWATCHES: the answer, then every watch's result
        ack();
        out.push_back({kDbg, 18, watchData()});
        return true;
    case 14:   // SENDCHAR: program input, never answered; the next character
               // announced is asked for once this one is in
        stdin_.insert(stdin_.end(), data.begin(), data.end());
        // For 2 announced characters, CHARREADY asks once and leaves 1. The first SENDCHAR asks
        // again and leaves 0, and the second asks for nothing.
        if (charsWanted_ > 0) {
            --charsWanted_;
            out.push_back({kDbg, 14, Bytes()});
        }
        return true;
    case 23:   // CHARREADY: the program asks for the first character
        ack();
        charsWanted_ = static_cast<int>(le(data, 0, 1));
        if (charsWanted_ > 0) {
            --charsWanted_;
            out.push_back({kDbg, 14, Bytes()});
        }
        return true;
    case 16:   // SETSENDFLAGS
        sendFlags_ = static_cast<std::uint8_t>(le(data, 0, 1));
        ack();
        return true;
    case 17:   // REGDATA
        ack(registers_);
        return true;
    case 22:   // WRITEREGDATA
        // Data of another length is ignored though acknowledged, which keeps the register block at
        // its fixed size.
        if (data.size() == registers_.size()) {
            registers_ = data;
        }
        ack();
        return true;
    case 25:   // ENABLEDOPTIONS
        ack(enabledOptions_);
        return true;
    default:
        return false;
    }
}

// The order is fixed: registers, stack, subtype 19, watches, and the stop report last. Flags 0x09
// give subtypes 17, 20 and 5; with no flags only 5 is sent.
void Target::stopSequence(std::vector<Outgoing>& out) const
{
    if (sendFlags_ & 0x08) {
        out.push_back({kDbg, 17, registers_});
    }
    if (sendFlags_ & 0x01) {
        // The words at SP.
        const std::uint32_t sp = le(registers_, 0, 2);
        out.push_back({kDbg, 20, memory_.read(sp, 8)});
    }
    if (sendFlags_ & 0x04) {
        out.push_back({kDbg, 19, Bytes{0x00, 0x00}});
    }
    if (sendFlags_ & 0x02) {
        out.push_back({kDbg, 18, watchData()});
    }
    out.push_back({kDbg, 5, Bytes()});
}

// The records follow the watch table's order. With no watches the result is empty, yet the callers
// still send the message.
Bytes Target::watchData() const
{
    Bytes results;
    for (const Watch& watch : watches_) {
        Bytes record(15, 0);
        record[1] = 2;   // int
        // The value is simply the two bytes found in memory at the watch's address; no watch code
        // runs here.
        const Bytes value = memory_.read(breakpointPhysical(watch.address), 2);
        std::copy(value.begin(), value.end(), record.begin() + 6);
        for (int i = 0; i < 4; ++i) {
            // The address goes back as it was received, page included, not in its physical form.
            record[10 + i] = static_cast<std::uint8_t>(watch.address >> (8 * i));
        }
        record[14] = watch.size;
        results.insert(results.end(), record.begin(), record.end());
    }
    return results;
}

std::string Target::command(std::istream& in)
{
    std::string word;
    in >> word;
    // Held for the whole command, so that a command and a frame handled by answer() on another
    // thread never see each other's half-made changes.
    std::lock_guard<std::mutex> lock(mutex_);
    if (word == "peek") {
        std::string address;
        std::size_t count = 0;
        in >> address >> count;
        // The address is read as hex and the count as decimal; a missing count reads nothing.
        return "ok " + toHex(memory_.read(static_cast<std::uint32_t>(std::strtoul(address.c_str(), nullptr, 16)), count));
    }
    if (word == "poke") {
        std::string address, text;
        in >> address >> text;
        Bytes bytes;
        if (!fromHex(text, bytes)) {
            return "error bad data";
        }
        memory_.write(static_cast<std::uint32_t>(std::strtoul(address.c_str(), nullptr, 16)), bytes.data(),
                      bytes.size());
        return "ok";
    }
    if (word == "idblock") {
        std::string kind;
        in >> kind;
        if (kind != "good" && kind != "badcrc" && kind != "badmarker") {
            return "error bad kind";
        }
        idBlockKind_ = kind;
        return "ok";
    }
    if (word == "infoprobe") {
        return "ok " + toHex(infoProbe());
    }
    if (word == "bauds") {
        std::string list;
        in >> list;
        // The new list replaces the old one. An empty list leaves no rate, and SETBAUDRATE is then
        // always refused.
        bauds_.clear();
        std::istringstream rates(list);
        std::string rate;
        while (std::getline(rates, rate, ',')) {
            bauds_.insert(static_cast<std::uint32_t>(std::strtoul(rate.c_str(), nullptr, 10)));
        }
        return "ok";
    }
    if (word == "baud") {
        return "ok " + std::to_string(baud_);
    }
    if (word == "bios") {
        return "ok " + std::to_string(biosMode_);
    }
    if (word == "erase") {
        return eraseSeen_ ? "ok " + std::to_string(eraseValue_) : "ok none";
    }
    if (word == "flash") {
        return "ok " + toHex(flashParameters_);
    }
    if (word == "options" || word == "regs") {
        std::string text;
        Bytes& bytes = word == "options" ? enabledOptions_ : registers_;
        // With a value the command sets the bytes, and without one it reports them.
        if (in >> text) {
            Bytes set;
            // Only the registers have a fixed length; the options may be of any length.
            if (!fromHex(text, set) || (word == "regs" && set.size() != 27)) {
                return "error bad data";
            }
            bytes = set;
            return "ok";
        }
        return "ok " + toHex(bytes);
    }
    if (word == "sendflags") {
        return "ok " + toHex(Bytes{sendFlags_});
    }
    if (word == "stdin") {
        return "ok " + toHex(stdin_);
    }
    if (word == "stdio") {
        // "stdio HEX,HEX,...": messages sent one per acknowledgement (the
        // first one is injected with "send 1 21 HEX").
        std::string list, one;
        in >> list;
        std::istringstream parts(list);
        while (std::getline(parts, one, ',')) {
            Bytes bytes;
            if (!fromHex(one, bytes)) {
                return "error bad data";
            }
            stdioQueue_.push_back(bytes);
        }
        return "ok";
    }
    if (word == "fault") {
        Fault fault{};
        std::string kind;
        in >> fault.type >> fault.subtype >> fault.countdown >> kind;
        // A countdown below 1 could never reach zero, as it is lowered before the test. Unreadable
        // numbers also end here, because `kind` then stays empty.
        if (fault.countdown < 1 || (kind != "nak" && kind != "silent")) {
            return "error bad fault";
        }
        fault.nak = kind == "nak";
        faults_.push_back(fault);
        return "ok";
    }
    // A lower limit does not remove breakpoints already set; it only stops new ones.
    if (word == "bpmax") {
        in >> breakpointMax_;
        return "ok";
    }
    if (word == "bps" || word == "watches") {
        std::ostringstream list;
        // Hex applies to the counts too, so ten entries are listed as "a".
        list << "ok " << std::hex;
        if (word == "bps") {
            list << breakpoints_.size();
            for (const Breakpoint& b : breakpoints_) {
                // The conversion to unsigned makes the stream print the 8-bit flags as a number,
                // not as a character.
                list << ' ' << b.physical << ':' << unsigned{b.flags} << ':' << b.value;
            }
        } else {
            list << watches_.size();
            for (const Watch& w : watches_) {
                list << ' ' << w.address << ':' << unsigned{w.size};
            }
        }
        return list.str();
    }
    return "error unknown target command";
}

} // namespace board
