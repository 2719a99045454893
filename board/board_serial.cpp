// The board's serial line.
#include "board/board_serial.h"

#include "board/board_bootstrap.h"
#include "board/board_link.h"
#include "tests/support/seconds_clock.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

namespace board {
namespace {

HANDLE gPort = INVALID_HANDLE_VALUE;
std::mutex gWriteMutex;
std::atomic<bool> gActive{false};

// Waits until the clock reaches `due`: sleeps whole milliseconds while more
// than that is left, then yields, so the wait ends within a fraction of a
// byte's time at 115200 baud.
void waitUntil(double due)
{
    for (double left = due - secondsNow(); left > 0; left = due - secondsNow()) {
        if (left > 0.0015)
            Sleep(static_cast<DWORD>((left - 0.0005) * 1000));
        else
            SwitchToThread();
    }
}

// One direction of a line at a baud rate (10 bits a byte). A pseudo-terminal
// carries bytes as fast as they come; a real line carries one byte after the
// other and none before it was sent, and time it stood idle carries nothing
// ahead. So bytes handed over at `now` are through at the later of `now` and
// the end of the bytes before them, plus their own time.
class LinePace {
public:
    explicit LinePace(std::uint32_t baud) : baud_(baud) {}
    bool paced() const { return baud_ != 0; }
    // Waits until `bytes`, handed over to the line at the moment of the call,
    // have crossed it.
    void carry(std::size_t bytes)
    {
        if (baud_ == 0)
            return;
        const double now = secondsNow();
        freeAt_ = std::max(freeAt_, now) + static_cast<double>(bytes) * 10.0 / baud_;
        waitUntil(freeAt_);
    }

private:
    std::uint32_t baud_;
    double freeAt_ = 0;
};

// How long after its last bytes a paced line counts as in use.
constexpr double kBusyLineSeconds = 0.1;

// The board's answers cross the line the same way (the other wire).
LinePace gAnswerPace(0);

void serveSerial(HANDLE port, std::uint32_t paceBaud)
{
    Parser parser(Form::serial);
    LinePace pace(paceBaud);
    std::uint8_t chunk[4096];
    double lastBytes = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(port, chunk, sizeof chunk, &got, nullptr)) {
            return;
        }
        if (got == 0) {
            // Reads return at once; a short sleep keeps the echo prompt. A
            // paced line in use looks again at once instead: the bytes' time
            // on the line counts from when they are seen, so a late look
            // would make the line slower than a real one.
            if (pace.paced() && secondsNow() - lastBytes < kBusyLineSeconds)
                SwitchToThread();
            else
                Sleep(1);
            continue;
        }
        lastBytes = secondsNow();
        // The bytes are at the board once the line has carried them.
        pace.carry(got);
        std::size_t used = 0;
        if (phase() != Phase::framed) {
            Bytes answer;
            const bool cold = phase() == Phase::cold;
            if (cold) {
                loaderEntered();
            }
            used = takeRawBytes(chunk, got, answer);
            if (cold && phase() != Phase::cold) {
                stagingBegins();
            }
            if (!answer.empty()) {
                serialWrite(answer);
            }
        }
        if (used == got) {
            continue;
        }
        parser.append(chunk + used, got - used);
        Frame frame;
        for (;;) {
            const Parser::Result result = parser.next(frame);
            if (result == Parser::Result::needMore) {
                break;
            }
            if (result == Parser::Result::frame) {
                // A serial line cannot be closed by the board: a close
                // rule only stops the answer.
                handleFrame(serialWrite, Form::serial, frame);
            }
        }
    }
}

} // namespace

std::string serialCommand(const std::string& line)
{
    std::istringstream in(line);
    std::string word, phaseName = "cold", paceWord;
    int number = 0;
    std::uint32_t paceBaud = 0;
    in >> word >> number >> phaseName >> paceWord >> paceBaud;
    if (paceWord != "pace") {
        paceBaud = 0;
    }
    if (gActive.load()) {
        return "error serial line already open";
    }
    const std::string name = "\\\\.\\COM" + std::to_string(number);
    HANDLE port = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        return "error cannot open " + name;
    }
    // Bytes of an earlier test may still sit in the pair.
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    DCB block = {};
    block.DCBlength = sizeof block;
    block.BaudRate = 115200;
    block.fBinary = 1;
    block.ByteSize = 8;
    block.Parity = NOPARITY;
    block.StopBits = ONESTOPBIT;
    SetCommState(port, &block);
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    SetCommTimeouts(port, &timeouts);
    setPhase(phaseName == "framed" ? Phase::framed : phaseName == "pilot" ? Phase::pilot : Phase::cold);
    gPort = port;
    gAnswerPace = LinePace(paceBaud);
    gActive.store(true);
    std::thread(serveSerial, port, paceBaud).detach();
    return "ok";
}

bool serialActive()
{
    return gActive.load();
}

bool serialWrite(const Bytes& bytes)
{
    std::lock_guard<std::mutex> lock(gWriteMutex);
    if (gPort == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The answer reaches the other end once the line has carried it.
    gAnswerPace.carry(bytes.size());
    DWORD written = 0;
    return WriteFile(gPort, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

} // namespace board
