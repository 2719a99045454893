// Allocation of the compile tables: zeroed compilerAlloc blocks that live
// until the program ends.
#pragma once

#include <cstddef>

// A zeroed block of the size; a failed allocation raises xNoMem.
void* allocCompileTable(size_t bytes);
// Returns a block of allocCompileTable (null is ignored).
void freeCompileTable(void* block);
