// The index of an indexed cofunction call when it reads the frame through
// the stack pointer. The out-of-line index runs from the call's preamble,
// behind the pushed arguments (or, on a later pass, without them), so such
// an index is evaluated where its "[" stands and kept in a byte of its own
// that the preamble reads.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

// True when the index text at the cursor (just behind "[", through its
// "]") names a frame variable reached through the stack pointer, or runs on
// past its line, where it cannot be told.
bool indexReadsStackFrame(const char* text);

// The byte that holds the index of the call numbered counter (gCofifCounter);
// taking it leaves none kept. A null address when the index runs out of line.
void keepCofunctionIndexByte(uint16_t counter, ADDR24 byte);
ADDR24 takeCofunctionIndexByte(uint16_t counter);
