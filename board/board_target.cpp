// The board as a small target. Choices the link leaves to the board are
// listed in README.md beside this file.
#include "board/board_target.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace board {

namespace {
constexpr int kSys = 0;
constexpr int kDbg = 1;
// An answer carries the request's subtype with one of these bits added, the low six bits staying
// as they were: STARTPROGRAM, subtype 6, is acknowledged as 0x86 and would be refused as 0x46.
constexpr int kAck = 0x80;
constexpr int kNak = 0x40;

// Physical addresses have 20 bits, so arithmetic on them wraps at 1 MB: 0xFFFFF + 1 becomes 0.
constexpr std::uint32_t kPhysicalMask = 0xFFFFF;
// The staged flash lies this far from where its bytes land.
constexpr std::uint32_t kStagingBit = 0x80000;
constexpr std::uint8_t kLoaderResetTarget = 4;
// Send flags.
constexpr std::uint8_t kSendStack = 0x01;
constexpr std::uint8_t kSendWatches = 0x02;
constexpr std::uint8_t kSendAsm = 0x04;
constexpr std::uint8_t kSendRegisters = 0x08;
// SINGLESTEP bits and breakpoint flags.
constexpr std::uint8_t kStepOver = 0x02;
constexpr std::uint8_t kStepSource = 0x08;
// An inactive breakpoint keeps its place in the table but does not match in breakpointActive. The
// deleted flag is a request to TOGGLEBP and is never stored.
constexpr std::uint8_t kBreakpointInactive = 0x01;
constexpr std::uint8_t kBreakpointDeleted = 0x04;
// The run goes in slices of this many instructions.
constexpr std::uint64_t kSliceInstructions = 10000;
constexpr std::size_t kStackDataSize = 32;

// The flash id the board reports at INFOPROBE offset 0: the one that
// res/Flash.ini describes.
constexpr std::uint16_t kFlashId = 0x00B7;

// Reads a little-endian number of at most 4 bytes. Bytes past the end of the data count as zero,
// so a short or empty payload needs no check by the caller: {0x34, 0x12} read with width 4 gives
// 0x1234, and an empty payload gives 0.
std::uint32_t le(const Bytes& data, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && at + i < data.size(); ++i) {
        value |= std::uint32_t{data[at + i]} << (8 * i);
    }
    return value;
}

// Unlike le, this does not look at the size of the data: the caller must have made room for at +
// width bytes.
void putLe(Bytes& data, std::size_t at, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// CRC-16 with polynomial 0x1021, start 0, by a table of the 256 byte steps.
std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc)
{
    // The table is built on the first call and shared by later ones. The crc parameter lets a sum
    // continue over a second range, which infoProbe uses to step over a byte.
    static const std::vector<std::uint16_t> table = [] {
        std::vector<std::uint16_t> t(256);
        for (unsigned n = 0; n < 256; ++n) {
            unsigned value = n << 8;
            for (int k = 0; k < 8; ++k) {
                // Bits pushed above bit 15 are harmless, since the test looks at bit 15 alone and
                // the cast below drops the rest. For n = 1 the value reaches 0x8000 after seven
                // shifts, the eighth gives 0x11021, and the entry is 0x1021.
                value = (value & 0x8000) ? ((value << 1) ^ 0x1021) : (value << 1);
            }
            t[n] = static_cast<std::uint16_t>(value);
        }
        return t;
    }();
    for (std::size_t i = 0; i < count; ++i) {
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
    // Page 0x12 with offset 0xE100 gives 0x12000 + 0xE100 = 0x20100. With offset 0x4000 the page
    // is ignored and the result is 0x4000.
    return offset >= 0xE000 ? (page * 4096 + offset) & 0xFFFFF : offset;
}
} // namespace

// The kernel works on the memory held by memory_, so memory_ must stay declared before kernel_ in
// the class: members are constructed in the order of declaration, not in the order written here.
Target::Target() : kernel_(memory_.memory()), bauds_{2400, 9600, 19200, 38400, 57600, 115200}
{
    // Memory starts with a pattern that differs from byte to byte, so that
    // a read from the wrong place shows.
    Bytes pattern(sim::SimMemory::kSize);
    for (std::uint32_t p = 0; p < pattern.size(); ++p) {
        // Each term separates a different distance. Addresses 0, 0x100 and 0x10000 hold 0x00, 0x0D
        // and 0x65; the last differs only through the third term, because the first two repeat
        // modulo 256 after 64 KB.
        pattern[p] = static_cast<std::uint8_t>(p * 7 + (p >> 8) * 13 + (p >> 16) * 101);
    }
    memory_.write(0, pattern.data(), pattern.size());
}

// The CPU word of the board information: the maker's second model, or the
// word of a Z180 board.
std::uint16_t Target::cpuWord() const
{
    return kernel_.cpu() == sim::Cpu::Z180 ? 0x1800 : 0x0100;
}

// Builds the 140 bytes anew on each call, 8 bytes of header and a block of 132, so that a changed
// CPU or block kind shows in the next answer. It takes no lock itself; answerSys and command call
// it with mutex_ held.
Bytes Target::infoProbe() const
{
    // Fields that are not set below stay zero and still count in the block's sum.
    Bytes reply(140, 0);
    putLe(reply, 0, kFlashId, 2);
    reply[2] = 16;   // 512 KB of RAM in 32 KB units
    reply[3] = 36;   // 22.1184 MHz in 614 400 Hz units
    const bool z180 = kernel_.cpu() == sim::Cpu::Z180;
    putLe(reply, 4, cpuWord(), 2);
    // The identification block from offset 8.
    const std::size_t b = 8;
    putLe(reply, b + 0, 2, 2);          // table version
    putLe(reply, b + 2, 0x1234, 2);     // product
    putLe(reply, b + 4, 1, 2);          // vendor
    const std::uint8_t stamp[7] = {20, 26, 12, 14, 12, 30, 0};
    std::memcpy(&reply[b + 6], stamp, sizeof stamp);
    putLe(reply, b + 13, kFlashId, 4);
    putLe(reply, b + 17, 1, 2);         // flash type
    // 64 units of 4 KB are 256 KB, which is also 64 sectors of 4096 bytes; the three fields have
    // to change together.
    putLe(reply, b + 19, 64, 2);        // flash size, 4 KB units
    putLe(reply, b + 21, 4096, 2);      // sector size
    putLe(reply, b + 23, 64, 2);        // sectors
    putLe(reply, b + 25, 70, 2);        // flash speed
    // 128 units of 4 KB are the same 512 KB that byte 2 of the header gives as 16 units of 32 KB.
    putLe(reply, b + 45, 128, 2);       // RAM size, 4 KB units
    putLe(reply, b + 47, 55, 2);        // RAM speed
    putLe(reply, b + 49, cpuWord(), 2); // CPU
    putLe(reply, b + 51, 22118400, 4);  // crystal
    const std::uint8_t mac[6] = {0x00, 0x90, 0xC2, 0x01, 0x02, 0x03};
    std::memcpy(&reply[b + 55], mac, sizeof mac);
    // Each text must fit, with its closing zero, before the next field: at most 23 characters
    // here, since the next one starts at 85, and 29 for the board name, since the reserved byte is
    // at 115.
    std::strcpy(reinterpret_cast<char*>(&reply[b + 61]), "SIM-0001");
    std::strcpy(reinterpret_cast<char*>(&reply[b + 85]), z180 ? "Simulated Z180 board" : "Simulated PX-2 board");
    reply[b + 115] = 0x5A;              // reserved: outside the sum
    putLe(reply, b + 116, 0x4000, 4);   // ID block size
    putLe(reply, b + 120, 0x2000, 2);   // user block size
    putLe(reply, b + 122, 0x1000, 2);   // user block location
    const std::uint8_t marker[6] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    std::memcpy(&reply[b + 126], marker, sizeof marker);
    // The sum runs over the block with its CRC field zero, the reserved
    // byte left out.
    std::uint16_t crc = crc16(&reply[b], 115, 0);
    // The first call covers block offsets 0 to 114, and this one carries its result on over 116 to
    // 131, so both make one sum. The CRC bytes at 124 and 125 are still zero here because they are
    // stored further down.
    crc = crc16(&reply[b + 116], 16, crc);
    if (idBlockKind_ == "badcrc") {
        // Flipping one bit in each half makes both stored bytes differ from the true sum.
        crc = static_cast<std::uint16_t>(crc ^ 0x0101);
    }
    putLe(reply, b + 124, crc, 2);
    if (idBlockKind_ == "badmarker") {
        // This replaces the marker's last byte, 0xAA. It comes after the sum, so the stored CRC is
        // still that of the good marker.
        reply[b + 131] = 0x55;
    }
    return reply;
}

// Collects everything the frame causes in `out` and writes it at the end, in the form and to the
// writer the frame came with, even if the kernel's own messages go to another line. lineMutex_ is
// held throughout, which keeps the run thread's frames from slipping in between; mutex_ is held
// only in stretches.
bool Target::take(const Frame& frame, const LineWriter& write, Form form)
{
    startRunThread();
    std::lock_guard<std::mutex> line(lineMutex_);
    std::vector<Outgoing> out;
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A line attached for this form keeps its own writer for what the
        // board sends unasked (the TCP line's goes out at once).
        if (!line_ || lineForm_ != form) {
            line_ = write;
            lineForm_ = form;
        }
        // Frames kept back for this one go in front of its answer, so this has to run before
        // answer adds anything.
        releaseHeldFor(frame, out);
        taken = answer(frame, out);
    }
    // The start run takes mutex_ itself for each slice, so it must be called after the block above
    // has released it. startDue_ can be read here without mutex_ because it is set and cleared
    // only under lineMutex_.
    if (startDue_) {
        runStart(out);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The holds are applied once all frames are collected, so they also reach released frames
        // and those of the start run.
        applyHolds(out);
    }
    Bytes bytes;
    for (const Outgoing& one : out) {
        const Bytes more = encode(form, one.type, one.subtype, one.data);
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    if (!bytes.empty()) {
        write(bytes);
    }
    // The frame may have begun a run or acknowledged output, so the run thread has to look at
    // runThreadBusy again.
    wake_.notify_all();
    return taken;
}

void Target::attachLine(const LineWriter& write, Form form)
{
    std::lock_guard<std::mutex> line(lineMutex_);
    line_ = write;
    lineForm_ = form;
}

void Target::detachLine(Form form)
{
    {
        std::lock_guard<std::mutex> line(lineMutex_);
        // A line of another form may have taken over in the meantime; the end of the old
        // connection must not remove it.
        if (lineForm_ != form || !line_) {
            return;
        }
        line_ = nullptr;
        // The message on the gone line is never acknowledged.
        std::lock_guard<std::mutex> lock(mutex_);
        kernel_.outputUnanswerable();
    }
    // With nothing outstanding any more, output or a stop that was waiting for the acknowledgement
    // can move on.
    wake_.notify_all();
}

void Target::enterLoader()
{
    std::lock_guard<std::mutex> lock(mutex_);
    haltProgram();
}

void Target::beginStaging()
{
    std::lock_guard<std::mutex> lock(mutex_);
    haltProgram();
    staging_ = true;
}

// Breakpoints, watches and send flags survive a halt. stopDue_ has to be cleared as well, or the
// next pump would report a stop of the program that was just ended.
void Target::haltProgram()
{
    kernel_.reset();
    stopDue_ = false;
}

std::uint32_t Target::stagedAddress(std::uint32_t physical) const
{
    // The XOR swaps the two 512 KB halves: while staging is on, 0x01234 goes to 0x81234 and
    // 0x81234 goes to 0x01234.
    return staging_ ? (physical ^ kStagingBit) & kPhysicalMask : physical;
}

bool Target::answer(const Frame& frame, std::vector<Outgoing>& out)
{
    const int subtype = frame.subtype & 0x3F;
    // A frame with an answer bit replies to something the board sent. It is taken without further
    // answer, and a NAK of a STDIO message moves the output on just as an ACK does.
    if (frame.subtype & (kAck | kNak)) {
        // The IDE took a STDIO message: the next one may follow.
        if (frame.type == kDbg && subtype == 21) {
            // The kernel's own output has precedence; a message queued by the "stdio" command goes
            // out when the kernel does not claim the acknowledgement. The pump may also send the
            // stop sequence that was waiting behind the output.
            if (kernel_.outputAcknowledged()) {
                pump(out, false);
            } else if (!stdioQueue_.empty()) {
                out.push_back({kDbg, 21, stdioQueue_.front()});
                stdioQueue_.erase(stdioQueue_.begin());
            }
        }
        return true;
    }
    for (auto fault = faults_.begin(); fault != faults_.end(); ++fault) {
        // The countdown runs on matching frames only, since the tests before it fail first for
        // others. With a countdown of 3, two such requests are answered as usual and the third
        // meets the fault.
        if (fault->type == frame.type && fault->subtype == subtype && --fault->countdown == 0) {
            if (fault->nak) {
                out.push_back({frame.type, subtype | kNak, Bytes()});
            }
            faults_.erase(fault);
            // The request itself is not carried out. Returning true also keeps the plain answer
            // away, which is what makes a silent fault silent.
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
        // A request has 7 bytes before its data: the address space, a 2-byte count and 4 address
        // bytes.
        if (data.size() < 7) {
            out.push_back({kSys, subtype | kNak, Bytes()});
            return true;
        }
        const std::uint32_t count = le(data, 1, 2);
        std::uint32_t physical = 0;
        // In space 0 the address fills all 4 bytes. In other spaces it is 2 bytes, and byte 5 is
        // passed on separately to physicalOf.
        const std::uint32_t address = data[0] == 0 ? le(data, 3, 4) : le(data, 3, 2);
        // A WRITE must bring exactly the number of bytes it announces; one that is too short or
        // too long is refused before anything is stored.
        if (!physicalOf(data[0], address, data[5], physical) || (subtype == 3 && data.size() != 7 + count)) {
            out.push_back({kSys, subtype | kNak, Bytes()});
            return true;
        }
        // Byte by byte, since the staged flash's mapping may split a range.
        if (subtype == 3) {
            for (std::uint32_t i = 0; i < count; ++i) {
                // The mask is needed twice: the sum wraps at 1 MB, and the staged mapping is
                // applied to each wrapped address. With staging on, 0x7FFFF goes to 0xFFFFF and
                // its neighbour 0x80000 goes to 0, so one block write could not cover both.
                memory_.write(stagedAddress((physical + i) & kPhysicalMask), &data[7 + i], 1);
            }
            ack();
        } else {
            Bytes reply(data.begin(), data.begin() + 6);
            for (std::uint32_t i = 0; i < count; ++i) {
                reply.push_back(memory_.read(stagedAddress((physical + i) & kPhysicalMask), 1)[0]);
            }
            ack(reply);
        }
        return true;
    }
    case 4:   // INFOPROBE
        ack(infoProbe());
        return true;
    case 5:   // STARTBIOS: the board goes over to its BIOS and says nothing
        haltProgram();
        biosMode_ = data.empty() ? 0 : data[0];
        // From here on the loader's addresses reach memory unchanged, until beginStaging or the
        // "staging" command turns the mapping on again.
        staging_ = false;
        return true;
    case 6: {   // SETBAUDRATE
        const std::uint32_t rate = le(data, 0, 4);
        if (bauds_.count(rate) == 0) {
            out.push_back({kSys, subtype | kNak, Bytes()});
            return true;
        }
        // The rate is only noted for the "baud" command; the speed of the line is not changed
        // here.
        baud_ = rate;
        ack();
        return true;
    }
    case 9:   // ERASEFLASH
        // The request is recorded for the "erase" command and acknowledged; memory keeps its
        // contents. FLASHDATA below is recorded in the same way.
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
    const auto nak = [&] { out.push_back({kDbg, subtype | kNak, Bytes()}); };
    switch (subtype) {
    case 2: {   // TOGGLEBP: 0x04 removes, anything else adds or updates
        // The table is keyed by physical address, so two names of one place share an entry: page
        // 0x10 offset 0xF000 and page 0x11 offset 0xE000 are both 0x1F000.
        const std::uint32_t physical = breakpointPhysical(le(data, 0, 4));
        const std::uint8_t flags = static_cast<std::uint8_t>(le(data, 4, 1));
        const std::uint16_t value = static_cast<std::uint16_t>(le(data, 5, 2));
        auto found = std::find_if(breakpoints_.begin(), breakpoints_.end(),
                                  [&](const Breakpoint& b) { return b.physical == physical; });
        // Removing a breakpoint that is not in the table is acknowledged too. The update is tested
        // before the limit, so that an entry can still be changed when the table is full.
        if (flags & kBreakpointDeleted) {
            if (found != breakpoints_.end()) {
                breakpoints_.erase(found);
            }
        } else if (found != breakpoints_.end()) {
            found->flags = flags;
            found->value = value;
        } else if (breakpoints_.size() >= breakpointMax_) {
            nak();
            return true;
        } else {
            breakpoints_.push_back({physical, flags, value});
        }
        ack();
        return true;
    }
    case 3:   // CLEARBPS
        breakpoints_.clear();
        ack();
        return true;
    case 6:   // STARTPROGRAM: answered once the start run has stopped
        // No answer is added here: take sees startDue_ after releasing mutex_ and calls runStart,
        // which sends the acknowledgement last. Clearing stopDue_ drops a stop still waiting from
        // an earlier run.
        kernel_.beginStart();
        startDue_ = true;
        stopDue_ = false;
        return true;
    case 7:   // RUNPROGRAM
        // The acknowledgement goes in first because beginRun may add a stop sequence at once, and
        // that has to follow it.
        ack();
        beginRun(RunMode::run, out);
        return true;
    case 1: {   // SINGLESTEP: 0x08 source level, 0x02 over
        ack();
        const std::uint8_t bits = static_cast<std::uint8_t>(le(data, 0, 1));
        const bool over = (bits & kStepOver) != 0;
        // The two bits give four modes: 0x0A steps over at source level, 0x08 steps into at source
        // level, 0x02 steps over one instruction, and 0 or an empty payload steps one instruction.
        const RunMode mode = (bits & kStepSource) ? (over ? RunMode::sourceStepOver : RunMode::sourceStep)
                                                  : (over ? RunMode::instructionOver : RunMode::instruction);
        beginRun(mode, out);
        return true;
    }
    case 8:   // STOPPROGRAM: the stop sequence where the program is
        ack();
        kernel_.stopHere();
        // The stop goes out in this answer if no output is queued; otherwise it stays due until
        // the output before it has been taken.
        stopDue_ = true;
        pump(out, true);
        return true;
    case 9:   // ADDWATCH
        // The second byte of the enabled options is the number of watches allowed, 8 by default.
        // If the options are shorter than two bytes, every watch is refused.
        if (watches_.size() >= (enabledOptions_.size() > 1 ? enabledOptions_[1] : 0)) {
            nak();
            return true;
        }
        watches_.push_back({le(data, 0, 4), static_cast<std::uint8_t>(le(data, 4, 1))});
        ack();
        return true;
    case 10: {   // DELETEWATCH: the table closes up
        const std::size_t index = le(data, 0, 2);
        // An index past the end changes nothing and is still acknowledged. After a removal the
        // later watches move down, so watch 1 becomes watch 0 when watch 0 goes.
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
    case 13:   // EXECALLWATCHES: the answer, then every watch's result
        ack();
        out.push_back({kDbg, 18, watchData()});
        return true;
    case 14:   // SENDCHAR: program input, never answered; the next character
               // announced is asked for once this one is in
        stdin_.insert(stdin_.end(), data.begin(), data.end());
        for (std::uint8_t c : data) {
            kernel_.receiveChar(c);
        }
        if (charsWanted_ > 0) {
            --charsWanted_;
            out.push_back({kDbg, 14, Bytes()});
            kernel_.requestSent(GetTickCount());
        }
        return true;
    case 15:   // RESET: the run ends, memory stays
        haltProgram();
        ack();
        return true;
    case 55:   // loader command; 4 resets the target
        // Other loader commands are acknowledged without effect.
        if (!data.empty() && data[0] == kLoaderResetTarget) {
            haltProgram();
        }
        ack();
        return true;
    case 23:   // CHARREADY: the program asks for the first character
        ack();
        // With 3 characters announced, one request goes out now and leaves 2; each SENDCHAR then
        // sends one more until the count is 0, which makes 3 requests in all.
        charsWanted_ = static_cast<int>(le(data, 0, 1));
        if (charsWanted_ > 0) {
            --charsWanted_;
            out.push_back({kDbg, 14, Bytes()});
            kernel_.requestSent(GetTickCount());
        }
        return true;
    case 16:   // SETSENDFLAGS
        // An empty payload sets the flags to 0; a stop then sends ATBP alone.
        sendFlags_ = static_cast<std::uint8_t>(le(data, 0, 1));
        ack();
        return true;
    case 17:   // REGDATA
        ack(kernel_.registerRecord());
        return true;
    case 22:   // WRITEREGDATA: a whole record, while the program stands
        if (data.size() != Kernel::kRegisterRecordSize || kernel_.state() == KernelState::running) {
            nak();
            return true;
        }
        kernel_.writeRegisterRecord(data);
        ack();
        return true;
    case 25:   // ENABLEDOPTIONS
        ack(enabledOptions_);
        return true;
    default:
        return false;
    }
}

void Target::beginRun(RunMode mode, std::vector<Outgoing>& out)
{
    // This only puts the kernel into its running state. The slices are run by the run thread,
    // which take wakes after the answer has been written.
    if (!kernel_.beginRun(mode)) {
        // Nothing runs (exited, a fault, not started): the last stop again.
        stopDue_ = true;
        pump(out, true);
    }
}

void Target::runStart(std::vector<Outgoing>& out)
{
    for (;;) {
        // Taking the lock anew for each slice lets command look at the state during a long start
        // run. The run thread cannot run slices of its own meanwhile, because it needs lineMutex_
        // first.
        std::lock_guard<std::mutex> lock(mutex_);
        if (kernel_.state() != KernelState::running) {
            break;
        }
        kernel_.runSlice(kSliceInstructions, [this](std::uint32_t physical) { return breakpointActive(physical); });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    startDue_ = false;
    pump(out, true);
    if (sendFlags_ & kSendRegisters) {
        // Here the registers go out as an answer, subtype 17 + 0x80 = 0x91, while a stop sequence
        // sends them as plain 17. The acknowledgement of STARTPROGRAM must come last, as it tells
        // that the start run has ended.
        out.push_back({kDbg, 17 | kAck, kernel_.registerRecord()});
    }
    out.push_back({kDbg, 6 | kAck, Bytes()});
}

// Adds at most one output message a call; the next one waits for an acknowledgement or a later
// slice.
void Target::pump(std::vector<Outgoing>& out, bool sliceEnd)
{
    const Bytes message = kernel_.takeOutput(!sliceEnd && !stopDue_);
    if (!message.empty()) {
        out.push_back({kDbg, 21, message});
    }
    if (kernel_.takeInputRequest(GetTickCount())) {
        out.push_back({kDbg, 14, Bytes()});
    }
    // While output is still queued the stop stays due, so the text a program wrote before it
    // stopped arrives ahead of the stop.
    if (stopDue_ && !kernel_.outputQueued()) {
        stopDue_ = false;
        stopSequence(out);
    }
}

void Target::stopSequence(std::vector<Outgoing>& out)
{
    if (sendFlags_ & kSendRegisters) {
        out.push_back({kDbg, 17, kernel_.registerRecord()});
    }
    if (sendFlags_ & kSendStack) {
        out.push_back({kDbg, 20, kernel_.readLogical(kernel_.stackPointer(), kStackDataSize)});
    }
    if (sendFlags_ & kSendAsm) {
        out.push_back({kDbg, 19, Bytes{0x00, 0x00}});
    }
    // An empty table sends no frame here, whereas EXECALLWATCHES answers with an empty result.
    if ((sendFlags_ & kSendWatches) && !watches_.empty()) {
        out.push_back({kDbg, 18, watchData()});
    }
    // ATBP closes the sequence whatever the flags are, so the data that belongs to the stop is
    // there before it.
    out.push_back({kDbg, 5, Bytes()});
}

Bytes Target::watchData()
{
    Bytes results;
    for (const Watch& watch : watches_) {
        const Bytes record = kernel_.runWatch(watch.address, watch.size);
        results.insert(results.end(), record.begin(), record.end());
    }
    return results;
}

bool Target::breakpointActive(std::uint32_t physical) const
{
    return std::any_of(breakpoints_.begin(), breakpoints_.end(), [&](const Breakpoint& b) {
        return b.physical == physical && (b.flags & kBreakpointInactive) == 0;
    });
}

void Target::startRunThread()
{
    // Both take and command call this, and the thread is created once. It is detached and its loop
    // never ends, so the Target must live as long as the process.
    std::call_once(runThreadStarted_, [this] { std::thread([this] { runLoop(); }).detach(); });
}

bool Target::runThreadBusy() const
{
    // Waiting output or a due stop counts as work only while no message is unacknowledged. Without
    // that condition the thread would keep looping with nothing it may send.
    return kernel_.state() == KernelState::running ||
           ((stopDue_ || kernel_.outputQueued()) && !kernel_.outputOutstanding());
}

void Target::runLoop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The wait holds mutex_ alone and gives it up before the next block takes lineMutex_
            // and then mutex_. Taking the line lock while still holding mutex_ would reverse the
            // order used by take and could deadlock.
            wake_.wait(lock, [this] { return runThreadBusy(); });
        }
        {
            std::lock_guard<std::mutex> line(lineMutex_);
            std::vector<Outgoing> out;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The state is tested again because a frame or command may have halted the program
                // between the wait and this lock.
                if (kernel_.state() == KernelState::running &&
                    kernel_.runSlice(kSliceInstructions, [this](std::uint32_t physical) {
                        return breakpointActive(physical);
                    }) == SliceEnd::stopped) {
                    stopDue_ = true;
                }
                pump(out, true);
                applyHolds(out);
                if (!line_) {
                    // What was taken goes nowhere: no acknowledgement comes.
                    kernel_.outputUnanswerable();
                }
            }
            // mutex_ is already free here, so a slow line does not block command; lineMutex_ still
            // keeps these frames in order with those of take.
            sendOnLine(out);
        }
        // The pause is taken without a lock so that take can get in between slices. It also limits
        // a program to about 10 million instructions a second: 10000 for each millisecond at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Target::applyHolds(std::vector<Outgoing>& out)
{
    std::vector<Outgoing> kept;
    for (Outgoing& one : out) {
        // Only the first matching hold counts a frame; a second hold on the same kind starts
        // counting once the first is used up. This differs from faults, where a frame counts for
        // each match up to the one that strikes.
        auto hold = std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) {
            return h.type == one.type && h.subtype == one.subtype;
        });
        if (hold == holds_.end() || --hold->countdown > 0) {
            kept.push_back(std::move(one));
            continue;
        }
        // The plan is copied because erasing it invalidates the iterator. For a drop neither
        // branch below applies and the frame simply is not kept.
        const Hold planned = *hold;
        holds_.erase(hold);
        if (planned.kind == HoldKind::delay) {
            sendLater(std::move(one), planned.delayMs);
        } else if (planned.kind == HoldKind::until) {
            held_.push_back({std::move(one), planned.untilType, planned.untilSubtype});
        }
    }
    out = std::move(kept);
}

void Target::releaseHeldFor(const Frame& frame, std::vector<Outgoing>& out)
{
    for (auto held = held_.begin(); held != held_.end();) {
        // The subtype is compared with its answer bits, so waiting for the acknowledgement of a
        // STDIO message takes subtype 21 + 128 = 149.
        if (held->untilType == frame.type && held->untilSubtype == frame.subtype) {
            out.push_back(std::move(held->frame));
            held = held_.erase(held);
        } else {
            ++held;
        }
    }
}

void Target::sendLater(Outgoing frame, int delayMs)
{
    std::thread([this, frame = std::move(frame), delayMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // The callers of applyHolds hold this lock until their own frames are written, so even a
        // delay of 0 ms sends the frame after them. It goes to the line attached by then, in that
        // line's form, and is lost if there is none. It does not pass the holds again.
        std::lock_guard<std::mutex> line(lineMutex_);
        sendOnLine({frame});
    }).detach();
}

void Target::sendOnLine(const std::vector<Outgoing>& out)
{
    if (!line_) {
        return;   // no line: what the kernel says is lost
    }
    for (const Outgoing& one : out) {
        line_(encode(lineForm_, one.type, one.subtype, one.data));
    }
}

// Holds mutex_ but not lineMutex_, so a command can be answered while a frame is being written or
// between the slices of a start run. Each answer begins with "ok" or "error".
std::string Target::command(std::istream& in)
{
    startRunThread();
    std::string word;
    in >> word;
    std::lock_guard<std::mutex> lock(mutex_);
    if (word == "peek") {
        std::string address;
        std::size_t count = 0;
        in >> address >> count;
        // The address is hexadecimal and physical, without the staged mapping: what the loader
        // writes to 0x01234 while staging is found by "peek 81234". The same holds for "poke".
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
        // The new list replaces the old one as a whole; without a list every SETBAUDRATE is
        // refused. The rate already noted in baud_ stays.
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
        // "none" tells a board that saw no ERASEFLASH from one that was asked with the value 0.
        return eraseSeen_ ? "ok " + std::to_string(eraseValue_) : "ok none";
    }
    if (word == "flash") {
        return "ok " + toHex(flashParameters_);
    }
    if (word == "options") {
        std::string text;
        if (in >> text) {
            Bytes set;
            if (!fromHex(text, set)) {
                return "error bad data";
            }
            // The second byte is also the limit for ADDWATCH. Watches already in the table stay
            // when it is lowered.
            enabledOptions_ = set;
            return "ok";
        }
        return "ok " + toHex(enabledOptions_);
    }
    if (word == "regs") {
        std::string text;
        if (in >> text) {
            Bytes set;
            if (!fromHex(text, set) || set.size() != Kernel::kRegisterRecordSize) {
                return "error bad data";
            }
            kernel_.writeRegisterRecord(set);
            return "ok";
        }
        return "ok " + toHex(kernel_.registerRecord());
    }
    if (word == "cpu") {
        std::string name;
        in >> name;
        if (name != "kx5" && name != "z180") {
            return "error bad cpu";
        }
        kernel_.setCpu(name == "z180" ? sim::Cpu::Z180 : sim::Cpu::Kx5);
        // A stop still waiting to be sent is dropped together with the old CPU.
        stopDue_ = false;
        return "ok";
    }
    if (word == "state") {
        const Bytes record = kernel_.registerRecord();
        char place[16];
        std::snprintf(place, sizeof place, "%02x:%04x", record[2], static_cast<unsigned>(le(record, 25, 2)));
        std::string answer = std::string("ok ") + kernelStateName(kernel_.state()) + " " + place;
        // The last word depends on the state: the exit code after an exit, the reason after a stop
        // or fault, and nothing otherwise.
        if (kernel_.state() == KernelState::exited) {
            answer += " " + std::to_string(kernel_.exitCode());
        } else if (kernel_.state() == KernelState::stopped || kernel_.state() == KernelState::fault) {
            answer += " " + kernel_.lastStop().reason;
        }
        return answer;
    }
    if (word == "stops") {
        std::string answer = "ok " + std::to_string(kernel_.stops().size());
        for (const KernelStop& stop : kernel_.stops()) {
            char place[16];
            std::snprintf(place, sizeof place, "%02x:%04x", stop.page, stop.pc);
            answer += " " + stop.reason + "@" + place;
        }
        return answer;
    }
    if (word == "stdout") {
        return "ok " + toHex(kernel_.allOutput());
    }
    if (word == "steps") {
        return "ok " + std::to_string(kernel_.steps());
    }
    if (word == "staging") {
        std::string setting;
        if (!(in >> setting)) {
            return staging_ ? "ok on" : "ok off";
        }
        if (setting != "on" && setting != "off") {
            return "error bad setting";
        }
        staging_ = setting == "on";
        return "ok";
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
        // "fault 1 7 2 silent" lets one RUNPROGRAM through and leaves the second without an
        // answer. The subtype is given without answer bits, since answer masks them off before
        // comparing.
        if (fault.countdown < 1 || (kind != "nak" && kind != "silent")) {
            return "error bad fault";
        }
        fault.nak = kind == "nak";
        faults_.push_back(fault);
        return "ok";
    }
    if (word == "hold") {
        // "hold T S N drop", "hold T S N delay MS", "hold T S N until T2 S2".
        Hold hold{};
        // Here the subtype is the one sent, answer bits included: "hold 1 134 1 delay 200" sends
        // the next acknowledgement of STARTPROGRAM, 128 + 6, 200 ms late.
        std::string kind;
        in >> hold.type >> hold.subtype >> hold.countdown >> kind;
        if (kind == "drop") {
            hold.kind = HoldKind::drop;
        } else if (kind == "delay" && in >> hold.delayMs && hold.delayMs >= 0) {
            hold.kind = HoldKind::delay;
        } else if (kind == "until" && in >> hold.untilType >> hold.untilSubtype) {
            hold.kind = HoldKind::until;
        } else {
            return "error bad hold";
        }
        if (!in || hold.countdown < 1) {
            return "error bad hold";
        }
        holds_.push_back(hold);
        return "ok";
    }
    // A lower limit removes nothing from the table; it only refuses new entries.
    if (word == "bpmax") {
        in >> breakpointMax_;
        return "ok";
    }
    if (word == "bps" || word == "watches") {
        std::ostringstream list;
        list << "ok " << std::hex;
        if (word == "bps") {
            list << breakpoints_.size();
            for (const Breakpoint& b : breakpoints_) {
                // Counts and fields are all hexadecimal, as in "ok 1 12e00:0:0". The one-byte
                // fields are widened because the stream would print them as characters.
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
