// The sink of the target's unsolicited messages.
#include "compcore/link/target_events.h"

namespace {
// Every report goes through this one sink, whose pointers stay null until the first install.
TargetEventSink gSink;
} // namespace

TargetEventSink setTargetEventSink(const TargetEventSink& sink)
{
    const TargetEventSink previous = gSink;
    // Replaces all five pointers together: one left null in the new sink goes silent.
    gSink = sink;
    return previous;
}

void reportTargetStopped(std::uint16_t status)
{
    if (gSink.stopped)
        gSink.stopped(status);
}

void reportStdioOutput(const std::uint8_t* data, std::uint16_t length)
{
    // The callback gets the caller's own buffer, not a copy.
    if (gSink.stdioOutput)
        gSink.stdioOutput(data, length);
}

void reportStackData(const std::uint8_t* data, std::uint16_t length)
{
    if (gSink.stackData)
        gSink.stackData(data, length);
}

void reportWatchResults()
{
    if (gSink.watchResults)
        gSink.watchResults();
}

void reportCharRequest()
{
    // Runs on the caller's thread, before this returns.
    if (gSink.charRequest)
        gSink.charRequest();
}
