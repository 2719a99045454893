// The busy box as every subsystem sees it: open and close with a caption and
// a fixed first line, the latest progress line, the poll that long operations
// call between their steps, and the open flag. The window itself lives in the
// shell, which installs its operations at start-up; until then (and in tests)
// open and close only keep the flag and lines and polls go to replaceable
// sinks.
#pragma once

#include <cstdint>

// Set by open, cleared by close; callers close a box before opening one with
// another caption.
extern uint8_t gBusyBoxOpen;

// mode 0: without Cancel; 1: with Cancel. A second open keeps the box shown.
void openBusyBox(uint8_t mode, const char* caption, const char* firstLine);
void closeBusyBox();
// The open box's caption.
void setBusyBoxCaption(const char* caption);

// The operations the shell's busy box supplies (null members do nothing).
struct BusyBoxOperations {
    void (*open)(uint8_t mode, const char* caption, const char* firstLine);
    void (*close)();
    void (*setCaption)(const char* caption);
};
// Installs the operations (null: the flag-only default); returns the old.
const BusyBoxOperations* setBusyBoxOperations(const BusyBoxOperations* operations);

// Test view: called after every open (true) and close (false).
using BusyBoxObserver = void (*)(bool opened);
BusyBoxObserver setBusyBoxObserver(BusyBoxObserver observer);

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

// Opens the busy box of a compile anew with its caption and first line (the
// compiler calls it once it has read the board's identity). The shell
// installs the operation; until then it does nothing.
using CompileBusyBoxFunction = void (*)();
void showCompileBusyBox();
// Replaces the operation; returns the one used before.
CompileBusyBoxFunction setCompileBusyBoxFunction(CompileBusyBoxFunction show);
