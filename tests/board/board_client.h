// Test side of the simulated board: starts vireon_board.exe from beside the
// test program, speaks its text commands and reads its answers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class SimBoard {
public:
    // Starts the board on an ephemeral port of 127.0.0.1.
    SimBoard();
    // Closes the board's input (it then exits) and waits for it.
    ~SimBoard();
    SimBoard(const SimBoard&) = delete;
    SimBoard& operator=(const SimBoard&) = delete;

    bool started() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }

    // Sends one command line and returns the board's answer line.
    std::string command(const std::string& line);

    // Login answer check: mode 0 (16 zero bytes) or 1 (MD5 of the challenge
    // and the MD5 of `phrase`).
    void setLogin(int mode, const std::string& phrase);
    // "random", "off" (no challenge sent) or 32 hex digits.
    void setChallenge(const std::string& setting);
    // How the board answers (type, subtype): kind "ack", "nak", "silent" or
    // "close"; data as hex ("-" for none); a reply delay; copies to ignore.
    void setRule(int type, int subtype, const std::string& kind, const std::string& hexData = "-",
                 int delayMs = 0, int ignoreCopies = 0);

    // Waits for a count to be reached. The default limit is long enough that
    // no load on the machine can make a wait that should succeed run out.
    static constexpr int kWaitLimitMs = 30000;
    bool waitFrames(int count, int milliseconds = kWaitLimitMs);
    bool waitAccepted(int count, int milliseconds = kWaitLimitMs);
    bool waitClosed(int count, int milliseconds = kWaitLimitMs);
    // "ok" or "bad" once the board has checked a login answer, else "".
    std::string waitLogin(int milliseconds = kWaitLimitMs);

    struct Stats {
        int frames = 0;
        int accepted = 0;
        int closed = 0;
        std::string login;
    };
    Stats stats();

    struct Frame {
        int type = -1;
        int subtype = -1;
        std::size_t wireBytes = 0;
        std::vector<std::uint8_t> data;
    };
    Frame frame(int index);

private:
    std::string readLine();

    HANDLE process_ = nullptr;
    HANDLE toBoard_ = nullptr;
    HANDLE fromBoard_ = nullptr;
    std::uint16_t port_ = 0;
    std::string pending_;   // read from the board, not yet returned
};
