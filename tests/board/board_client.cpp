// Test side of the simulated board.
#include "tests/board/board_client.h"

#include "tests/support/box_recorder.h"

#include <cstdlib>
#include <sstream>

// Starts the board as a child process with its standard streams on two pipes, then talks to it
// line by line. The constructor takes the port from the first line the board prints; if an earlier
// step fails, the port stays 0 and started() is false. After that, command writes one line and
// blocks until one line comes back, so requests and answers stay in step only while each command
// gets exactly one answer. The remaining public calls format a command and interpret its answer.
SimBoard::SimBoard()
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&childInput, &toBoard_, &inherit, 0) || !CreatePipe(&fromBoard_, &childOutput, &inherit, 0)) {
        return;
    }
    // The test's own ends must not reach the child. If the child held a copy of the write end,
    // closing toBoard_ would never give it the end of its input.
    SetHandleInformation(toBoard_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromBoard_, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = childOutput;
    PROCESS_INFORMATION info = {};
    std::string commandLine = "\"" + testProgramDir() + "vireon_board.exe\"";
    BOOL created = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &startup, &info);
    // The child has its own copies by now. Keeping childOutput open here would stop readLine from
    // seeing the end of the stream after the board exits.
    CloseHandle(childInput);
    CloseHandle(childOutput);
    if (!created) {
        return;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;

    std::string first = readLine();
    // The prefix is five characters long, so "port 5021" is read from offset 5 and gives 5021.
    if (first.rfind("port ", 0) == 0) {
        port_ = static_cast<std::uint16_t>(std::atoi(first.c_str() + 5));
    }
}

SimBoard::~SimBoard()
{
    // Closing the input has to come first, as it is the board's signal to exit; the wait below
    // would otherwise run its full five seconds and end in termination.
    if (toBoard_) {
        CloseHandle(toBoard_);
    }
    if (process_) {
        if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) {
            TerminateProcess(process_, 1);
        }
        CloseHandle(process_);
    }
    if (fromBoard_) {
        CloseHandle(fromBoard_);
    }
}

std::string SimBoard::readLine()
{
    for (;;) {
        // One read may bring part of a line or several lines, so whatever follows the first
        // newline stays in pending_ for the next call.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(fromBoard_, chunk, sizeof chunk, &got, nullptr) || got == 0) {
            // At the end of the stream an unfinished last line is returned once; later calls
            // return an empty string.
            std::string rest;
            rest.swap(pending_);
            return rest;
        }
        pending_.append(chunk, got);
    }
}

std::string SimBoard::command(const std::string& line)
{
    // This text does not begin with "ok", so the wait functions report false when the board never
    // started.
    if (!process_) {
        return "error board not started";
    }
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(toBoard_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return readLine();
}

void SimBoard::setLogin(int mode, const std::string& phrase)
{
    // The dash holds the place of an empty phrase, so the command keeps its three arguments.
    command("login " + std::to_string(mode) + " " + (phrase.empty() ? "-" : phrase));
}

void SimBoard::setChallenge(const std::string& setting)
{
    command("challenge " + setting);
}

void SimBoard::setRule(int type, int subtype, const std::string& kind, const std::string& hexData, int delayMs,
                       int ignoreCopies)
{
    command("rule " + std::to_string(type) + " " + std::to_string(subtype) + " " + kind + " " + hexData + " " +
            std::to_string(delayMs) + " " + std::to_string(ignoreCopies));
}

bool SimBoard::waitFrames(int count, int milliseconds)
{
    // The time limit is only sent to the board; readLine itself has no timeout and blocks until
    // the answer arrives.
    return command("wait frames " + std::to_string(count) + " " + std::to_string(milliseconds)).rfind("ok", 0) == 0;
}

bool SimBoard::waitAccepted(int count, int milliseconds)
{
    return command("wait accepted " + std::to_string(count) + " " + std::to_string(milliseconds)).rfind("ok", 0) ==
           0;
}

bool SimBoard::waitClosed(int count, int milliseconds)
{
    return command("wait closed " + std::to_string(count) + " " + std::to_string(milliseconds)).rfind("ok", 0) == 0;
}

std::string SimBoard::waitLogin(int milliseconds)
{
    if (command("wait login 1 " + std::to_string(milliseconds)).rfind("ok", 0) != 0) {
        return "";
    }
    return stats().login;
}

SimBoard::Stats SimBoard::stats()
{
    Stats stats;
    // If the answer carries no numbers, extraction stops at the first one, leaving the counts at 0
    // and the login text empty.
    std::istringstream in(command("stats"));
    std::string ok;
    in >> ok >> stats.frames >> stats.accepted >> stats.closed >> stats.login;
    return stats;
}

SimBoard::Frame SimBoard::frame(int index)
{
    Frame frame;
    std::istringstream in(command("frame " + std::to_string(index)));
    std::string ok, hex;
    in >> ok;
    // A refused index gives the default frame, recognisable by its type of -1.
    if (ok != "ok") {
        return frame;
    }
    in >> frame.type >> frame.subtype >> frame.wireBytes >> hex;
    if (hex != "-") {
        // Two digits make one byte, so "0aff" gives 10 and 255; a leftover odd digit is ignored.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            frame.data.push_back(static_cast<std::uint8_t>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
        }
    }
    return frame;
}
