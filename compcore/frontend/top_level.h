// The outermost loop of a compile pass: the board macros, then top-level
// items (declarations, the directives the preprocessor leaves in the text,
// top-level "#asm" blocks) until the input ends, then the map file's last
// function, the function chains and the jump from the BIOS to the program.
#pragma once

#include "compcore/base/addr24.h"

void compileTopLevel();

// What "#begincommon" and "#endcommon" remembered: the root variables
// position before the common block (null when none is open).
extern ADDR24 gCommonResume;
