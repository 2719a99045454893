// A position of the preprocessor's input that a block driver returns to
// after reading a block once to measure it: the line source's file position
// and counters, the end-of-input mark and the open conditional groups.
#pragma once

#include <functional>

// Captures the input position; the answer restores it.
using InputRewind = std::function<void()>;
InputRewind captureInputPosition();

// Where captureInputPosition gets its answer: the line supplier's current
// source by default; a test that supplies its own lines installs its own.
using InputPositionCapture = InputRewind (*)();
extern InputPositionCapture gInputPositionCapture;
