// The link trace log "tcout.txt": the six hooks the link calls while it
// sends, receives, opens and closes, the compile texts, and the pure
// decoders that turn a frame image into its SYS or DBG line and details.
#pragma once

#include "compcore/link/board_info.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* kTraceFileName = "tcout.txt";

// The hooks.
void onSendHeader();
void onReceiveHeader();
void onDump(const std::uint8_t* bytes, std::size_t count);
void onPortState(const void* controlBlock, std::size_t size, int comPort, int opened);
void onPortClosed();
void onTimeStamp();
// Installs the six hooks with the two raw-dump switches.
void installTraceHooks();

// A time stamp and one line of text (the compile commands name each file).
void tcTraceText(const char* text);

// The decoded text of one frame image (flag byte first); empty when the
// image is shorter than a header or is of another type. Serial images are
// unescaped first; a detail is decoded only when its bytes are present.
std::string decodeTraceFrame(const std::uint8_t* image, std::size_t count, bool serial);
// The bytes as lines of up to 16 "%02x " items, each ended by CR LF.
std::string traceHexLines(const std::uint8_t* bytes, std::size_t count);
// The field-by-field text of an identification block.
std::string idBlockDump(const IdBlock& block);
