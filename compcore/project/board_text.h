// The project's text form of the targetless board
// ("board id:CPU id[r revision]:MHz:RAM KB:flash KB") and the crystal
// frequency's MHz text.
#pragma once

#include "compcore/project/option_records.h"

#include <cstdint>
#include <string>

// Parses a board text into the first five fields of the record. On a bad field
// returns false with the field's name (the project file's key for it) in
// badField; the fields before it and the failing field itself (0 when
// nothing was read) are stored, the later fields keep their values.
bool parseBoardText(const char* text, TargetlessBoard& board, const char** badField = nullptr);

// The CPU value's "CPU ID" and "CPU Revision" (both truncating toward zero).
int32_t cpuIdOf(int32_t cpuValue);
int32_t cpuRevisionOf(int32_t cpuValue);

// The frequency in MHz with four decimals ("29.4912"), whatever the C locale.
std::string crystalMhzText(uint32_t hz);
