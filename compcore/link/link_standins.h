// STAND-INS for the debugger control that the handlers of unsolicited
// target messages hand their news to; the debugger control replaces them.
// Each records its call, so that tests can see what reached the debugger.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A stop: the interrupt priority of the stop's register report.
void onTargetStopped(std::uint16_t status);
// Target output for the stdio window.
void putStdioOutput(const std::uint8_t* data, std::uint16_t length);
// The stack words the target sends while the stack window is open.
void showStackData(const std::uint8_t* data, std::uint16_t length);
// The watch results are new.
void refreshWatchWindow();
// The target asks for one typed character.
void sendStdioInputChar();

// Test view: what the stand-ins received.
struct DebuggerStandinCalls {
    int targetStopped = 0;
    std::uint16_t lastStopStatus = 0;
    std::vector<std::string> stdioOutput;
    std::vector<std::vector<std::uint8_t>> stackData;
    int watchRefreshes = 0;
    int charRequests = 0;
};
extern DebuggerStandinCalls gDebuggerStandinCalls;
