// The compiler's allocation from the default pool.
#include "compcore/base/compiler_alloc.h"

#include "platform/heap/mem_pool.h"

#include <cstring>

// Draws blocks from the heap manager's pool; text copies use the same allocation and come back
// null when it fails.
void* compilerAlloc(size_t size)
{
    return MemAllocPtr(nullptr, size, 0);
}

char* compilerStrdup(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(compilerAlloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}
