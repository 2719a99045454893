// Where the handlers of the target's unsolicited messages hand their news:
// five calls that the debugger installs at start-up. With none installed a
// call does nothing, so the link never depends on the windows above it.
#pragma once

#include <cstdint>

struct TargetEventSink {
    // A stop: the interrupt priority of the stop's register report.
    void (*stopped)(std::uint16_t status) = nullptr;
    // Target output for the stdio window.
    void (*stdioOutput)(const std::uint8_t* data, std::uint16_t length) = nullptr;
    // The stack words the target sends while the stack window is open.
    void (*stackData)(const std::uint8_t* data, std::uint16_t length) = nullptr;
    // The watch results are new.
    void (*watchResults)() = nullptr;
    // The target asks for one typed character.
    void (*charRequest)() = nullptr;
};

// Installs the sink; returns the one installed before.
TargetEventSink setTargetEventSink(const TargetEventSink& sink);

void reportTargetStopped(std::uint16_t status);
void reportStdioOutput(const std::uint8_t* data, std::uint16_t length);
void reportStackData(const std::uint8_t* data, std::uint16_t length);
void reportWatchResults();
void reportCharRequest();
