// STAND-INS of the code generator for what later issues build: the static
// emit caches with their table entries (the emission interface's builder) and
// the start-up code builder. Everything here goes away once those exist.
#pragma once

#include <cstdint>

// The start-up code builder (vector flag, measure-only switch, out size of the
// second block): in measure-only mode the size of the code block. Stand-in:
// measures 0 and 0.
int32_t buildStartupCode(int vectorFlag, int measureOnly, uint16_t* secondSize);
