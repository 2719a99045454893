// The link over a serial line: framed requests through the reader thread,
// raw bytes on the caller's thread, switching between the two on one port,
// a close that wakes a sleeping reader, and a reader that a busy machine
// holds up.
#include "tests/compcore/link/serial/serial_fixture.h"

#include "compcore/link/link_clock.h"
#include "board/board_codec.h"

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace {
// Sends requests over the serial pair and compares three views of them: the link's return codes,
// the board's record of frames and what the trace hooks saw. Tests open the link framed or raw,
// and a framed request needs its slot registered before it is sent. The port hooks write to the
// variables here, which outlive a test and so are reset by the test that counts. To hold up the
// reader, a helper thread watches the reader's marker and suspends it from outside, after the test
// has found its id by comparing thread lists.
constexpr int kNoop = 1;
constexpr int kWrite = 3;

int gPortStateCalls = 0;
std::size_t gPortStateSize = 0;
int gPortStatePort = 0;
// Starts at -1, so a hook that never ran matches neither 0 nor 1.
int gPortStateOpened = -1;
int gPortClosedCalls = 0;

void recordPortState(const void*, std::size_t size, int comPort, int opened)
{
    ++gPortStateCalls;
    gPortStateSize = size;
    gPortStatePort = comPort;
    gPortStateOpened = opened;
}

void recordPortClosed()
{
    ++gPortClosedCalls;
}

// The ids of the process's threads.
std::vector<DWORD> threadIds()
{
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // A thread snapshot covers the whole system whatever process id is passed, so the
        // process's own threads have to be picked out here.
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ids.push_back(entry.th32ThreadID);
        }
    }
    CloseHandle(snapshot);
    return ids;
}

bool contains(const std::vector<DWORD>& ids, DWORD id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A loaded machine, as the reader sees it: while it lives, each time the
// reader starts its wait for a port event (marker 7) it is held up there
// for a while, as a busy scheduler may hold up any thread at any moment.
class ReaderStalls {
public:
    // If the thread cannot be opened the handle is null, and run ends at once without holding
    // anything up.
    explicit ReaderStalls(DWORD readerId) : reader_(OpenThread(THREAD_SUSPEND_RESUME, FALSE, readerId))
    {
        runner_ = std::thread([this] { run(); });
    }
    ~ReaderStalls()
    {
        // The flag goes first so that join can return, and the handle is closed last because run
        // uses it until then. The flag is not looked at between suspend and resume, so the reader
        // is never left suspended.
        stop_.store(true);
        runner_.join();
        if (reader_) {
            CloseHandle(reader_);
        }
    }
    // The running thread holds this object's address and the destructor closes the handle, so a
    // copy would share both.
    ReaderStalls(const ReaderStalls&) = delete;
    ReaderStalls& operator=(const ReaderStalls&) = delete;

    int stalls() const { return stalls_.load(); }

private:
    void run()
    {
        while (!stop_.load() && reader_) {
            if (gLinkState.readerMarker.load() != 7) {
                // Gives up the time slice but does not sleep, as a sleep could miss the moment
                // when the marker is 7.
                SwitchToThread();
                continue;
            }
            // At a moment of the wait's start nobody chooses.
            const std::uint32_t delayUs = random_() % kSpreadUs;
            // The delay is 0 to 1999 microseconds, finer than Sleep can wait, so it is measured by
            // spinning on the performance counter. At 10 MHz, for example, 5000 ticks times
            // 1000000 over the frequency are 500 microseconds. The spin ends early when the marker
            // leaves 7, and the hold then happens at that point.
            LARGE_INTEGER frequency, start, now;
            QueryPerformanceFrequency(&frequency);
            QueryPerformanceCounter(&start);
            do {
                QueryPerformanceCounter(&now);
            } while (gLinkState.readerMarker.load() == 7 &&
                     (now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart < delayUs);
            SuspendThread(reader_);
            Sleep(kHoldMs);
            ResumeThread(reader_);
            // Counted after the resume, so the test sees only holds that are over.
            stalls_.fetch_add(1);
            // One hold per wait.
            while (!stop_.load() && gLinkState.readerMarker.load() == 7) {
                SwitchToThread();
            }
        }
    }

    static constexpr DWORD kHoldMs = 30;
    static constexpr std::uint32_t kSpreadUs = 2000;
    HANDLE reader_;
    // The fixed seed gives the same row of delays in each run; what varies is where the reader is
    // when they end.
    std::mt19937 random_{60};
    std::atomic<bool> stop_{false};
    std::atomic<int> stalls_{0};
    std::thread runner_;
};
} // namespace

TEST(SerialPortName, IsTheDeviceNameOfTheNumber)
{
    // Windows needs the device prefix for port numbers above 9, and it works for the lower ones
    // too.
    EXPECT_EQ(serialPortName(1), "\\\\.\\COM1");
    EXPECT_EQ(serialPortName(12), "\\\\.\\COM12");
    EXPECT_EQ(serialPortName(21), "\\\\.\\COM21");
}

TEST_F(SerialLinkTest, FramedNoopGoesOutAsOneFlaggedFrameAndItsAckCompletesIt)
{
    startBoardLine("framed");
    gPortStateCalls = 0;
    gPortClosedCalls = 0;
    // Set before the open, because the open itself makes the port-state call that is counted
    // below.
    linkSetTraceHooks(nullptr, nullptr, recordDump, recordPortState, recordPortClosed, nullptr, 0, 0);
    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    EXPECT_EQ(gPortStateCalls, 1);
    EXPECT_EQ(gPortStateSize, 28u);
    EXPECT_EQ(gPortStatePort, idePort);
    EXPECT_EQ(gPortStateOpened, 1);

    registerReplySlot(kLinkSys, kNoop);
    EXPECT_EQ(linkSend(kLinkSys, kNoop, nullptr, 0), 0);
    ASSERT_FALSE(gDumps.empty());
    // These 22 digits are 11 bytes, the same number the board counted on the wire.
    EXPECT_EQ(hexOf(gDumps[0]), "7e0200000100000f033615");
    ASSERT_TRUE(board.waitFrames(1));
    SimBoard::Frame frame = board.frame(0);
    EXPECT_EQ(frame.type, kLinkSys);
    EXPECT_EQ(frame.subtype, kNoop);
    EXPECT_EQ(frame.wireBytes, 11u);

    EXPECT_EQ(linkClose(), 0);
    EXPECT_EQ(gPortClosedCalls, 1);
}

TEST_F(SerialLinkTest, FlagAndEscapeBytesCrossTheLineIntactBothWays)
{
    startBoardLine("framed");
    // The answer carries both special bytes as well, so the way back is tested with the same kind
    // of data.
    board.setRule(kLinkSys, kWrite, "ack", "7e7d017d7e");
    linkSetTraceHooks(nullptr, nullptr, recordDump, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    registerReplySlot(kLinkSys, kWrite);

    // The buffer serves both ways: linkSend reads the request from it and the reply overwrites it.
    // What was sent is therefore checked from the dump and the board's record, not from here.
    std::uint8_t data[5] = {0x7E, 0x11, 0x7D, 0x22, 0x7E};
    ASSERT_EQ(linkSend(kLinkSys, kWrite, data, sizeof data), 0);
    ASSERT_FALSE(gDumps.empty());
    const std::string sent = hexOf(gDumps[0]);
    // On the wire 7e becomes 7d5e and 7d becomes 7d5d, the second byte being the original with bit
    // 0x20 flipped. So 7e 11 7d 22 7e goes out as 7d5e 11 7d5d 22 7d5e.
    EXPECT_NE(sent.find("7d5e117d5d227d5e"), std::string::npos) << sent;
    ASSERT_TRUE(board.waitFrames(1));
    EXPECT_EQ(hexOf(board.frame(0).data), "7e117d227e");
    // The reply's data fills the request's buffer unescaped.
    EXPECT_EQ(hexOf(std::vector<std::uint8_t>(data, data + 5)), "7e7d017d7e");
    // Counts the five data bytes without their escapes.
    EXPECT_EQ(gCurrentConnection->replyLength(kLinkSys, kWrite), 5);
}

TEST_F(SerialLinkTest, ReplyWithABadFrameSumEndsTheReaderAndFailsTheNextRequest)
{
    startBoardLine("framed");
    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    registerReplySlot(kLinkSys, kNoop);
    // The bad frame is judged when the byte after it arrives.
    ASSERT_EQ(board.command("badsum 0 129 -"), "ok");
    ASSERT_EQ(board.command("raw 00"), "ok");
    ASSERT_TRUE(pumpUntil([] { return !gCurrentConnection->readerRunning(); }));
    EXPECT_EQ(gCurrentConnection->readerExitCode(), 4123);
    // With the reader gone no answer could be taken, so the request returns the reader's exit
    // code.
    EXPECT_EQ(linkSend(kLinkSys, kNoop, nullptr, 0), 4123);
}

TEST_F(SerialLinkTest, RawIoFailsOnAFramedLinkAndARawReadFromASilentBoardFails)
{
    startBoardLine("framed");
    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    std::uint8_t byte = 0;
    // Raw calls report by exception. Reaching the ADD_FAILURE line means that the call went
    // through on a framed link.
    try {
        gSerialConnection->rawWrite(&byte, 1);
        ADD_FAILURE() << "raw write on a framed link";
    } catch (const xConnectionErr& error) {
        EXPECT_EQ(error.code(), 4098);
    }
    try {
        gSerialConnection->rawRead(&byte, 1);
        ADD_FAILURE() << "raw read on a framed link";
    } catch (const xConnectionErr& error) {
        EXPECT_EQ(error.code(), 4098);
    }

    // Switches the open link to raw mode. Nothing has been sent to the board, so no byte comes and
    // the read ends with 2002.
    ASSERT_EQ(linkOpen(owner, serialOptions(), 0, nullptr), 0);
    EXPECT_EQ(linkGetMode(), 0);
    try {
        gSerialConnection->rawRead(&byte, 1);
        ADD_FAILURE() << "raw read from a silent board";
    } catch (const xConnectionErr& error) {
        EXPECT_EQ(error.code(), 2002);
    }
}

TEST_F(SerialLinkTest, FramedThenRawThenFramedOnOnePortKeepsWorking)
{
    startBoardLine("framed");
    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    // Kept to show below that switching modes goes on with the same connection object.
    TSerialConnection* const connection = gSerialConnection;
    registerReplySlot(kLinkSys, kNoop);
    ASSERT_EQ(linkSend(kLinkSys, kNoop, nullptr, 0), 0);

    // Raw: the frame by hand, and the board's answer read byte by byte.
    ASSERT_EQ(linkOpen(owner, serialOptions(), 0, nullptr), 0);
    EXPECT_EQ(gSerialConnection, connection);
    // Raw reads happen on the caller's thread, and a reader still running would take the bytes
    // meant for them.
    EXPECT_FALSE(connection->readerRunning());
    const board::Bytes request = board::encode(board::Form::serial, kLinkSys, kNoop, {});
    // An answer has the request's subtype with bit 0x80 set, so the no-op's 1 comes back as 0x81.
    const board::Bytes answer = board::encode(board::Form::serial, kLinkSys, kNoop | 0x80, {});
    ASSERT_EQ(connection->rawWrite(request.data(), request.size()), request.size());
    std::vector<std::uint8_t> got(answer.size());
    ASSERT_EQ(connection->rawRead(got.data(), got.size()), answer.size());
    EXPECT_EQ(hexOf(got), hexOf(answer));

    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    EXPECT_EQ(gSerialConnection, connection);
    EXPECT_TRUE(connection->readerRunning());
    // Sent without registering the slot again, so the slot from the first framed open must have
    // lasted through both switches.
    EXPECT_EQ(linkSend(kLinkSys, kNoop, nullptr, 0), 0);
    // Three frames: one from each framed open and the one written by hand between them.
    ASSERT_TRUE(board.waitFrames(3));
}

TEST_F(SerialLinkTest, CloseWakesTheReaderFromItsPortEventWait)
{
    startBoardLine("framed");
    // Raised far above the 5 s checked below, so that a reader ended by force cannot be taken for
    // one that woke up.
    gReaderStopLimitMs = 30000;
    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    // 8: the reader sleeps in its port-event wait.
    ASSERT_TRUE(pumpUntil([] { return gLinkState.readerMarker.load() == 8; }));
    const std::uint32_t start = nowMs();
    TSerialConnection* const connection = gSerialConnection;
    connection->close();
    // A reader ended by force would have taken the whole stop limit.
    EXPECT_LT(nowMs() - start, 5000u);
    EXPECT_FALSE(connection->readerRunning());
    // 0 is the code of a reader that ended in the normal way, unlike the 4123 after a bad frame.
    EXPECT_EQ(connection->readerExitCode(), 0);
    EXPECT_FALSE(connection->isOpen());
}

TEST_F(SerialLinkTest, AFailedOpenHoldsNoPort)
{
    startBoardLine("framed");
    struct Case {
        const char* name;
        bool heldBefore;   // the link holds the port when the failing open comes
        int comPort;       // 0: the IDE's port
        std::int32_t stopBits;
        int code;
    };
    // 5 is not a stop-bit setting Windows knows, so the port opens but its settings are refused
    // with 2001. Port 97 is expected not to exist, which fails earlier with 2000.
    const Case cases[] = {
        {"settings refused on a fresh open", false, 0, 5, 2001},
        {"settings refused on a held port", true, 0, 5, 2001},
        {"another port that does not exist", true, 97, 0, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.heldBefore) {
            ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
        }
        TCOptionsType options = serialOptions();
        options.comPort = c.comPort != 0 ? c.comPort : idePort;
        options.stopBits = c.stopBits;
        // When the port was held before, the failing open must give up that hold too, even if the
        // open was for another port.
        EXPECT_EQ(linkOpen(owner, options, 1, nullptr), c.code);
        EXPECT_FALSE(gSerialConnection->isOpen()) << "no port is held after the failed open";
        // The port opens again, and requests go to it.
        ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
        registerReplySlot(kLinkSys, kNoop);
        EXPECT_EQ(linkSend(kLinkSys, kNoop, nullptr, 0), 0);
        // Closed so that the next case starts without a held port unless it asks for one.
        EXPECT_EQ(linkClose(), 0);
    }
}

TEST_F(SerialLinkTest, AReopenAfterABadFrameEndedTheReaderStartsItAgain)
{
    startBoardLine("framed");
    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    ASSERT_EQ(board.command("badsum 0 129 -"), "ok");
    ASSERT_EQ(board.command("raw 00"), "ok");
    ASSERT_TRUE(pumpUntil([] { return !gCurrentConnection->readerRunning(); }));
    // The port is still held and the options and mode are the same, so the open has to notice by
    // itself that the reader has ended.
    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    EXPECT_TRUE(gCurrentConnection->readerRunning());
    registerReplySlot(kLinkSys, kNoop);
    EXPECT_EQ(linkSend(kLinkSys, kNoop, nullptr, 0), 0);
}

TEST_F(SerialLinkTest, TheReaderOutlastsBeingHeldUpInItsPortEventWait)
{
    startBoardLine("framed");
    // Taken before the open, so the reader can be found among the threads that are new afterwards.
    const std::vector<DWORD> before = threadIds();
    ASSERT_EQ(linkOpen(owner, serialOptions(), 1, nullptr), 0);
    registerReplySlot(kLinkSys, kNoop);
    // The reader: the one thread the open started that stays (the port
    // driver's threads come and go with each wait).
    std::vector<DWORD> started;
    for (DWORD id : threadIds()) {
        if (!contains(before, id)) {
            started.push_back(id);
        }
    }
    // Three looks 50 ms apart: a new thread missing from any of them is dropped, which leaves the
    // one that stays.
    for (int look = 0; look < 3; ++look) {
        Sleep(50);
        const std::vector<DWORD> now = threadIds();
        started.erase(std::remove_if(started.begin(), started.end(), [&](DWORD id) { return !contains(now, id); }),
                      started.end());
    }
    // Must be exactly one, or the stalls below could hold up some other thread and prove nothing
    // about the reader.
    ASSERT_EQ(started.size(), 1u);
    // Destroyed when the test body ends, before TearDown, so the reader is no longer being
    // suspended when the link closes.
    const ReaderStalls stalls(started[0]);
    // Held up in one wait after another, the reader goes on taking answers.
    int answered = 0;
    // 40 holds of 30 ms take at least 1.2 s. Requests keep going out meanwhile, and each must be
    // answered although the reader is stopped again and again.
    while (stalls.stalls() < 40) {
        ASSERT_EQ(linkSend(kLinkSys, kNoop, nullptr, 0), 0) << "after " << answered << " answers";
        ++answered;
    }
    EXPECT_TRUE(gCurrentConnection->readerRunning());
}
