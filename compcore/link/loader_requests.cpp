// The loader's message set (SYS) and its link operations.
#include "compcore/link/loader_requests.h"

#include "compcore/link/link_call.h"
#include "compcore/link/link_clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
void putLe16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putLe32(std::uint8_t* at, std::uint32_t value)
{
    putLe16(at, static_cast<std::uint16_t>(value));
    putLe16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

// A READ: header out, then 6 uninterpreted bytes and `chunk` bytes back.
void readChunk(TConnection& connection, const std::uint8_t* header, std::size_t chunk, std::uint8_t* out)
{
    std::uint8_t buffer[kMemoryHeaderSize + kMemoryChunk];
    std::memcpy(buffer, header, kMemoryHeaderSize);
    connection.request(kLinkSys, kSysRead, buffer, kMemoryHeaderSize, kReadReplySkip + kMemoryChunk);
    requireReplyLength(connection, kLinkSys, kSysRead, kReadReplySkip + chunk);
    std::memcpy(out, buffer + kReadReplySkip, chunk);
}

void writeMemory(TConnection& connection, const std::uint8_t* header, std::uint16_t count,
                 const std::uint8_t* bytes)
{
    std::vector<std::uint8_t> packet(kMemoryHeaderSize + count);
    std::memcpy(packet.data(), header, kMemoryHeaderSize);
    if (count != 0) {
        std::memcpy(packet.data() + kMemoryHeaderSize, bytes, count);
    }
    connection.request(kLinkSys, kSysWrite, packet.data(), packet.size());
}

// Where a logical read goes on: below the window the offset steps by itself
// (mode 3); inside it the physical address steps, and is sent back in window
// form, so that a chunk crossing a page or the top of the offset range
// continues at the next physical byte.
struct LogicalPosition {
    std::uint8_t page;
    std::uint16_t offset;

    void advance(std::uint16_t by)
    {
        if (offset < kWindowStart) {
            offset = static_cast<std::uint16_t>(offset + by);
            return;
        }
        const std::uint32_t physical = (std::uint32_t{page} * 0x1000 + offset + by) & kPhysicalMask;
        page = static_cast<std::uint8_t>(((physical - kWindowStart) & kPhysicalMask) >> 12);
        offset = static_cast<std::uint16_t>(kWindowStart + (physical & 0xFFF));
    }
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Packets of the pipelined write that go out in one write of the medium.
constexpr std::size_t kPacketsPerWrite = 32;

enum class Collected { all, timedOut, aborted, quit, closed };

// Pumps every window's messages until each sent packet (and each answer
// owed to an earlier wait, which comes first on the stream) is answered, no
// answer comes for one time-out of the connection, the write is aborted, the
// reader ends (the board closed the link) or the session ends. A refusal, or
// every sent packet answered once the owed answers stay away, ends it too.
Collected collectAcks(TConnection& connection, int sent, const ProgressSink& progress)
{
    const std::uint32_t perAnswer = static_cast<std::uint32_t>(std::max<std::int32_t>(connection.getTimeout(), 0));
    const HANDLE wakers[] = {connection.answerEvent(), connection.readerEndEvent()};
    std::uint32_t deadline = deadlineAfter(perAnswer);
    int answered = 0;
    int reported = -1;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The session ends: the quit stays posted for the loop that
                // owns it, and the write is not done.
                PostQuitMessage(static_cast<int>(message.wParam));
                return Collected::quit;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        const TConnection::AnswerCount count = connection.answerCount();
        const int nowAnswered = count.positive + count.negative;
        if (nowAnswered != answered) {
            answered = nowAnswered;
            deadline = deadlineAfter(perAnswer);
        }
        const int shown = std::min(count.positive, sent);
        if (shown != reported && progress) {
            reported = shown;
            char text[64];
            std::snprintf(text, sizeof text, "%d of %d packets acknowledged", shown, sent);
            progress(text);
        }
        // An owed answer that the reader held before the counting began is
        // delivered to the slot, which takes it off what is owed.
        const int owed = static_cast<int>(connection.owedAnswers(kLinkSys, kSysWrite));
        if (answered >= sent + owed || (answered >= sent && count.negative != 0)) {
            return Collected::all;
        }
        if (gAbortRequested || connection.abortRequested()) {
            return Collected::aborted;
        }
        if (!connection.readerRunning()) {
            return Collected::closed;
        }
        if (deadlineExpired(deadline)) {
            return answered >= sent ? Collected::all : Collected::timedOut;
        }
        // Wakes at once for the next answers, the reader's end or a message.
        const std::uint32_t now = nowMs();
        const std::uint32_t left = deadline - now < 0x80000000u ? deadline - now : 0;
        MsgWaitForMultipleObjects(2, wakers, FALSE, std::max<DWORD>(left, 1), QS_ALLINPUT);
    }
}
} // namespace

void putPhysicalHeader(std::uint8_t* header, std::uint16_t count, std::uint32_t physical)
{
    header[0] = kMemoryPhysical;
    putLe16(header + 1, count);
    putLe32(header + 3, physical);
}

void putLogicalHeader(std::uint8_t* header, std::uint16_t count, std::uint8_t page, std::uint16_t offset)
{
    header[0] = offset >= kWindowStart ? kMemoryWindow : kMemoryRoot;
    putLe16(header + 1, count);
    putLe16(header + 3, offset);
    header[5] = page;
    header[6] = page;
}

int linkPollSys()
{
    return runLinkOperation([](TConnection& connection) { connection.request(kLinkSys, kSysNoop, nullptr, 0); });
}

int linkReadPhysical(std::uint32_t physical, std::uint16_t count, std::uint8_t* out)
{
    return runLinkOperation([&](TConnection& connection) {
        for (std::size_t done = 0; done < count;) {
            const std::size_t chunk = std::min<std::size_t>(kMemoryChunk, count - done);
            std::uint8_t header[kMemoryHeaderSize];
            putPhysicalHeader(header, static_cast<std::uint16_t>(chunk),
                              static_cast<std::uint32_t>(physical + done));
            readChunk(connection, header, chunk, out + done);
            done += chunk;
        }
    });
}

int linkReadLogical(std::uint8_t page, std::uint16_t offset, std::uint16_t count, std::uint8_t* out)
{
    return runLinkOperation([&](TConnection& connection) {
        LogicalPosition at{page, offset};
        for (std::size_t done = 0; done < count;) {
            const std::size_t chunk = std::min<std::size_t>(kMemoryChunk, count - done);
            std::uint8_t header[kMemoryHeaderSize];
            putLogicalHeader(header, static_cast<std::uint16_t>(chunk), at.page, at.offset);
            readChunk(connection, header, chunk, out + done);
            done += chunk;
            at.advance(static_cast<std::uint16_t>(chunk));
        }
    });
}

int linkWritePhysical(std::uint32_t physical, std::uint16_t count, const std::uint8_t* bytes)
{
    return runLinkOperation([&](TConnection& connection) {
        std::uint8_t header[kMemoryHeaderSize];
        putPhysicalHeader(header, count, physical);
        writeMemory(connection, header, count, bytes);
    }, kLinkNotConnected);
}

int linkWriteLogical(std::uint8_t page, std::uint16_t offset, std::uint16_t count, const std::uint8_t* bytes)
{
    return runLinkOperation([&](TConnection& connection) {
        std::uint8_t header[kMemoryHeaderSize];
        putLogicalHeader(header, count, page, offset);
        writeMemory(connection, header, count, bytes);
    }, kLinkNotConnected);
}

int linkWriteFilePackets(const char* path, std::uint32_t offset, std::uint32_t base, std::uint32_t count,
                         PacketFilter filter, std::uint16_t filterArgument, std::uint32_t fileOffset,
                         const ProgressSink& progress)
{
    return runLinkOperation([&](TConnection& connection) {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
        if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
            throw xConnectionErr(kLinkFileNotOpened);
        }
        // A file shorter than the range would send stale bytes as its
        // contents: it fails before anything is sent.
        const long size = std::ftell(file.get());
        if (size < 0 || std::uint64_t{fileOffset} + count > static_cast<std::uint64_t>(size) ||
            std::fseek(file.get(), static_cast<long>(fileOffset), SEEK_SET) != 0) {
            throw xConnectionErr(kLinkFileNotOpened);
        }
        if (!connection.readerRunning()) {
            const std::int32_t code = connection.readerExitCode();
            throw xConnectionErr(code != 0 ? code : kLinkNoAnswer);
        }
        // The WRITEs go out without a wait, a batch per write of the medium,
        // and the reader counts their answers.
        connection.startCounting(kLinkSys, kSysWrite);
        struct StopCounting {
            TConnection& connection;
            ~StopCounting() { connection.stopCounting(); }
        } stopCounting{connection};

        std::vector<std::vector<std::uint8_t>> batch;
        int sent = 0;
        while (count > 0) {
            const std::uint32_t chunk = std::min<std::uint32_t>(kMemoryChunk, count);
            std::vector<std::uint8_t> packet(kMemoryHeaderSize + chunk);
            putPhysicalHeader(packet.data(), static_cast<std::uint16_t>(chunk), (base + offset) & kPhysicalMask);
            if (std::fread(packet.data() + kMemoryHeaderSize, 1, chunk, file.get()) != chunk) {
                throw xConnectionErr(kLinkFileNotOpened);
            }
            if (!filter || filter(offset, filterArgument)) {
                batch.push_back(std::move(packet));
                ++sent;
            }
            offset += chunk;
            count -= chunk;
            if (batch.size() == kPacketsPerWrite || (count == 0 && !batch.empty())) {
                connection.sendFrames(kLinkSys, kSysWrite, batch);
                batch.clear();
            }
        }
        if (sent == 0) {
            return;
        }
        const Collected end = collectAcks(connection, sent, progress);
        connection.stopCounting();
        const TConnection::AnswerCount acks = connection.answerCount();
        const int owed = static_cast<int>(connection.owedAnswers(kLinkSys, kSysWrite));
        // What is still missing may come late, to no request.
        const int missing = sent + owed - acks.positive - acks.negative;
        connection.setOwedAnswers(kLinkSys, kSysWrite, static_cast<std::uint32_t>(std::max(missing, 0)));
        if (acks.negative != 0) {
            // Reported here: the refusal's event is not left for a poll.
            connection.dismissLinkEvent(acks.refusalEvent);
        }
        switch (end) {
        case Collected::aborted:
            gAbortRequested = 0;
            throw xConnectionErr(kLinkAborted);
        case Collected::quit:
            throw xConnectionErr(kLinkQuit);
        case Collected::closed: {
            const std::int32_t code = connection.readerExitCode();
            throw xConnectionErr(code != 0 ? code : kLinkTargetClosed);
        }
        case Collected::timedOut:
            throw xConnectionErr(acks.negative != 0 ? kLinkNegativeReply : kLinkNoAnswer);
        case Collected::all:
            break;
        }
        if (acks.negative != 0) {
            throw xConnectionErr(kLinkNegativeReply);
        }
    }, kLinkNotConnected);
}

int linkGetDebugTag(std::uint16_t tagOffset, std::uint8_t* out)
{
    return linkReadPhysical(kPhysicalMask - tagOffset, 2, out);
}

int linkSetDebugTag(std::uint16_t tag, std::uint16_t tagOffset)
{
    std::uint8_t bytes[2];
    putLe16(bytes, tag);
    return linkWritePhysical(kPhysicalMask - tagOffset, 2, bytes);
}

int linkSetBaudRate(std::uint32_t rate)
{
    return runLinkOperation([&](TConnection& connection) {
        std::uint8_t payload[4];
        putLe32(payload, rate);
        connection.request(kLinkSys, kSysSetBaudRate, payload, sizeof payload);
    });
}

int linkStartBios(std::uint8_t where)
{
    return runLinkOperation([&](TConnection& connection) {
        std::uint8_t payload = where;
        connection.request(kLinkSys, kSysStartBios, &payload, 1);
    });
}

int linkEraseFlash(std::uint32_t value)
{
    return runLinkOperation([&](TConnection& connection) {
        std::uint8_t payload[4];
        putLe32(payload, value);
        connection.request(kLinkSys, kSysEraseFlash, payload, sizeof payload);
    });
}

int linkSendFlashParameters(std::uint16_t flashSize, std::uint16_t sectorSize, std::uint16_t sectors,
                            std::uint16_t writeMode)
{
    return runLinkOperation([&](TConnection& connection) {
        std::uint8_t payload[8];
        putLe16(payload, sectorSize);
        putLe16(payload + 2, sectors);
        putLe16(payload + 4, flashSize);
        putLe16(payload + 6, writeMode);
        connection.request(kLinkSys, kSysFlashData, payload, sizeof payload);
    });
}
