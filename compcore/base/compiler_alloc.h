// The counted allocation through which the compiler obtains its tables and
// texts: blocks of the heap manager's default pool.
#pragma once

#include <cstddef>

// A block of the default pool; null (after the heap's error handler has run)
// when there is no memory. Freed with MemFreePtr.
void* compilerAlloc(size_t size);

// A compilerAlloc copy of the text with its terminating zero; null without memory.
char* compilerStrdup(const char* text);
