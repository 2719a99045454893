// Where progress lines go while a long operation runs: the busy box's second
// line once the busy box exists; until then a replaceable line sink. Beside
// it the busy box's poll, which long operations call between their steps.
#pragma once

using BusyLineSink = void (*)(const char* text);

// Hands one progress line to the busy box.
void addBusyLine(const char* text);

// Replaces the sink; returns the one used before (the default drops lines).
BusyLineSink setBusyLineSink(BusyLineSink sink);

// Polls the busy box (the busy box's poll pumps messages and throws
// xUserCancel when Cancel was pressed); until the busy box exists, a
// replaceable poll that does nothing by default.
using BusyPollFunction = void (*)();
void pollBusyBox();
// Replaces the poll; returns the one used before.
BusyPollFunction setBusyPollFunction(BusyPollFunction poll);
