// The board's discovery responder.
#include "board/board_discovery.h"

#include "board/board_codec.h"

#include <winsock2.h>

#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace board {
namespace {

constexpr u_short kRequestPort = 4242;
constexpr u_short kReplyPort = 4243;
constexpr std::size_t kReplySize = 86;

// Shared by the command caller and the detached serve thread, so the fields are read and written
// with the mutex held. INVALID_SOCKET also means that the responder has not been started.
struct Responder {
    std::mutex mutex;
    SOCKET socket = INVALID_SOCKET;
    std::vector<Bytes> requests;
    std::string name = "board";
    int status = 0;
    std::uint8_t ip[4] = {192, 168, 1, 10};
    std::uint8_t mac[6] = {0x00, 0x90, 0xC2, 0x01, 0x02, 0x03};
    int port = 4242;
    bool silent = false;
    // 0 sends no short datagram.
    int shortSize = 0;
};
Responder gResponder;

// Reads the shared knobs without locking, so the caller must hold the mutex. Bytes that are not
// set below stay 0.
Bytes replyBytes()
{
    Bytes reply(kReplySize, 0);
    reply[2] = static_cast<std::uint8_t>(gResponder.status);
    reply[3] = static_cast<std::uint8_t>(gResponder.status >> 8);
    // The name field is bytes 4 to 43. A longer name is cut at 40 so that it cannot run into the
    // IP address at 44, and a name of 40 has no zero after it.
    std::memcpy(reply.data() + 4, gResponder.name.data(), std::min<std::size_t>(gResponder.name.size(), 40));
    std::memcpy(reply.data() + 44, gResponder.ip, 4);
    std::memcpy(reply.data() + 48, gResponder.mac, 6);
    // Low byte first: port 4242 is 0x1092, so byte 54 is 0x92 and byte 55 is 0x10.
    reply[54] = static_cast<std::uint8_t>(gResponder.port);
    reply[55] = static_cast<std::uint8_t>(gResponder.port >> 8);
    return reply;
}

// Runs on its own thread and blocks in recvfrom. A negative result ends the thread, while an empty
// datagram gives 0 and is recorded like any other request.
void serve(SOCKET socket)
{
    char buffer[2048];
    for (;;) {
        sockaddr_in from = {};
        int fromLength = sizeof from;
        const int got = recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) {
            return;
        }
        // The answers are built under the lock and sent after it is released, so a command never
        // waits for a send.
        std::vector<Bytes> answers;
        {
            std::lock_guard<std::mutex> lock(gResponder.mutex);
            gResponder.requests.emplace_back(buffer, buffer + got);
            if (gResponder.shortSize > 0) {
                answers.emplace_back(static_cast<std::size_t>(gResponder.shortSize), 0x5A);
            }
            // silent holds back the full reply only; a short datagram is still sent if one is set.
            if (!gResponder.silent) {
                answers.push_back(replyBytes());
            }
        }
        // The answer goes to the sender's address but not to the port it sent from, so the
        // requester has to listen on the reply port.
        from.sin_port = htons(kReplyPort);
        for (const Bytes& answer : answers) {
            sendto(socket, reinterpret_cast<const char*>(answer.data()), static_cast<int>(answer.size()), 0,
                   reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }
}

// Needs exactly `count` parts: for an IP, "10.0.0" and "10.0.0.5.1" both return false. A part that
// is no number makes std::stoul throw, which discoveryCommand turns into "error bad value".
bool parseBytes(const std::string& text, char separator, int base, std::uint8_t* out, std::size_t count)
{
    std::istringstream in(text);
    std::string part;
    std::size_t i = 0;
    while (std::getline(in, part, separator)) {
        if (i == count) {
            return false;
        }
        out[i++] = static_cast<std::uint8_t>(std::stoul(part, nullptr, base));
    }
    return i == count;
}

std::string set(const std::string& knob, const std::string& value)
{
    std::lock_guard<std::mutex> lock(gResponder.mutex);
    if (knob == "name") {
        gResponder.name = value;
    } else if (knob == "status") {
        gResponder.status = std::stoi(value);
    } else if (knob == "port") {
        gResponder.port = std::stoi(value);
    } else if (knob == "silent") {
        // Only "1" turns it on; any other text turns it off.
        gResponder.silent = value == "1";
    } else if (knob == "short") {
        gResponder.shortSize = std::stoi(value);
    } else if (knob == "ip") {
        return parseBytes(value, '.', 10, gResponder.ip, 4) ? "ok" : "error bad ip";
    } else if (knob == "mac") {
        return parseBytes(value, ':', 16, gResponder.mac, 6) ? "ok" : "error bad mac";
    } else {
        return "error unknown knob";
    }
    return "ok";
}

} // namespace

std::string discoveryCommand(const std::string& line)
{
    std::istringstream in(line);
    std::string word, what;
    in >> word >> what;
    if (what == "start") {
        std::lock_guard<std::mutex> lock(gResponder.mutex);
        // A second start is answered "ok" without a second socket or thread.
        if (gResponder.socket != INVALID_SOCKET) {
            return "ok";
        }
        // Winsock must already be started in the process, since without WSAStartup this call
        // fails.
        SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(kRequestPort);
        if (socket == INVALID_SOCKET || bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return "error cannot bind";
        }
        // Stored only once bind has succeeded, so after a failed start the next one tries again.
        gResponder.socket = socket;
        std::thread(serve, socket).detach();
        return "ok";
    }
    // Handled before the lock below is taken, because set() locks the same mutex and std::mutex
    // must not be locked twice by one thread.
    if (what == "set") {
        std::string knob, value;
        in >> knob;
        // Takes the rest of the line, so a name may contain spaces.
        std::getline(in >> std::ws, value);
        try {
            return set(knob, value);
        } catch (...) {
            return "error bad value";
        }
    }
    std::lock_guard<std::mutex> lock(gResponder.mutex);
    if (what == "count") {
        return "ok " + std::to_string(gResponder.requests.size());
    }
    if (what == "request") {
        std::size_t index = 0;
        // Requests are numbered from 0 in order of arrival; "udp count" gives the first number
        // that is not valid.
        if (!(in >> index) || index >= gResponder.requests.size()) {
            return "error no such request";
        }
        const Bytes& request = gResponder.requests[index];
        return "ok " + std::to_string(request.size()) + " " + toHex(request);
    }
    return "error bad udp command";
}

} // namespace board
