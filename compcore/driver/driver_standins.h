// STAND-INS of the compile driver for what later issues build. Each group
// names the issue whose work replaces it; delete the group then.
#pragma once

#include <cstdint>

// --- "Loops, switch, jumps and function calls".
// Frees the reversed argument texts still held. Stand-in: nothing.
void freeReversedTexts();
