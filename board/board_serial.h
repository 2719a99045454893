// The board's serial line: a COM port of the Wine prefix (one end of a
// pseudo-terminal pair), served by a thread of its own through the raw
// bootstrap phases and then in the serial frame form.
#pragma once

#include "board/board_codec.h"

#include <string>

namespace board {

// "serial N cold|pilot|framed [pace BAUD]": opens \\.\COMN and serves it
// from that phase; with a pace the line carries BAUD / 10 bytes a second each
// way, as a real line does.
std::string serialCommand(const std::string& line);
// True while a serial line is served.
bool serialActive();
// Writes bytes to the serial line; false when none is open.
bool serialWrite(const Bytes& bytes);

} // namespace board
