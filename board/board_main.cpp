// The simulated board: listens on 127.0.0.1 (a given or an ephemeral port,
// reported as "port N" on the first output line), accepts connection after
// connection, plays the board's side of the TCP login and answers requests
// by per-message rules. The test steers it with text lines on standard
// input, one reply line each on standard output; it exits when its input
// closes. Board-side choices are listed in README.md beside this file.
#include <winsock2.h>

#include "platform/md5/md5.h"
#include "board/board_bootstrap.h"
#include "board/board_codec.h"
#include "board/board_link.h"
#include "board/board_discovery.h"
#include "board/board_serial.h"
#include "board/board_target.h"

#include <algorithm>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using board::Bytes;

namespace {

constexpr int kDbg = 1;
constexpr int kChallenge = 63;
constexpr int kChallengeAnswer = 62;
constexpr int kPilotImage = 60;
constexpr int kSessionStart = 56;

// A frame the board sends right behind an answer, in the same write.
struct Follower {
    int type = 0;
    int subtype = 0;
    Bytes data;
};

struct Rule {
    enum Kind { ack, nak, silent, close } kind = ack;
    std::vector<Bytes> answers{Bytes()};   // taken in turn; the last one repeats
    int delayMs = 0;
    int ignore = 0;   // copies to ignore before acting
    int seen = 0;
    std::vector<Follower> followers;
    Bytes answer;     // the data of the copy being answered
};

struct Board {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Rule> rules;
    std::vector<board::Frame> frames;
    int accepted = 0;
    int closed = 0;
    std::string login = "none";   // none, pending, ok, bad
    int mode = 1;
    std::string phrase;
    std::string challengeSetting = "random";   // random, off, or 32 hex digits
    std::uint8_t challenge[16] = {};
    SOCKET current = INVALID_SOCKET;
    std::mutex sendMutex;
};

Board gBoard;
// The small target behind the rules: memory, identification and the debug
// kernel's tables.
board::Target gTarget;

int ruleKey(int type, int subtype)
{
    return type << 8 | (subtype & 0x3F);
}

using board::fromHex;
using board::toHex;

// "HEX,HEX,...": answers taken in turn.
bool answersFromHex(const std::string& text, std::vector<Bytes>& out)
{
    out.clear();
    std::istringstream in(text);
    std::string one;
    while (std::getline(in, one, ',')) {
        out.emplace_back();
        if (!fromHex(one, out.back())) {
            return false;
        }
    }
    return !out.empty();
}

// Answers waiting for the end of the received block they answer.
struct GatheredAnswers {
    std::mutex mutex;
    Bytes bytes;
};

bool sendAll(SOCKET socket, const Bytes& bytes)
{
    std::lock_guard<std::mutex> lock(gBoard.sendMutex);
    std::size_t done = 0;
    while (done < bytes.size()) {
        int sent = send(socket, reinterpret_cast<const char*>(bytes.data() + done),
                        static_cast<int>(bytes.size() - done), 0);
        if (sent <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

void md5(const std::uint8_t* bytes, std::size_t count, std::uint8_t digest[16])
{
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, bytes, static_cast<unsigned int>(count));
    MD5Final(&context);
    std::memcpy(digest, context.digest, 16);
}

Bytes expectedAnswer(int mode, const std::uint8_t challenge[16], const std::string& phrase)
{
    Bytes answer(16, 0);
    if (mode != 1) {
        return answer;
    }
    std::uint8_t input[32];
    std::memcpy(input, challenge, 16);
    md5(reinterpret_cast<const std::uint8_t*>(phrase.data()), phrase.size(), input + 16);
    md5(input, sizeof input, answer.data());
    return answer;
}

} // namespace

namespace board {

bool handleFrame(const LineWriter& write, Form form, const Frame& frame)
{
    Rule rule;
    bool ruled = false;
    {
        std::lock_guard<std::mutex> lock(gBoard.mutex);
        gBoard.frames.push_back(frame);
        gBoard.changed.notify_all();
        if (frame.type == kDbg && (frame.subtype & 0x3F) == kChallengeAnswer) {
            // The login answer is checked and never answered; a wrong one
            // closes the connection.
            bool good = frame.data == expectedAnswer(gBoard.mode, gBoard.challenge, gBoard.phrase);
            gBoard.login = good ? "ok" : "bad";
            gBoard.changed.notify_all();
            return good;
        }
        if (frame.subtype & 0xC0) {
            // The IDE's acknowledgement of a message of ours (STDIO) is never
            // answered; the target may send its next message.
            gTarget.take(frame, write, form);
            return true;
        }
        auto found = gBoard.rules.find(ruleKey(frame.type, frame.subtype));
        if (found != gBoard.rules.end()) {
            ruled = true;
            Rule& stored = found->second;
            if (stored.seen++ < stored.ignore) {
                return true;
            }
            rule = stored;
            const std::size_t turn = static_cast<std::size_t>(stored.seen - stored.ignore - 1);
            rule.answer = stored.answers[std::min(turn, stored.answers.size() - 1)];
        } else {
            // No rule: the network loader's own answers, else an ACK.
            bool reply = true;
            int subtype = 0;
            if (loaderAnswer(frame, reply, subtype)) {
                // The board is in its loader: the program runs no more.
                gTarget.enterLoader();
                if ((frame.subtype & 0x3F) == kPilotImage && (subtype & 0x80)) {
                    gTarget.beginStaging();
                }
                if (reply) {
                    write(encode(form, frame.type, subtype, Bytes()));
                }
                return true;
            }
        }
    }
    if (!ruled && gTarget.take(frame, write, form)) {
        return true;
    }
    if (rule.kind == Rule::close) {
        return false;
    }
    if (rule.kind == Rule::silent && rule.followers.empty()) {
        return true;
    }
    if (rule.delayMs > 0) {
        write(Bytes());   // what is answered already goes out before the pause
        std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
    }
    Bytes bytes;
    if (rule.kind != Rule::silent) {
        int subtype = (frame.subtype & 0x3F) | (rule.kind == Rule::nak ? 0x40 : 0x80);
        bytes = encode(form, frame.type, subtype, rule.answer);
    }
    for (const Follower& follower : rule.followers) {
        Bytes more = encode(form, follower.type, follower.subtype, follower.data);
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    write(bytes);
    return true;
}

void loaderEntered()
{
    gTarget.enterLoader();
}

void stagingBegins()
{
    gTarget.beginStaging();
}

} // namespace board

namespace {

void serveConnection(SOCKET socket)
{
    std::string setting;
    int mode = 0;
    {
        std::lock_guard<std::mutex> lock(gBoard.mutex);
        gBoard.current = socket;
        ++gBoard.accepted;
        setting = gBoard.challengeSetting;
        mode = gBoard.mode;
        if (setting == "random") {
            std::mt19937 generator(GetTickCount() ^ GetCurrentProcessId() ^ static_cast<unsigned>(gBoard.accepted));
            for (std::uint8_t& byte : gBoard.challenge) {
                byte = static_cast<std::uint8_t>(generator());
            }
        } else if (setting != "off") {
            Bytes fixed;
            fromHex(setting, fixed);
            fixed.resize(16);
            std::memcpy(gBoard.challenge, fixed.data(), 16);
        }
        gBoard.login = setting == "off" ? "none" : "pending";
        gBoard.changed.notify_all();
    }
    // The answers to the frames of one received block go out in one send (a
    // real board answers as fast as the line lets it); what the run thread
    // sends on its own goes out at once, behind the answers gathered so far,
    // so that the IDE sees both in the order the board made them.
    auto gathered = std::make_shared<GatheredAnswers>();
    // The kernel's own messages (a running program's output, its stops) use
    // the connection once the IDE has opened it: after the login and the
    // session start, with the first request that follows them.
    bool attached = false;
    const auto attachOnceOpened = [&](const board::Frame& frame) {
        const int subtype = frame.subtype & 0x3F;
        if (attached || (frame.type == kDbg && (subtype == kChallengeAnswer || subtype == kSessionStart))) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(gBoard.mutex);
            if (gBoard.login != "ok" && gBoard.login != "none") {
                return;
            }
        }
        attached = true;
        gTarget.attachLine(
            [socket, gathered](const Bytes& bytes) {
                std::lock_guard<std::mutex> lock(gathered->mutex);
                Bytes all;
                all.swap(gathered->bytes);
                all.insert(all.end(), bytes.begin(), bytes.end());
                return sendAll(socket, all);
            },
            board::Form::tcp);
    };
    if (setting != "off") {
        Bytes data(17);
        data[0] = static_cast<std::uint8_t>(mode);
        std::memcpy(&data[1], gBoard.challenge, 16);
        sendAll(socket, board::encode(board::Form::tcp, kDbg, kChallenge, data));
    }

    board::Parser parser(board::Form::tcp);
    char buffer[0x4000];
    bool open = true;
    // An empty write sends what is gathered.
    const board::LineWriter write = [socket, gathered](const Bytes& bytes) {
        std::lock_guard<std::mutex> lock(gathered->mutex);
        if (!bytes.empty()) {
            gathered->bytes.insert(gathered->bytes.end(), bytes.begin(), bytes.end());
            return true;
        }
        const bool sent = sendAll(socket, gathered->bytes);
        gathered->bytes.clear();
        return sent;
    };
    while (open) {
        int received = recv(socket, buffer, sizeof buffer, 0);
        if (received <= 0) {
            break;
        }
        parser.append(reinterpret_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(received));
        board::Frame frame;
        for (;;) {
            board::Parser::Result result = parser.next(frame);
            if (result == board::Parser::Result::needMore) {
                break;
            }
            if (result == board::Parser::Result::frame && !board::handleFrame(write, board::Form::tcp, frame)) {
                open = false;
                break;
            }
            if (result == board::Parser::Result::frame) {
                attachOnceOpened(frame);
            }
        }
        write(Bytes());
    }
    if (!open) {
        // Let the IDE see the end of the stream before the socket goes:
        // read and drop what it still sends until it closes its side.
        shutdown(socket, SD_SEND);
        while (recv(socket, buffer, sizeof buffer, 0) > 0) {
        }
    }
    gTarget.detachLine(board::Form::tcp);
    {
        std::lock_guard<std::mutex> lock(gBoard.mutex);
        gBoard.current = INVALID_SOCKET;
        ++gBoard.closed;
        gBoard.changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(gBoard.sendMutex);
        closesocket(socket);
    }
}

void acceptLoop(SOCKET listener)
{
    for (;;) {
        SOCKET socket = accept(listener, nullptr, nullptr);
        if (socket == INVALID_SOCKET) {
            return;
        }
        // Answers go out at once, as a board's do.
        const BOOL noDelay = TRUE;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
        serveConnection(socket);
    }
}

SOCKET currentSocket()
{
    std::lock_guard<std::mutex> lock(gBoard.mutex);
    return gBoard.current;
}

// The form of the line that injected frames go to.
board::Form injectForm()
{
    return board::serialActive() ? board::Form::serial : board::Form::tcp;
}

std::string injectBytes(const Bytes& bytes)
{
    if (board::serialActive()) {
        return board::serialWrite(bytes) ? "ok" : "error send failed";
    }
    SOCKET socket = currentSocket();
    if (socket == INVALID_SOCKET) {
        return "error no connection";
    }
    return sendAll(socket, bytes) ? "ok" : "error send failed";
}

// Waits until `value()` reaches `count` or the time is up.
template <typename Value>
std::string waitFor(Value value, int count, int milliseconds)
{
    std::unique_lock<std::mutex> lock(gBoard.mutex);
    bool reached = gBoard.changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                           [&] { return value() >= count; });
    return (reached ? "ok " : "timeout ") + std::to_string(value());
}

std::string runCommand(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "login") {
        int mode = 1;
        std::string phrase;
        in >> mode >> phrase;
        std::lock_guard<std::mutex> lock(gBoard.mutex);
        gBoard.mode = mode;
        gBoard.phrase = phrase == "-" ? "" : phrase;
        return "ok";
    }
    if (word == "challenge") {
        std::string setting;
        in >> setting;
        Bytes check;
        if (setting != "off" && setting != "random" && (!fromHex(setting, check) || check.size() != 16)) {
            return "error bad challenge";
        }
        std::lock_guard<std::mutex> lock(gBoard.mutex);
        gBoard.challengeSetting = setting;
        return "ok";
    }
    if (word == "rule") {
        int type = 0, subtype = 0;
        std::string kind, hex = "-";
        Rule rule;
        in >> type >> subtype >> kind >> hex >> rule.delayMs >> rule.ignore;
        if (kind == "none") {
            std::lock_guard<std::mutex> lock(gBoard.mutex);
            gBoard.rules.erase(ruleKey(type, subtype));
            return "ok";
        }
        static const std::map<std::string, Rule::Kind> kinds = {
            {"ack", Rule::ack}, {"nak", Rule::nak}, {"silent", Rule::silent}, {"close", Rule::close}};
        auto found = kinds.find(kind);
        if (found == kinds.end() || !answersFromHex(hex, rule.answers)) {
            return "error bad rule";
        }
        rule.kind = found->second;
        std::string then;
        while (in >> then) {
            Follower follower;
            std::string followerHex;
            if (then != "then" || !(in >> follower.type >> follower.subtype >> followerHex) ||
                !fromHex(followerHex, follower.data)) {
                return "error bad rule";
            }
            rule.followers.push_back(follower);
        }
        std::lock_guard<std::mutex> lock(gBoard.mutex);
        gBoard.rules[ruleKey(type, subtype)] = rule;
        return "ok";
    }
    if (word == "send" || word == "badheader" || word == "badsum") {
        int type = 0, subtype = 0;
        std::string hex = "-";
        in >> type >> subtype >> hex;
        Bytes data;
        if (!fromHex(hex, data)) {
            return "error bad data";
        }
        board::Damage damage = word == "send"        ? board::Damage::none
                               : word == "badheader" ? board::Damage::headerSum
                                                     : board::Damage::frameSum;
        return injectBytes(board::encodeDamaged(injectForm(), type, subtype, data, damage));
    }
    if (word == "longframe") {
        int type = 0, subtype = 0;
        in >> type >> subtype;
        Bytes bytes = board::encodeHeaderOnly(injectForm(), type, subtype, 0x8001);
        bytes.push_back(0x00);
        bytes.push_back(0x00);
        return injectBytes(bytes);
    }
    if (word == "raw") {
        std::string hex;
        in >> hex;
        Bytes data;
        if (!fromHex(hex, data)) {
            return "error bad data";
        }
        return injectBytes(data);
    }
    if (word == "serial") {
        return board::serialCommand(line);
    }
    if (word == "udp") {
        return board::discoveryCommand(line);
    }
    if (word == "bootstrap") {
        return board::bootstrapCommand(line);
    }
    if (word == "drop") {
        SOCKET socket = currentSocket();
        if (socket == INVALID_SOCKET) {
            return "error no connection";
        }
        shutdown(socket, SD_BOTH);
        return "ok";
    }
    if (word == "stats") {
        std::lock_guard<std::mutex> lock(gBoard.mutex);
        return "ok " + std::to_string(gBoard.frames.size()) + " " + std::to_string(gBoard.accepted) + " " +
               std::to_string(gBoard.closed) + " " + gBoard.login;
    }
    if (word == "frame") {
        std::size_t index = 0;
        in >> index;
        std::lock_guard<std::mutex> lock(gBoard.mutex);
        if (index >= gBoard.frames.size()) {
            return "error no such frame";
        }
        const board::Frame& frame = gBoard.frames[index];
        return "ok " + std::to_string(frame.type) + " " + std::to_string(frame.subtype) + " " +
               std::to_string(frame.wireBytes) + " " + toHex(frame.data);
    }
    if (word == "wait") {
        std::string what;
        int count = 0, milliseconds = 0;
        in >> what >> count >> milliseconds;
        if (what == "frames") {
            return waitFor([] { return static_cast<int>(gBoard.frames.size()); }, count, milliseconds);
        }
        if (what == "accepted") {
            return waitFor([] { return gBoard.accepted; }, count, milliseconds);
        }
        if (what == "closed") {
            return waitFor([] { return gBoard.closed; }, count, milliseconds);
        }
        if (what == "login") {
            // Waits until the login of the current connection is decided.
            return waitFor([] { return gBoard.login == "ok" || gBoard.login == "bad" ? 1 : 0; }, 1,
                           milliseconds);
        }
        return "error bad wait";
    }
    if (word == "target") {
        return gTarget.command(in);
    }
    return "error unknown command";
}

void reply(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        reply("error no sockets");
        return 1;
    }
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(argc > 1 ? std::atoi(argv[1]) : 0));
    int length = sizeof address;
    if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        reply("error cannot listen");
        return 1;
    }
    reply("port " + std::to_string(ntohs(address.sin_port)));

    std::thread(acceptLoop, listener).detach();

    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            reply(runCommand(line));
        }
    }
    // Input closed: the test is done with the board.
    ExitProcess(0);
}
