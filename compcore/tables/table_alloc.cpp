// Allocation of the compile tables.
#include "compcore/tables/table_alloc.h"

#include "compcore/base/compiler_alloc.h"
#include "compcore/base/exceptions.h"
#include "platform/heap/mem_pool.h"

#include <cstring>

// Turns every request into a zeroed block or an xNoMem exception, so callers need no null check of
// their own.
void* allocCompileTable(size_t bytes)
{
    // Zero bytes are asked for as one, so an empty table still gets a real block.
    const size_t size = bytes == 0 ? 1 : bytes;
    void* block = compilerAlloc(size);
    if (block == nullptr)
        throw xNoMem("compcore\\tables\\table_alloc", __LINE__);
    std::memset(block, 0, size);
    return block;
}

void freeCompileTable(void* block)
{
    if (block)
        MemFreePtr(block);
}
