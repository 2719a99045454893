// The cold-loader and pilot-BIOS senders.
#include "compcore/link/loader_senders.h"

#include "compcore/link/link_clock.h"
#include "compcore/link/link_operations.h"

#include <windows.h>

#include <cstdio>
#include <memory>

namespace {
// Reads a whole file; false when it cannot be opened.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out)
{
    // unique_ptr does not call its deleter on a null pointer, so a failed fopen never reaches
    // fclose.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        return false;
    }
    out.clear();
    std::uint8_t chunk[4096];
    std::size_t got = 0;
    // An empty file counts as read and leaves `out` empty. The marker searches in
    // coldLoaderTriplets and buildPilotImage then turn it down.
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        out.insert(out.end(), chunk, chunk + got);
    }
    return true;
}

// The process runs at real-time priority for a raw transfer (unless a USB
// adapter makes the byte timing moot) and gets its class back on every path.
class RealTimePriority {
public:
    explicit RealTimePriority(bool wanted)
        : wanted_(wanted), saved_(wanted ? GetPriorityClass(GetCurrentProcess()) : 0)
    {
        if (wanted_) {
            SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
        }
    }
    ~RealTimePriority()
    {
        // GetPriorityClass returns 0 when it fails, and 0 is also stored when no change was
        // wanted; neither is a class to put back.
        if (wanted_ && saved_ != 0) {
            SetPriorityClass(GetCurrentProcess(), saved_);
        }
    }
    RealTimePriority(const RealTimePriority&) = delete;
    RealTimePriority& operator=(const RealTimePriority&) = delete;

private:
    bool wanted_;
    DWORD saved_;
};

// A connection's retry count set to 0 for one request and put back after.
class NoRetries {
public:
    // Holds a reference, so the connection must outlive the guard. The destructor restores the
    // count even when the request throws.
    explicit NoRetries(TConnection& connection) : connection_(connection), saved_(connection.getRetries())
    {
        connection_.setRetries(0);
    }
    ~NoRetries() { connection_.setRetries(saved_); }
    NoRetries(const NoRetries&) = delete;
    NoRetries& operator=(const NoRetries&) = delete;

private:
    TConnection& connection_;
    std::int32_t saved_;
};

// Appends the low 16 bits, low byte first; higher bits are dropped, which lets putLe32 and the
// callers pass wider values.
void putLe16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so 115200 (0x0001C200) goes out as 00 C2 01 00.
void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}

// rawWrite throws on a framed connection, so openPort(0) has to come before the first call.
void sendRaw(TSerialConnection& serial, const std::array<std::uint8_t, 3>& bytes)
{
    serial.rawWrite(bytes.data(), bytes.size());
}

// The serial port set for a raw transfer: the recorded options with this
// baud rate and lines, one stop bit, serial.
void setRawOptions(TSerialConnection& serial, std::int32_t baud, std::int32_t dtr, std::int32_t rts)
{
    // Works on a copy, so the recorded link options keep their own baud rate and lines. The
    // callers follow with openPort(0), which programs the port from the connection's options.
    TCOptionsType options = gLinkOptions;
    options.useTcp = 0;
    options.biosBaud = baud;
    options.dtrControl = dtr;
    options.rtsControl = rts;
    options.stopBits = 0;
    serial.setOptions(options);
}

int sendColdLoaderSerial(const std::string& path, std::int32_t baud)
{
    if (!gSerialConnection) {
        return kLinkSerialOpenFailed;
    }
    // The whole file is checked before the board is touched: a missing file
    // must not leave it reset and waiting, and a file without its end marker
    // would leave it loading garbage.
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> triplets;
    if (!readWholeFile(path, file) || !coldLoaderTriplets(file, triplets)) {
        return kLinkColdLoaderFileMissing;
    }
    TSerialConnection& serial = *gSerialConnection;
    RealTimePriority priority(gUsbSerialFlag == 0);
    // The reset pulse on DTR.
    setRawOptions(serial, baud, 1, 1);
    // Mode 0 also stops a framed reader, without which the raw writes below would throw.
    serial.openPort(0);
    busyWait(500);
    setRawOptions(serial, baud, 0, 1);
    // The port is already held, so this call does not reopen it; it applies the new control block,
    // which drops DTR and ends the pulse.
    serial.openPort(0);
    busyWait(500);

    sendRaw(serial, kResetTail);
    serial.purgeInput();
    sendRaw(serial, kColdLoaderStart);
    busyWait(30);
    // The first DSR sample has to fall after the start triplet and before the data. Only a change
    // between the two samples counts, not the level itself, so a failed status read, which gives 0
    // both times, shows no answer.
    const DWORD first = serial.modemStatus();
    // coldLoaderTriplets appends whole triplets only, so the size is a multiple of 3 and the last
    // step stays in bounds.
    for (std::size_t i = 0; i < triplets.size(); i += 3) {
        serial.rawWrite(&triplets[i], 3);
    }
    sendRaw(serial, kColdLoaderEndLead);
    busyWait(100);
    const DWORD second = serial.modemStatus();
    // coldLoaderTriplets leaves the end marker out of its result; it is sent here, after the
    // second DSR sample.
    sendRaw(serial, kColdLoaderEnd);
    busyWait(250);
    serial.drainOutput();
    // The board answers the loader by toggling DSR.
    if (gLinkOptions.verifyDsr != 0 && (first & kModemDsr) == (second & kModemDsr)) {
        return kLinkColdLoaderNoDsr;
    }
    return kLinkOk;
}

int sendColdLoaderTcp(const std::string& path)
{
    std::vector<std::uint8_t> file;
    if (!readWholeFile(path, file)) {
        return kLinkFileNotOpened;
    }
    // The 2 bytes are the length that precedes the file in the same message.
    if (file.size() > kMaxSendData - 2) {
        return kLinkTooMuchData;
    }
    if (!gTcpConnection) {
        return kLinkNoAnswer;
    }
    std::vector<std::uint8_t> message;
    putLe16(message, static_cast<std::uint32_t>(file.size()));
    // The file goes out whole, end marker included, and is not searched for one as on the serial
    // path.
    message.insert(message.end(), file.begin(), file.end());
    NoRetries once(*gTcpConnection);
    gTcpConnection->request(kLinkDbg, kDbgColdLoader, message.data(), message.size());
    return kLinkOk;
}

int sendPilotSerial(const std::string& path, std::int32_t baud)
{
    if (!gSerialConnection) {
        return kLinkSerialOpenFailed;
    }
    TSerialConnection& serial = *gSerialConnection;
    setRawOptions(serial, baud, 0, 1);
    if (gUsbSerialFlag != 0 && gUsbSerialDelay > 0) {
        // A USB adapter needs time before it takes the new settings.
        Sleep(static_cast<DWORD>(gUsbSerialDelay));
    }
    serial.openPort(0);
    RealTimePriority priority(gUsbSerialFlag == 0);

    std::vector<std::uint8_t> file;
    PilotImage pilot;
    // A bad file ends the transfer before any byte is sent, though the port is already open.
    if (!readWholeFile(path, file) ||
        !buildPilotImage(file, static_cast<std::uint32_t>(gLinkOptions.pilotBiosPhysicalAddress), pilot)) {
        return kLinkPilotBiosFileUnusable;
    }
    // A byte left in the input queue would be taken for the board's echo of the header sum.
    serial.purgeInput();
    const std::array<std::uint8_t, 7> header = pilot.header.bytes();
    for (std::uint8_t byte : header) {
        serial.rawWrite(&byte, 1);
    }
    std::uint8_t echo = 0;
    // A wrong echo gives the check error. A silent board makes rawRead throw instead, and
    // linkSendPilotBios returns that exception's code.
    if (serial.rawRead(&echo, 1) != 1 || echo != pilot.header.sum) {
        return kLinkPilotBiosCheckFailed;
    }
    try {
        serial.rawWrite(pilot.image.data(), 1);
        // buildPilotImage refuses an empty image, so this cannot wrap below zero; a one-byte image
        // gives 0.
        const std::size_t rest = pilot.image.size() - 1;
        if (rest != 0) {
            serial.rawWrite(pilot.image.data() + 1, rest);
        }
        std::uint8_t check[2] = {};
        if (serial.rawRead(check, 2) != 2) {
            return kLinkPilotBiosCheckFailed;
        }
        // The check starts from the seed and leaves out the image's first byte, the 0xCC sent on
        // its own above.
        const std::uint16_t expected = linkChecksum(pilot.image.data() + 1, rest, kPilotCheckSeed);
        // The board sends the low byte first: 34 12 reads as 0x1234.
        if (static_cast<std::uint16_t>(check[0] | check[1] << 8) != expected) {
            return kLinkPilotBiosCheckFailed;
        }
    } catch (const xConnectionErr&) {
        return kLinkPilotBiosCheckFailed;
    }
    // Outside the try block, so a stalled output queue keeps its own error code instead of
    // becoming a check failure.
    serial.drainOutput();
    return kLinkOk;
}

int sendPilotTcp(const std::string& path, std::int32_t baud)
{
    std::vector<std::uint8_t> file;
    if (!readWholeFile(path, file)) {
        return kLinkFileNotOpened;
    }
    PilotImage pilot;
    if (!buildPilotImage(file, static_cast<std::uint32_t>(gLinkOptions.pilotBiosPhysicalAddress), pilot)) {
        return kLinkPilotBiosFileUnusable;
    }
    if (!gTcpConnection) {
        return kLinkNoAnswer;
    }
    std::vector<std::uint8_t> header;
    putLe32(header, static_cast<std::uint32_t>(baud));
    // Counts the header bytes only; the zero appended after them is not included, so the message
    // is 4 + 2 + 7 + 1 = 14 bytes.
    putLe16(header, 7);
    const std::array<std::uint8_t, 7> headerBytes = pilot.header.bytes();
    header.insert(header.end(), headerBytes.begin(), headerBytes.end());
    header.push_back(0);
    {
        NoRetries once(*gTcpConnection);
        gTcpConnection->request(kLinkDbg, kDbgPilotHeader, header.data(), header.size());
    }
    // The board's loader takes the whole record: baud rate, length, image.
    std::vector<std::uint8_t> body;
    putLe32(body, static_cast<std::uint32_t>(baud));
    putLe16(body, pilot.header.length);
    body.insert(body.end(), pilot.image.begin(), pilot.image.end());
    NoRetries once(*gTcpConnection);
    gTcpConnection->request(kLinkDbg, kDbgPilotBody, body.data(), body.size());
    return kLinkOk;
}
} // namespace

std::array<std::uint8_t, 7> PilotHeader::bytes() const
{
    return {static_cast<std::uint8_t>(address),       static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 24),
            static_cast<std::uint8_t>(length),        static_cast<std::uint8_t>(length >> 8),
            sum};
}

bool buildPilotImage(const std::vector<std::uint8_t>& file, std::uint32_t address, PilotImage& out)
{
    std::size_t start = 0;
    // Bytes before the first 0xCC are dropped: 00 00 CC 01 gives the image CC 01, length 2.
    // Without a 0xCC, `start` reaches the file's size and the length is 0.
    while (start < file.size() && file[start] != kPilotImageStart) {
        ++start;
    }
    const std::size_t length = file.size() - start;
    if (length == 0 || length > 0xFFFF) {
        return false;
    }
    out.header.address = address;
    out.header.length = static_cast<std::uint16_t>(length);
    // The sum is not set yet, so the loop below reads just the first six bytes. It wraps at 256:
    // address 0xF000 and length 0x2010 add up to 0x120, stored as 0x20.
    const std::array<std::uint8_t, 7> bytes = out.header.bytes();
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    out.header.sum = sum;
    out.image.assign(file.begin() + static_cast<std::ptrdiff_t>(start), file.end());
    return true;
}

bool coldLoaderTriplets(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& triplets)
{
    triplets.clear();
    // The marker is matched on triplet boundaries only: 00 01 02 80 24 80 yields one triplet,
    // while 01 80 24 80 holds no marker. One or two bytes left at the end are never examined.
    for (std::size_t i = 0; i / 3 < kMaxColdLoaderTriplets && i + 3 <= file.size(); i += 3) {
        if (file[i] == kColdLoaderEnd[0] && file[i + 1] == kColdLoaderEnd[1] && file[i + 2] == kColdLoaderEnd[2]) {
            return true;
        }
        triplets.insert(triplets.end(), file.begin() + static_cast<std::ptrdiff_t>(i),
                        file.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
    // No marker was found, so the triplets gathered so far are dropped and a caller cannot send a
    // partial loader.
    triplets.clear();
    return false;
}

int linkSendColdLoader(const std::string& path, std::int32_t baud)
{
    try {
        // The baud rate matters only on the serial path; the network message does not carry it.
        return gLinkOptions.useTcp != 0 ? sendColdLoaderTcp(path) : sendColdLoaderSerial(path, baud);
    } catch (const xConnectionErr& error) {
        return error.code();
    }
}

int linkSendPilotBios(const std::string& path, std::int32_t baud)
{
    linkEnter();
    int code = kLinkOk;
    try {
        code = gLinkOptions.useTcp != 0 ? sendPilotTcp(path, baud) : sendPilotSerial(path, baud);
    } catch (const xConnectionErr& error) {
        // Turning the exception into a code here lets control reach linkLeave, which pairs with
        // linkEnter above.
        code = error.code();
    }
    linkLeave();
    return code;
}
