// The board's serial line.
#include "tests/board/board_serial.h"

#include "tests/board/board_bootstrap.h"
#include "tests/board/board_link.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

namespace board {
namespace {

HANDLE gPort = INVALID_HANDLE_VALUE;
std::mutex gWriteMutex;
std::atomic<bool> gActive{false};

// A pseudo-terminal carries bytes as fast as they come; with a pace the
// board takes them no faster than a real line at that rate would bring them
// (10 bits a byte).
class LinePace {
public:
    explicit LinePace(std::uint32_t baud) : baud_(baud), start_(GetTickCount()) {}
    void took(DWORD bytes)
    {
        if (baud_ == 0) {
            return;
        }
        bytes_ += bytes;
        const std::uint64_t dueMs = bytes_ * 10 * 1000 / baud_;
        const std::uint64_t elapsed = GetTickCount() - start_;
        if (dueMs > elapsed) {
            Sleep(static_cast<DWORD>(dueMs - elapsed));
        }
    }

private:
    std::uint32_t baud_;
    DWORD start_;
    std::uint64_t bytes_ = 0;
};

void serveSerial(HANDLE port, std::uint32_t paceBaud)
{
    Parser parser(Form::serial);
    LinePace pace(paceBaud);
    std::uint8_t chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(port, chunk, sizeof chunk, &got, nullptr)) {
            return;
        }
        if (got == 0) {
            // Reads return at once; a short sleep keeps the echo prompt.
            Sleep(1);
            continue;
        }
        pace.took(got);
        std::size_t used = 0;
        if (phase() != Phase::framed) {
            Bytes answer;
            const bool cold = phase() == Phase::cold;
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
    DWORD written = 0;
    return WriteFile(gPort, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

} // namespace board
