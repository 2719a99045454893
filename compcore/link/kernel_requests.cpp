// The debug kernel's message set (DBG) and its link operations.
#include "compcore/link/kernel_requests.h"

#include "compcore/link/link_call.h"

namespace {
// One DBG request with its payload as the reply buffer.
int sendDbg(int subtype, std::uint8_t* payload = nullptr, std::size_t length = 0,
            std::int32_t unconnected = kLinkOk)
{
    return runLinkOperation(
        [&](TConnection& connection) { connection.request(kLinkDbg, subtype, payload, length); }, unconnected);
}

// Low byte first, whatever the alignment of `at`: 0x1234 is stored as 34 12.
void putLe16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Low half first, so 0x12345678 becomes 78 56 34 12.
void putLe32(std::uint8_t* at, std::uint32_t value)
{
    putLe16(at, static_cast<std::uint16_t>(value));
    putLe16(at + 2, static_cast<std::uint16_t>(value >> 16));
}
} // namespace

int linkSingleStep(int bitA, int bitB)
{
    // Each argument is a bit number, not a mask: 0 and 3 give 0x09, and two equal numbers set one
    // bit. Only bits 0 to 7 survive the cast to a byte.
    std::uint8_t bits = static_cast<std::uint8_t>((1u << bitA) | (1u << bitB));
    return sendDbg(kDbgSingleStep, &bits, 1);
}

int linkToggleBreakpoint(std::uint32_t address, std::uint8_t flags, std::uint16_t value)
{
    // Packed by hand as address (0 to 3), flags (4) and value (5 to 6); a struct could get padding
    // between the fields.
    std::uint8_t payload[7];
    putLe32(payload, address);
    payload[4] = flags;
    putLe16(payload + 5, value);
    return sendDbg(kDbgToggleBreakpoint, payload, sizeof payload);
}

int linkClearBreakpoints()
{
    return sendDbg(kDbgClearBreakpoints);
}

int linkStartProgram()
{
    return sendDbg(kDbgStartProgram);
}

int linkRunProgram()
{
    return sendDbg(kDbgRunProgram);
}

int linkStopProgram()
{
    return sendDbg(kDbgStopProgram);
}

int linkReadRegisters()
{
    // Passes no buffer, so the registers do not come back through this call; the register handler
    // receives them.
    return sendDbg(kDbgRegisterData);
}

int linkWriteRegisters(RegisterRecord registers)
{
    // The record came by value: since the payload doubles as the reply buffer, an answer could
    // change only this copy, not the caller's record.
    return sendDbg(kDbgWriteRegisterData, registers.bytes, sizeof registers.bytes);
}

int linkAddWatch(std::uint32_t address, std::uint8_t size)
{
    // Four address bytes, low byte first, then the size.
    std::uint8_t payload[5];
    putLe32(payload, address);
    payload[4] = size;
    return sendDbg(kDbgAddWatch, payload, sizeof payload);
}

int linkDeleteWatch(std::uint16_t index)
{
    std::uint8_t payload[2];
    putLe16(payload, index);
    return sendDbg(kDbgDeleteWatch, payload, sizeof payload);
}

int linkDeleteAllWatches()
{
    return sendDbg(kDbgDeleteAllWatches);
}

int linkRunWatches()
{
    return sendDbg(kDbgExecAllWatches);
}

int linkSendStdioChar(std::uint8_t character)
{
    return sendDbg(kDbgSendChar, &character, 1);
}

int linkSendStdioCharCount(std::uint8_t count)
{
    return sendDbg(kDbgCharReady, &count, 1);
}

int linkSetSendFlags(std::uint8_t flags)
{
    return sendDbg(kDbgSetSendFlags, &flags, 1);
}

int linkResetTarget()
{
    // Overrides the default kLinkOk, with which the other senders here report success when there
    // is no connection.
    return sendDbg(kDbgReset, nullptr, 0, kLinkNotConnected);
}

int linkPollDebug()
{
    return sendDbg(kDbgNoop);
}

int linkGetEnabledOptions(std::uint8_t& optionBits, std::uint8_t& maxWatches, std::uint8_t& maxBreakpoints)
{
    // Does not go through sendDbg because the length check must run inside the operation: its
    // exception is caught there and becomes the returned code. The answer lands in a local buffer
    // first, so a short one leaves all three outputs as they were. Without a connection they also
    // stay unset, though the result is 0.
    return runLinkOperation([&](TConnection& connection) {
        std::uint8_t reply[3] = {0, 0, 0};
        connection.request(kLinkDbg, kDbgEnabledOptions, reply, sizeof reply);
        requireReplyLength(connection, kLinkDbg, kDbgEnabledOptions, sizeof reply);
        optionBits = reply[0];
        maxWatches = reply[1];
        maxBreakpoints = reply[2];
    });
}

int linkSendLoaderCommand(std::uint8_t command)
{
    return sendDbg(kDbgLoaderCommand, &command, 1);
}

int linkSetRemoteBaudRate(std::uint32_t rate)
{
    std::uint8_t payload[4];
    // 115200 is 0x0001C200 and goes out as 00 C2 01 00.
    putLe32(payload, rate);
    return sendDbg(kDbgRemoteBaudRate, payload, sizeof payload);
}
