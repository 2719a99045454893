// The busy box's seam: flag, operations, line sink and poll.
#include "platform/services/busy_lines.h"

// Routes busy-box calls through replaceable pointers, so callers work the same whether or not a
// window has been installed. Except for the compile operation, each pointer starts at a default
// that does nothing or only keeps the flag, and its setter puts that default back on null; the
// pointers can therefore be followed without a check. Each setter returns the previous pointer,
// which lets a caller put it back later.
uint8_t gBusyBoxOpen = 0;

namespace {
void dropLine(const char*) {}
BusyLineSink gBusyLineSink = dropLine;
void noPoll() {}
BusyPollFunction gBusyPoll = noPoll;
CompileBusyBoxFunction gCompileBusyBox = nullptr;
void ignoreBusyBox(bool) {}
BusyBoxObserver gBusyBoxObserver = ignoreBusyBox;

void flagOnlyOpen(uint8_t, const char*, const char*)
{
    gBusyBoxOpen = 1;
}
void flagOnlyClose()
{
    gBusyBoxOpen = 0;
}
// The flag is written by these two functions, not by openBusyBox or closeBusyBox, so operations
// installed in their place must keep gBusyBoxOpen themselves.
const BusyBoxOperations kFlagOnly{flagOnlyOpen, flagOnlyClose, nullptr};
const BusyBoxOperations* gBusyBoxOperations = &kFlagOnly;
} // namespace

void openBusyBox(uint8_t mode, const char* caption, const char* firstLine)
{
    if (gBusyBoxOperations->open)
        gBusyBoxOperations->open(mode, caption ? caption : "", firstLine ? firstLine : "");
    gBusyBoxObserver(true);
}

void closeBusyBox()
{
    if (gBusyBoxOperations->close)
        gBusyBoxOperations->close();
    gBusyBoxObserver(false);
}

void setBusyBoxCaption(const char* caption)
{
    if (gBusyBoxOperations->setCaption)
        gBusyBoxOperations->setCaption(caption ? caption : "");
}

const BusyBoxOperations* setBusyBoxOperations(const BusyBoxOperations* operations)
{
    const BusyBoxOperations* old = gBusyBoxOperations;
    // Only the pointer is kept, so the caller's structure must outlive its installation.
    gBusyBoxOperations = operations ? operations : &kFlagOnly;
    return old;
}

BusyBoxObserver setBusyBoxObserver(BusyBoxObserver observer)
{
    BusyBoxObserver old = gBusyBoxObserver;
    gBusyBoxObserver = observer ? observer : ignoreBusyBox;
    return old;
}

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

void showCompileBusyBox()
{
    if (gCompileBusyBox)
        gCompileBusyBox();
}

CompileBusyBoxFunction setCompileBusyBoxFunction(CompileBusyBoxFunction show)
{
    CompileBusyBoxFunction old = gCompileBusyBox;
    // Null is stored as it is here, because showCompileBusyBox tests the pointer before calling.
    gCompileBusyBox = show;
    return old;
}
