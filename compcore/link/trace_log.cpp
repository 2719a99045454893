// The link trace log.
#include "compcore/link/trace_log.h"

#include "compcore/link/link_operations.h"
#include "compcore/link/tc_requests.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// ---- Writing.

bool traceActive()
{
    // Closing the log or switching tracing off each ends output. The hooks also test this before
    // they build text, so an idle trace costs no formatting.
    return gTcTraceSettings.enabled && gTcState.traceMutex != INVALID_HANDLE_VALUE;
}

// Holds the trace mutex: whole entries from the GUI and reader threads
// never interleave. The same thread may take it again.
class TraceLock {
public:
    // The wait is reached only while tracing is active. An abandoned mutex still passes the test,
    // because Windows grants ownership in that case too; only a failed wait leaves the lock not
    // held.
    TraceLock() : held_(traceActive() && WaitForSingleObject(gTcState.traceMutex, INFINITE) != WAIT_FAILED) {}
    ~TraceLock()
    {
        // Goes by what the constructor got, not by the current settings: a switch turned off in
        // between must not leave the mutex owned.
        if (held_) {
            ReleaseMutex(gTcState.traceMutex);
        }
    }
    // A copy would release the mutex a second time.
    TraceLock(const TraceLock&) = delete;
    TraceLock& operator=(const TraceLock&) = delete;
    bool held() const { return held_; }

private:
    bool held_;
};

// Takes the lock itself, so a caller needs it only to join several writes into one entry. Without
// an open file, or with empty text, nothing happens.
void writeTrace(const std::string& text)
{
    TraceLock lock;
    if (!lock.held() || gTcState.traceFile == INVALID_HANDLE_VALUE || text.empty()) {
        return;
    }
    DWORD written = 0;
    // WriteFile translates no line ends, which is why the texts here spell out "\r\n" themselves.
    WriteFile(gTcState.traceFile, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Yields at most 511 characters; longer text is cut. Output that can grow beyond that has to be
// put together from several calls or without this function.
std::string format(const char* pattern, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, pattern);
    const int length = std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    if (length <= 0) {
        return std::string();
    }
    // vsnprintf returns the length the full text would need, not what it stored: for 600
    // characters the buffer holds 511 and the NUL, so 511 are taken.
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

// ---- Decoding. A frame image: the flag, the start byte, a sequence byte,
// type, subtype, 16-bit data length, header sum, then the data.

constexpr std::size_t kTypeOffset = 3;
constexpr std::size_t kSubtypeOffset = 4;
// The length takes bytes 5 and 6, low byte first, and the header sum bytes 7 and 8, so the data
// starts at 9.
constexpr std::size_t kLengthOffset = 5;
constexpr std::size_t kDataOffset = 9;
// Caps the program output copied from one STDIO frame; that text does not pass through format and
// its limit.
constexpr std::size_t kStdioTextLimit = 256;
constexpr std::size_t kIdBlockInReply = 8;

// The data of one frame as far as the image holds it.
class FrameData {
public:
    // Only a view: the bytes stay with the caller and must outlive it. The readers below check
    // nothing, so each detail function asks has() for the range before it reads.
    FrameData(const std::uint8_t* bytes, std::size_t count) : bytes_(bytes), count_(count) {}
    bool has(std::size_t offset, std::size_t width) const { return offset + width <= count_; }
    std::size_t size() const { return count_; }
    const std::uint8_t* bytes() const { return bytes_; }
    unsigned u8(std::size_t offset) const { return bytes_[offset]; }
    // Low byte first: 34 12 reads as 0x1234.
    unsigned u16(std::size_t offset) const { return bytes_[offset] | bytes_[offset + 1] << 8; }
    unsigned long u32(std::size_t offset) const
    {
        // The low half comes first as well: 45 23 01 00 reads as 0x00012345.
        return static_cast<unsigned long>(u16(offset)) | static_cast<unsigned long>(u16(offset + 2)) << 16;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t count_;
};

using Detail = std::string (*)(const FrameData& data);
// Tells for which direction of a message the data is spelled out; the name line appears either
// way.
enum class When { request, reply, always };

// One table row. A null name makes the whole frame print nothing, a null detail prints the name
// alone.
struct Decoder {
    const char* name;
    Detail detail;
    When when;
};

// Bit i selects names[i], and bits from count upwards are ignored. The names bring their own
// separating spaces: breakpoint flags 0x0A give "active conditional ".
std::string bitNames(unsigned bits, const char* const* names, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (bits & (1u << i)) {
            text += names[i];
        }
    }
    return text;
}

// READ and WRITE: the memory header by its mode.
std::string memoryDetail(const FrameData& data, const char* direction)
{
    // The mode byte and the 16-bit count are common to all modes; the address from offset 3
    // differs in width, so each case checks its own part.
    if (!data.has(0, 3)) {
        return std::string();
    }
    const unsigned count = data.u16(1);
    switch (data.u8(0)) {
    case 0:
        // A 32-bit address: 00 10 00 45 23 01 00 in a READ prints "16 bytes from 0x12345".
        return data.has(3, 4) ? format("%d bytes %s 0x%05lx\r\n", count, direction, data.u32(3)) : std::string();
    case 1:
        // The offset is stored before the page but printed after it: address bytes 00 20 03 show
        // as 0x03:2000.
        return data.has(3, 3) ? format("%d bytes %s 0x%02x:%04x\r\n", count, direction, data.u8(5), data.u16(3))
                              : std::string();
    case 3:
        return data.has(3, 2) ? format("%d bytes %s 0x%04x\r\n", count, direction, data.u16(3)) : std::string();
    default:
        return std::string();
    }
}

std::string readDetail(const FrameData& data)
{
    return memoryDetail(data, "from");
}

std::string writeDetail(const FrameData& data)
{
    return memoryDetail(data, "to");
}

std::string infoProbeDetail(const FrameData& data)
{
    // A reply too short for the whole block gets its name line only, never a partly filled dump.
    if (!data.has(kIdBlockInReply, sizeof(IdBlock))) {
        return std::string();
    }
    IdBlock block;
    // Copied out because the data may lie at an address not aligned for the structure.
    std::memcpy(&block, data.bytes() + kIdBlockInReply, sizeof block);
    return idBlockDump(block);
}

std::string startBiosDetail(const FrameData& data)
{
    if (!data.has(0, 1)) {
        return std::string();
    }
    static const char* const kPlaces[] = {nullptr, "Start BIOS in ram\r\n", "Start BIOS in flash\r\n"};
    const unsigned where = data.u8(0);
    // Place 0 has no text, and building a string from its null pointer would be undefined, hence
    // the second test.
    return where < std::size(kPlaces) && kPlaces[where] ? kPlaces[where] : std::string();
}

std::string baudDetail(const FrameData& data)
{
    return data.has(0, 4) ? format("Baudrate = %ld\r\n", static_cast<long>(data.u32(0))) : std::string();
}

std::string flashDataDetail(const FrameData& data)
{
    if (!data.has(0, 8)) {
        return std::string();
    }
    return format("sectorsize = %d\r\nnumber of sectors = %d\r\nflashsize = %d\r\nwrite mode = 0x%0x\r\n",
                  data.u16(0), data.u16(2), data.u16(4), data.u16(6));
}

std::string singleStepDetail(const FrameData& data)
{
    if (!data.has(0, 1)) {
        return std::string();
    }
    const unsigned bits = data.u8(0);
    // Bit 3 picks source over instruction, bit 1 over instead of into: 0x0A prints "Source step
    // over", 0 prints "Instruction step into".
    return format("%s step %s\r\n", bits & 0x08 ? "Source" : "Instruction", bits & 0x02 ? "over" : "into");
}

std::string toggleBreakpointDetail(const FrameData& data)
{
    if (!data.has(0, 5)) {
        return std::string();
    }
    // The position is the bit number, so a new flag name must go at the index of its bit.
    static const char* const kFlags[] = {"inactive ", "active ", "deleted ", "conditional ", "hard"};
    return format("address = 0x%05lx\r\n", data.u32(0)) + "flags = " +
           bitNames(data.u8(4), kFlags, std::size(kFlags)) + "\r\n";
}

std::string addWatchDetail(const FrameData& data)
{
    return data.has(0, 5) ? format("address = 0x%05lx, size = 0x%04x\r\n", data.u32(0), data.u8(4)) : std::string();
}

std::string indexDetail(const FrameData& data)
{
    return data.has(0, 2) ? format("index = %d\r\n", data.u16(0)) : std::string();
}

std::string sendCharDetail(const FrameData& data)
{
    return data.has(0, 1) ? format("char = %c\r\n", data.u8(0)) : std::string();
}

std::string sendFlagsDetail(const FrameData& data)
{
    if (!data.has(0, 1)) {
        return std::string();
    }
    // In bit order: the value 0x08, kSendRegisterDataOnly, prints "SendRegisterData ".
    static const char* const kFlags[] = {"SendStackData ", "SendWatchData ", "SendAsmData ",
                                         "SendRegisterData ", "SendStatus ", "SendAck "};
    return "Set flags = " + bitNames(data.u8(0), kFlags, std::size(kFlags)) + "\r\n";
}

std::string stdioDetail(const FrameData& data)
{
    const std::size_t count = std::min(data.size(), kStdioTextLimit);
    // Built from pointer and count, since the text need not end in a NUL, and kept away from
    // format so that a percent sign in it stays plain text.
    return std::string(reinterpret_cast<const char*>(data.bytes()), count) + "\r\n";
}

std::string charReadyDetail(const FrameData& data)
{
    return data.has(0, 1) ? format("char count = %d", data.u8(0)) : std::string();
}

std::string enabledOptionsDetail(const FrameData& data)
{
    if (!data.has(0, 3)) {
        return std::string();
    }
    static const char* const kOptions[] = {"breakpoints  ", "instruction single stepping  ", "watches"};
    // The option bits come first in the data but are printed last: 07 20 10 gives 32 watches and
    // 16 breakpoints, then all three option names.
    return format("max watches = %d, max breakpoints = %d\r\n", data.u8(1), data.u8(2)) + "options = " +
           bitNames(data.u8(0), kOptions, std::size(kOptions)) + "\r\n";
}

// Indexed directly by the subtype of a type 0 message (READ is 2), so rows must neither be
// reordered nor left out.
const Decoder kSysDecoders[] = {
    {"SYS/NAK", nullptr, When::always},
    {"SYS/NOOP", nullptr, When::always},
    {"SYS/READ", readDetail, When::request},
    {"SYS/WRITE", writeDetail, When::request},
    {"SYS/INFOPROBE", infoProbeDetail, When::reply},
    {"SYS/STARTBIOS", startBiosDetail, When::always},
    {"SYS/SETBAUDRATE", baudDetail, When::request},
    {"SYS/SETOPTIONS", nullptr, When::always},
    {"SYS/RELOCATE", nullptr, When::always},
    {"SYS/ERASEFLASH", nullptr, When::always},
    {"SYS/FLASHDATA", flashDataDetail, When::request},
};

// The same for type 1. The empty first row keeps SINGLESTEP at subtype 1; a frame with subtype 0
// prints nothing.
const Decoder kDbgDecoders[] = {
    {nullptr, nullptr, When::always},
    {"DBG/SINGLESTEP", singleStepDetail, When::request},
    {"DBG/TOGGLEBP", toggleBreakpointDetail, When::request},
    {"DBG/CLEARBPS", nullptr, When::always},
    {"DBG/TOGGLEALLBPS", nullptr, When::always},
    {"DBG/ATBP", nullptr, When::always},
    {"DBG/STARTPROGRAM", nullptr, When::always},
    {"DBG/RUNPROGRAM", nullptr, When::always},
    {"DBG/STOPPROGRAM", nullptr, When::always},
    {"DBG/ADDWATCH", addWatchDetail, When::request},
    {"DBG/DELETEWATCH", indexDetail, When::request},
    {"DBG/DELETEALLWATCHES", nullptr, When::always},
    {"DBG/EXECWATCH", indexDetail, When::request},
    {"DBG/EXECALLWATCHES", nullptr, When::always},
    {"DBG/SENDCHAR", sendCharDetail, When::request},
    {"DBG/RESET", nullptr, When::always},
    {"DBG/SETSENDFLAGS", sendFlagsDetail, When::request},
    {"DBG/REGDATA", nullptr, When::always},
    {"DBG/WATCHDATA", nullptr, When::always},
    {"DBG/ASMDATA", nullptr, When::always},
    {"DBG/STACKDATA", nullptr, When::always},
    {"DBG/STDIO", stdioDetail, When::request},
    {"DBG/WRITEREGDATA", nullptr, When::always},
    {"DBG/CHARREADY", charReadyDetail, When::request},
    {"DBG/NOOP", nullptr, When::always},
    {"DBG/ENABLEDOPTIONS", enabledOptionsDetail, When::reply},
};

// Undoes the serial escaping: 7D 5E becomes 7E, and 7D 5D becomes 7D. An escape byte at the very
// end has no partner and is kept as it is. The result is never longer than the input.
std::vector<std::uint8_t> unescaped(const std::uint8_t* image, std::size_t count)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (image[i] == 0x7D && i + 1 < count) {
            bytes.push_back(static_cast<std::uint8_t>(image[++i] ^ 0x20));
        } else {
            bytes.push_back(image[i]);
        }
    }
    return bytes;
}

} // namespace

// ---- Decoders.

std::string decodeTraceFrame(const std::uint8_t* image, std::size_t count, bool serial)
{
    // The header offsets hold only without escapes, since each escape before a field would shift
    // it by one byte.
    const std::vector<std::uint8_t> bytes =
        serial ? unescaped(image, count) : std::vector<std::uint8_t>(image, image + count);
    // Tested after unescaping, which can shrink the image; with fewer than nine bytes the header
    // is incomplete.
    if (bytes.size() < kDataOffset) {
        return std::string();
    }
    const unsigned type = bytes[kTypeOffset];
    const std::uint8_t subtypeByte = bytes[kSubtypeOffset];
    // The low six bits select the message; the acknowledgement bits are tested on the full byte
    // further down.
    const unsigned subtype = subtypeByte & 0x3F;
    const Decoder* decoder = nullptr;
    // A type other than 0 or 1, or a subtype past its table, leaves the decoder null and the frame
    // without text.
    if (type == 0 && subtype < std::size(kSysDecoders)) {
        decoder = &kSysDecoders[subtype];
    } else if (type == 1 && subtype < std::size(kDbgDecoders)) {
        decoder = &kDbgDecoders[subtype];
    }
    if (!decoder || !decoder->name) {
        return std::string();
    }
    const bool answer = (subtypeByte & (kAckBit | kNakBit)) != 0;
    const char* suffix = !answer ? "" : (subtypeByte & kAckBit) ? " (ACK)" : " (NAK)";
    std::string text = std::string(decoder->name) + suffix + "\r\n";

    // A request row matches frames that are no answer, a reply row matches answers. The ACK to a
    // READ therefore shows just its name, while an INFOPROBE shows its block only in the answer.
    const bool wanted = decoder->when == When::always || (decoder->when == When::reply) == answer;
    if (decoder->detail && wanted) {
        // The data as far as both the length field and the image reach.
        const std::size_t declared = bytes[kLengthOffset] | bytes[kLengthOffset + 1] << 8;
        // The size check above keeps the subtraction from wrapping. With a declared length of 20
        // in a 15-byte image, 6 bytes are decoded; bytes after the declared data are left out.
        const std::size_t present = std::min(declared, bytes.size() - kDataOffset);
        text += decoder->detail(FrameData(bytes.data() + kDataOffset, present));
    }
    return text;
}

std::string traceHexLines(const std::uint8_t* bytes, std::size_t count)
{
    constexpr std::size_t kPerLine = 16;
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += format("%02x ", bytes[i]);
        // Breaks after every 16th byte and after the last: 16 bytes make one line without an empty
        // one behind it, 17 make two.
        if ((i + 1) % kPerLine == 0 || i + 1 == count) {
            text += "\r\n";
        }
    }
    return text;
}

// Put together from several format calls, because each is cut at 511 characters.
std::string idBlockDump(const IdBlock& b)
{
    // Text fields may lack their NUL: each is bounded to its field.
    auto width = [](const auto& field) { return static_cast<int>(sizeof field); };
    const auto* reserved = reinterpret_cast<const char*>(&b.reserved);
    const auto* marker = reinterpret_cast<const char*>(b.marker);
    // The cast to 16 bits stops sign extension: a productID of -1 prints as 0xFFFF, not
    // 0xFFFFFFFF.
    std::string text = format("tableVersion  = %d\r\nproductID     = 0x%04X\r\nvendorID      = %d\r\n", b.tableVersion,
                              static_cast<unsigned>(static_cast<std::uint16_t>(b.productID)), b.vendorID);
    // Elements 0 and 1 together form the year: 20, 24, 3, 15, 9, 5, 0 prints as 03/15/2024
    // 09:05:00.
    text += format("timestamp     = %02d/%02d/%02d%02d  %02d:%02d:%02d\r\n", b.timestamp[2], b.timestamp[3],
                   b.timestamp[0], b.timestamp[1], b.timestamp[4], b.timestamp[5], b.timestamp[6]);
    text += format("flashID       = 0x%04hX\r\nflashType     = %d\r\nflashSize     = %ld\r\nsectorSize    = %d\r\n"
                   "numSectors    = %d\r\nflashSpeed    = %d\r\n",
                   static_cast<unsigned short>(b.flashID), b.flashType, static_cast<long>(b.flashSize),
                   b.sectorSize, b.numSectors, b.flashSpeed);
    text += format("flash2ID      = 0x%04hX\r\nflash2Type    = %d\r\nflash2Size    = %ld\r\nsector2Size   = %d\r\n"
                   "num2Sectors   = %d\r\nflash2Speed   = %d\r\n",
                   static_cast<unsigned short>(b.flash2ID), b.flash2Type, static_cast<long>(b.flash2Size),
                   b.sector2Size, b.num2Sectors, b.flash2Speed);
    // ramSize counts units of 4096 bytes and is shown in bytes: 128 prints as 524288.
    text += format("ramID         = 0x%04X\r\nramSize       = %ld\r\nramSpeed      = %d\r\ncpuID         = %d\r\n",
                   static_cast<unsigned>(b.ramID), static_cast<long>(b.ramSize) * 4096L, b.ramSpeed, b.cpuID);
    // Stored in hertz: 22118400 prints as 22.1184 MHz.
    text += format("crystalFreq   = %8.4f MHz\r\n", static_cast<double>(b.crystalFreq) / 1000000.0);
    text += format("macAddr       = %02hX:%02hX:%02hX:%02hX:%02hX:%02hX\r\n",
                   static_cast<unsigned short>(b.macAddr[0]), static_cast<unsigned short>(b.macAddr[1]),
                   static_cast<unsigned short>(b.macAddr[2]), static_cast<unsigned short>(b.macAddr[3]),
                   static_cast<unsigned short>(b.macAddr[4]), static_cast<unsigned short>(b.macAddr[5]));
    text += format("serialNumber  = %.*s\r\nproductName   = %.*s\r\nreserved      = %.*s\r\n", width(b.serialNumber),
                   b.serialNumber, width(b.productName), b.productName, width(b.reserved), reserved);
    text += format("idBlockSize   = %d\r\nuserBlockSize = %04x\r\nuserBlockLoc  = %04x\r\nidBlockCRC    = %d\r\n",
                   static_cast<int>(b.idBlockSize), static_cast<unsigned>(b.userBlockSize),
                   static_cast<unsigned>(b.userBlockLoc), static_cast<int>(b.idBlockCRC));
    text += format("marker        = %.*s\r\n", width(b.marker), marker);
    return text;
}

// ---- Hooks.

namespace {
// A send's dump is the frame's image as it goes on the line (escaped on a
// serial line); a received frame's dump holds its bytes decoded already.
// Frames are sent and received on different threads, each with its own
// header and dump in turn.
thread_local bool gDumpIsSentImage = false;
} // namespace

void onSendHeader()
{
    // Set whether or not tracing is active, and used up by the next onDump on this thread.
    gDumpIsSentImage = true;
    writeTrace(" send \r\n");
}

void onReceiveHeader()
{
    writeTrace(" receive\r\n");
}

void onDump(const std::uint8_t* bytes, std::size_t count)
{
    // Each byte is decoded once: only a sent image still holds escapes.
    const bool escaped = gDumpIsSentImage;
    // Cleared before the early return; otherwise a frame sent while tracing was off would make a
    // later received dump on this thread be unescaped a second time.
    gDumpIsSentImage = false;
    if (!traceActive()) {
        return;
    }
    // Without a connection the mode is 2, which matches neither branch below, so the text stays
    // empty and nothing is written.
    const int mode = gCurrentConnection ? gCurrentConnection->mode() : 2;
    std::string text;
    if (gTcTraceSettings.verbose && mode == 1) {
        // Mode 1 can only have come from a connection here, so the pointer is not null.
        text += decodeTraceFrame(bytes, count, escaped && gCurrentConnection->medium() == LinkMedium::serial);
    }
    // Packet dumps follow their own switch. In mode 0 either non-packet switch is enough, as the
    // direction is not looked at here.
    if ((mode == 1 && gTcTraceSettings.packetData) ||
        (mode == 0 && (gTcTraceSettings.nonPacketWrites || gTcTraceSettings.nonPacketReads))) {
        // Shows the bytes as handed in, so the hex of a sent serial frame still contains its
        // escapes.
        text += traceHexLines(bytes, count);
    }
    // Decoded text and hex go out in one write and thus stay together in the log.
    writeTrace(text);
}

void onPortState(const void* controlBlock, std::size_t size, int comPort, int opened)
{
    if (!traceActive()) {
        return;
    }
    std::string text = format(" COM%d %sopened\r\n", comPort, opened ? "" : "not ");
    // The block arrives untyped; the size test makes sure a whole DCB is there before the cast.
    if (gTcTraceSettings.verbose && controlBlock && size >= sizeof(DCB)) {
        const DCB& block = *static_cast<const DCB*>(controlBlock);
        text += format("Baud rate: %d\r\n", static_cast<int>(block.BaudRate));
        text += format("DTR flow control type: %d\r\n", static_cast<int>(block.fDtrControl));
        text += format("RTS flow control: %d\r\n", static_cast<int>(block.fRtsControl));
        text += format("Stop Bits (0,1,2 = 1, 1.5, 2): %d\r\n", static_cast<int>(block.StopBits));
    }
    writeTrace(text);
}

void onPortClosed()
{
    writeTrace(" port closed \r\n");
}

void onTimeStamp()
{
    if (!traceActive()) {
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Starts a new line but does not end it, so that the next text, such as " send ", follows on
    // the same line. The last number is milliseconds and may take three digits.
    writeTrace(format("\r\n(%02d:%02d:%02d:%02d)", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds));
}

void installTraceHooks()
{
    // The hooks are told apart by position alone. Four of them share the signature without
    // arguments, so the compiler would accept them swapped.
    linkSetTraceHooks(onSendHeader, onReceiveHeader, onDump, onPortState, onPortClosed, onTimeStamp,
                      gTcTraceSettings.nonPacketWrites, gTcTraceSettings.nonPacketReads);
}

void tcTraceText(const char* text)
{
    // onTimeStamp and writeTrace take the mutex again inside this; Windows counts the nested
    // waits, and it becomes free only when this outer lock goes.
    TraceLock lock;   // one entry: the stamp and the text
    onTimeStamp();
    // A null text is logged as an empty line under its stamp.
    writeTrace(std::string("\r\n") + (text ? text : "") + "\r\n");
}
