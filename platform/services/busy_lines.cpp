// The busy box's line sink.
#include "platform/services/busy_lines.h"

namespace {
void dropLine(const char*) {}
BusyLineSink gBusyLineSink = dropLine;
void noPoll() {}
BusyPollFunction gBusyPoll = noPoll;
} // namespace

void addBusyLine(const char* text)
{
    gBusyLineSink(text);
}

BusyLineSink setBusyLineSink(BusyLineSink sink)
{
    BusyLineSink old = gBusyLineSink;
    gBusyLineSink = sink ? sink : dropLine;
    return old;
}

void pollBusyBox()
{
    gBusyPoll();
}

BusyPollFunction setBusyPollFunction(BusyPollFunction poll)
{
    BusyPollFunction old = gBusyPoll;
    gBusyPoll = poll ? poll : noPoll;
    return old;
}
