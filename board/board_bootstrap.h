// The board's bootstrap: the raw phases of the serial line before framing
// (the cold loader's bytes, then the pilot BIOS with its header echo and
// check value) and the network loader's answers to the same files in DBG
// messages. Each choice is listed in README.md beside this file.
#pragma once

#include "board/board_codec.h"

#include <string>

namespace board {

enum class Phase { cold, pilot, framed };

// Sets the serial line's phase (a new line starts cold or framed).
void setPhase(Phase phase);
Phase phase();

// Takes bytes received in a raw phase. Returns how many of them it used
// (the rest belongs to the framed phase) and fills `answer` with the bytes
// to send back at once.
std::size_t takeRawBytes(const std::uint8_t* bytes, std::size_t count, Bytes& answer);

// The network loader's answer to a DBG frame: true when it is a loader
// message, with `reply` false for one that is recorded without an answer,
// else the subtype (with its ACK or NAK bit) to answer with.
bool loaderAnswer(const Frame& frame, bool& reply, int& subtype);

// The "bootstrap ..." commands: knobs and inspection.
std::string bootstrapCommand(const std::string& line);

} // namespace board
