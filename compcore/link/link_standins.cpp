// STAND-INS of the debugger control (see link_standins.h).
#include "compcore/link/link_standins.h"

// Keeps a record of the calls that reach the debugger side, counting them or copying their bytes,
// so entries outlive the caller's buffer. Nothing here resets it, so the counts and lists keep
// growing.
DebuggerStandinCalls gDebuggerStandinCalls;

void onTargetStopped(std::uint16_t status)
{
    ++gDebuggerStandinCalls.targetStopped;
    gDebuggerStandinCalls.lastStopStatus = status;
}

void putStdioOutput(const std::uint8_t* data, std::uint16_t length)
{
    // Built from pointer and length, so zero bytes in the output are kept.
    gDebuggerStandinCalls.stdioOutput.emplace_back(reinterpret_cast<const char*>(data), length);
}

void showStackData(const std::uint8_t* data, std::uint16_t length)
{
    gDebuggerStandinCalls.stackData.emplace_back(data, data + length);
}

void refreshWatchWindow()
{
    ++gDebuggerStandinCalls.watchRefreshes;
}

void sendStdioInputChar()
{
    ++gDebuggerStandinCalls.charRequests;
}
