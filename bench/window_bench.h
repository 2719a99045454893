// What the window benchmarks share: a clock, the message pump, the program's
// own message texts and a bare window on screen to hold the window measured.
#pragma once

#include "platform/owl/window.h"

// Milliseconds, with their fractions, from an arbitrary start.
double benchMs();

// Dispatches every message waiting for this thread.
void pumpMessages();

// Loads ENGLISH.DLL from beside the program and builds the character classes
// the text windows read.
void loadProgramTexts();

// A bare 660 x 500 popup, shown and painted.
TWindow* showHostWindow(const char* title);
