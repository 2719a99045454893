// The board's medium-independent side of the link: one handler for the
// frames of either line (TCP or serial), answering through the line's own
// writer in the line's own form.
#pragma once

#include "board/board_codec.h"

#include <functional>

namespace board {

// Writes bytes to the line; false when the line is gone. A writer may gather
// what it is given: an empty write sends what it holds.
using LineWriter = std::function<bool(const Bytes&)>;

// Records a frame received on a line and answers it (rules first, then the
// loader's answers, else an ACK); false when the line is to be closed.
bool handleFrame(const LineWriter& write, Form form, const Frame& frame);

// Cold-loader bytes arrive on the serial line: the board was reset into its
// loader, so the program stops before anything is written.
void loaderEntered();

// The cold loader has been taken on the serial line: the loader's reads and
// writes reach the staged flash until the BIOS starts.
void stagingBegins();

} // namespace board
