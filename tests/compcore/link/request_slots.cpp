// Test helper: the request slots of the loader's and the debug kernel's
// messages.
#include "tests/compcore/link/request_slots.h"

#include "compcore/link/kernel_requests.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/loader_requests.h"

#include <cstdlib>

// Fills the current connection with request slots from a fixed table and logs what the slots'
// handlers are given. Registration empties the log first, then hands over the table row by row.
// Each handler passes its bytes on to one recording function, which appends a line to the shared
// vector that tests read afterwards. The hex helpers turn bytes into text and back, with "-"
// standing for no bytes both ways, so tests can compare payloads as strings.
std::vector<std::string> gHandlerCalls;

namespace {
// The bytes 4f 4b under the name "text" are logged as "text:4f4b", and a message without data as
// "text:-".
void record(const char* name, const std::uint8_t* data, std::uint16_t length)
{
    gHandlerCalls.push_back(std::string(name) + ":" + hexOf(data, length));
}

void onSystemNak(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    record("sysnak", data, length);
}
void onTargetText(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    record("text", data, length);
}
void onProgramStarted(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    record("started", data, length);
}
void onRegisterData(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    record("registers", data, length);
}
// Several rows of the table share this handler, so its log line shows that such a message came and
// with what data, but not which subtype it had.
void onUnsolicited(const std::uint8_t* data, std::uint16_t length, std::uintptr_t)
{
    record("unsolicited", data, length);
}

// In the table a row has either a handler or the reply flag set, never both and never neither.
struct Row {
    int type;
    int subtype;
    LinkHandler handler;
    bool wait;
    bool reply;
};

// The rows that go to onUnsolicited have both flags off. kSysStartBios is the one row without a
// handler whose wait flag is off.
const Row kRows[] = {
    {kLinkSys, kSysRead, nullptr, true, true},
    {kLinkSys, kSysWrite, nullptr, true, true},
    {kLinkSys, kSysNoop, nullptr, true, true},
    {kLinkSys, kSysNak, onSystemNak, true, false},
    {kLinkSys, kSysTargetText, onTargetText, true, false},
    {kLinkSys, kSysFlashData, nullptr, true, true},
    {kLinkSys, kSysInfoProbe, nullptr, true, true},
    {kLinkSys, kSysStartBios, nullptr, false, true},
    {kLinkSys, kSysSetBaudRate, nullptr, true, true},
    {kLinkSys, kSysEraseFlash, nullptr, true, true},
    {kLinkDbg, kDbgNoop, nullptr, true, true},
    {kLinkDbg, kDbgLoaderCommand, nullptr, true, true},
    {kLinkDbg, kDbgLoaderDropped, onUnsolicited, false, false},
    {kLinkDbg, kDbgStartProgram, onProgramStarted, true, false},
    {kLinkDbg, kDbgRunProgram, nullptr, true, true},
    {kLinkDbg, kDbgRegisterData, onRegisterData, true, false},
    {kLinkDbg, kDbgAsmData, onUnsolicited, false, false},
    {kLinkDbg, kDbgStackData, onUnsolicited, false, false},
    {kLinkDbg, kDbgWatchData, onUnsolicited, false, false},
    {kLinkDbg, kDbgStopProgram, nullptr, true, true},
    {kLinkDbg, kDbgSingleStep, nullptr, true, true},
    {kLinkDbg, kDbgStdio, onUnsolicited, false, false},
    {kLinkDbg, kDbgToggleBreakpoint, nullptr, true, true},
    {kLinkDbg, kDbgAtBreakpoint, onUnsolicited, false, false},
    {kLinkDbg, kDbgClearBreakpoints, nullptr, true, true},
    {kLinkDbg, kDbgSetSendFlags, nullptr, true, true},
    {kLinkDbg, kDbgAddWatch, nullptr, true, true},
    {kLinkDbg, kDbgDeleteWatch, nullptr, true, true},
    {kLinkDbg, kDbgDeleteAllWatches, nullptr, true, true},
    {kLinkDbg, kDbgExecWatch, nullptr, true, true},
    {kLinkDbg, kDbgExecAllWatches, nullptr, true, true},
    {kLinkDbg, kDbgWriteRegisterData, nullptr, true, true},
    {kLinkDbg, kDbgReset, nullptr, true, true},
    {kLinkDbg, kDbgSendChar, onUnsolicited, false, false},
    {kLinkDbg, kDbgCharReady, nullptr, true, true},
    {kLinkDbg, kDbgEnabledOptions, nullptr, true, true},
    {kLinkDbg, kDbgRemoteBaudRate, nullptr, true, true},
};
} // namespace

void registerRequestSlots()
{
    // Calls logged before this point are dropped, so the log holds only what arrives after this
    // registration began.
    gHandlerCalls.clear();
    for (const Row& row : kRows) {
        linkRegisterSlot(row.type, row.subtype, row.handler, 0, row.wait, row.reply);
    }
}

std::string okValue(const std::string& answer)
{
    // "ok 12" gives "12", while an answer such as "error" comes back as "(error)". The brackets
    // keep a refusal from passing for a value when a test compares the two. An answer shorter than
    // three characters is no problem for compare and also ends up in brackets.
    return answer.compare(0, 3, "ok ") == 0 ? answer.substr(3) : "(" + answer + ")";
}

std::vector<std::uint8_t> bytesOfHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    if (hex == "-") {
        return bytes;
    }
    // Takes two digits at a time and stops before a lone last one, so "7e0" gives the single byte
    // 7e. Digits are not checked: strtoul turns a pair that is not hex into 0.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

std::string hexOf(const std::uint8_t* bytes, std::size_t count)
{
    // Returns before the pointer is touched, so a message without data may come with a null
    // pointer.
    if (count == 0) {
        return "-";
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // High half first and in lower case, since tests compare this text character by character
        // with what they expect.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}
