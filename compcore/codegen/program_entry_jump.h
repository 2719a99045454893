// The jump that "#pragma CompileProgram" puts at the end of the BIOS code:
// emitted to the null address and completed by the program part.
#pragma once

#include "compcore/codegen/jump_fixups.h"

// The jump waiting for the program's entry.
extern JumpFixup gProgramEntryJump;

// Emits the jump in root code (from xmem code the root code cache serves for
// the jump alone) and flushes the code, constant and variable caches.
void emitProgramEntryJump();
