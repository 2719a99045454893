// Labels unique in a compile: a prefix followed by a running counter.
#pragma once

#include <cstdint>

// The counter of the next label; set to 0 at every compile start.
extern uint32_t gUniqueLabelCounter;

// At most 20 characters of the prefix followed by "__Qn%08X" with the counter,
// which then rises by one. The text lives in one shared buffer that the next
// call overwrites.
const char* makeUniqueLabel(const char* prefix);
