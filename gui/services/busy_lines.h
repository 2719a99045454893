// Where progress lines go while a long operation runs: the busy box's second
// line once the busy box exists; until then a replaceable line sink.
#pragma once

using BusyLineSink = void (*)(const char* text);

// Hands one progress line to the busy box.
void addBusyLine(const char* text);

// Replaces the sink; returns the one used before (the default drops lines).
BusyLineSink setBusyLineSink(BusyLineSink sink);
