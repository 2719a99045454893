// STAND-INS of the code generator for what later issues build: the start-up
// code builder. Everything here
// goes away once those exist.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <string>
#include <vector>

class EmitCache;

// The start-up code builder (vector flag, measure-only switch, out size of the
// second block): in measure-only mode the size of the code block. Stand-in:
// measures 0 and 0.
int32_t buildStartupCode(int vectorFlag, int measureOnly, uint16_t* secondSize);

// The emission interface, the jump and call core, the code-label references
// and the label fixups (emission.h, jump_fixups.h, code_labels.h,
// label_fixups.h) have stand-ins in codegen_standins.cpp until each is built:
// bytes go straight into gCurrentCodeCache, jumps and calls take their near
// form, and no label is ever defined or recorded.
