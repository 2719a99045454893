// Allocation of the compile tables.
#include "compcore/tables/table_alloc.h"

#include "compcore/base/exceptions.h"
#include "platform/heap/mem_pool.h"

void* allocCompileTable(size_t bytes)
{
    void* block = MemAllocPtr(nullptr, bytes == 0 ? 1 : bytes, MEM_ZEROINIT);
    if (block == nullptr)
        throw xNoMem("compcore\\tables\\table_alloc", __LINE__);
    return block;
}

void freeCompileTable(void* block)
{
    if (block)
        MemFreePtr(block);
}
