// The heap manager's pools over the C run-time heap.
#include "platform/heap/mem_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Every block carries a small header that names its pool, so that freeing
// needs only the block pointer.
struct alignas(std::max_align_t) BlockHeader {
    // Stays set while a fixed-size block waits on the free list, so reuse and freeing find the
    // same pool.
    MemPoolRecord* pool;
    BlockHeader* prev;
    // Serves both lists of the pool: a block is either among the live blocks or on the free list,
    // not on both.
    BlockHeader* next;
    // The bytes asked for, without this header; reallocation needs it to know where the new bytes
    // begin.
    size_t size;
};

MemErrorHandler gMemErrorHandler = nullptr;
// Changes in link and unlink, and in MemPoolFree, which drops whole lists without unlinking.
// Blocks on a free list are not counted.
size_t gLiveBlocks = 0;

void raiseMemError(uint32_t code, MemPool pool)
{
    if (gMemErrorHandler) {
        // The record lives on the stack, so a handler must copy what it wants to keep.
        MemErrorInfo info{code, pool};
        gMemErrorHandler(&info);
    }
}

} // namespace

struct MemPoolRecord {
    bool fixedSize;
    size_t blockSize;   // fixed-size pools only
    size_t pageSize;
    BlockHeader* blocks = nullptr;   // every live block of the pool
    BlockHeader* freeBlocks = nullptr;   // fixed-size blocks ready for reuse

    void link(BlockHeader* block)
    {
        block->pool = this;
        block->prev = nullptr;
        block->next = blocks;
        if (blocks)
            blocks->prev = block;
        blocks = block;
        ++gLiveBlocks;
    }
    // Leaves the block's own pointers as they were; the callers free the block, link it again or
    // overwrite next.
    void unlink(BlockHeader* block)
    {
        if (block->prev)
            block->prev->next = block->next;
        else
            blocks = block->next;
        if (block->next)
            block->next->prev = block->prev;
        --gLiveBlocks;
    }
};

namespace {

MemPoolRecord gDefaultPool{false, 0, 4096};

BlockHeader* headerOf(void* block)
{
    // Works only for pointers handed out by these pools, where the header lies directly before the
    // payload. The header's alignment makes its size a multiple of the strictest standard
    // alignment, so the payload is as well aligned as the malloc block.
    return static_cast<BlockHeader*>(block) - 1;
}

void* payloadOf(BlockHeader* header)
{
    return header + 1;
}

BlockHeader* allocateBlock(MemPoolRecord* pool, size_t size)
{
    // Because the header is always included, a request for 0 bytes still gives a distinct pointer
    // that is not null.
    void* raw = std::malloc(sizeof(BlockHeader) + size);
    if (!raw) {
        raiseMemError(MEM_OUT_OF_MEMORY, pool);
        return nullptr;
    }
    auto* header = new (raw) BlockHeader{};
    header->size = size;
    pool->link(header);
    return header;
}

void freeAll(BlockHeader* list)
{
    while (list) {
        // Read before the free, since the link lies inside the block being released.
        BlockHeader* next = list->next;
        std::free(list);
        list = next;
    }
}

} // namespace

MemErrorHandler MemSetErrorHandler(MemErrorHandler handler)
{
    MemErrorHandler old = gMemErrorHandler;
    gMemErrorHandler = handler;
    return old;
}

MemPool MemPoolInit(uint32_t)
{
    auto* pool = new (std::nothrow) MemPoolRecord{false, 0, 4096};
    if (!pool)
        raiseMemError(MEM_OUT_OF_MEMORY, nullptr);
    return pool;
}

void* MemAllocPtr(MemPool pool, size_t size, uint32_t flags)
{
    MemPoolRecord* target = pool ? pool : &gDefaultPool;
    if (target->fixedSize) {
        raiseMemError(MEM_INVALID_POOL, pool);
        return nullptr;
    }
    BlockHeader* header = allocateBlock(target, size);
    if (!header)
        return nullptr;
    if (flags & MEM_ZEROINIT)
        std::memset(payloadOf(header), 0, size);
    return payloadOf(header);
}

void* MemReAllocPtr(void* block, size_t size, uint32_t flags)
{
    if (!block)
        return MemAllocPtr(nullptr, size, flags);
    BlockHeader* old = headerOf(block);
    MemPoolRecord* pool = old->pool;
    if (pool->fixedSize) {
        raiseMemError(MEM_INVALID_BLOCK, pool);
        return nullptr;
    }
    size_t oldSize = old->size;
    // realloc may move the block, which would leave its neighbours pointing to the old address, so
    // it leaves the list first and is linked again at its final address.
    pool->unlink(old);
    void* raw = std::realloc(old, sizeof(BlockHeader) + size);
    if (!raw) {
        // A failed realloc leaves the old block intact; it goes back on the list and still belongs
        // to the caller.
        pool->link(old);
        raiseMemError(MEM_OUT_OF_MEMORY, pool);
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    pool->link(header);
    // Growing from 16 to 40 bytes clears bytes 16 to 39; shrinking clears nothing.
    if ((flags & MEM_ZEROINIT) && size > oldSize)
        std::memset(static_cast<char*>(payloadOf(header)) + oldSize, 0, size - oldSize);
    return payloadOf(header);
}

bool MemFreePtr(void* block)
{
    if (!block)
        return false;
    BlockHeader* header = headerOf(block);
    // Fixed-size blocks go back to their pool's free list, so this call accepts blocks of either
    // kind.
    if (header->pool->fixedSize)
        return MemFreeFS(block);
    header->pool->unlink(header);
    std::free(header);
    return true;
}

size_t MemPoolSetPageSize(MemPool pool, size_t pageSize)
{
    MemPoolRecord* target = pool ? pool : &gDefaultPool;
    size_t old = target->pageSize;
    target->pageSize = pageSize;
    return old;
}

MemPool MemPoolInitFS(uint16_t blockSize, uint16_t initialBlocks, uint32_t)
{
    if (blockSize == 0) {
        raiseMemError(MEM_BAD_SIZE, nullptr);
        return nullptr;
    }
    auto* pool = new (std::nothrow) MemPoolRecord{true, blockSize, 4096};
    if (!pool) {
        raiseMemError(MEM_OUT_OF_MEMORY, nullptr);
        return nullptr;
    }
    for (uint16_t i = 0; i < initialBlocks; ++i) {
        void* raw = std::malloc(sizeof(BlockHeader) + blockSize);
        // Running out here is no error: the pool starts with fewer ready blocks, and MemAllocFS
        // allocates more on demand.
        if (!raw)
            break;
        auto* header = new (raw) BlockHeader{pool, nullptr, pool->freeBlocks, blockSize};
        pool->freeBlocks = header;
    }
    return pool;
}

void* MemAllocFS(MemPool pool)
{
    // Unlike in MemAllocPtr, a null pool is an error here, as the default pool has no fixed block
    // size.
    if (!pool || !pool->fixedSize) {
        raiseMemError(MEM_INVALID_POOL, pool);
        return nullptr;
    }
    if (BlockHeader* reused = pool->freeBlocks) {
        // The free list must advance before link, which overwrites next. The reused payload still
        // holds its old contents.
        pool->freeBlocks = reused->next;
        pool->link(reused);
        return payloadOf(reused);
    }
    BlockHeader* header = allocateBlock(pool, pool->blockSize);
    return header ? payloadOf(header) : nullptr;
}

bool MemFreeFS(void* block)
{
    if (!block)
        return false;
    BlockHeader* header = headerOf(block);
    MemPoolRecord* pool = header->pool;
    if (!pool->fixedSize) {
        raiseMemError(MEM_INVALID_BLOCK, pool);
        return false;
    }
    // unlink reads next to join the neighbours, so it must run before next is reused for the free
    // list. The memory stays with the pool for later allocations.
    pool->unlink(header);
    header->next = pool->freeBlocks;
    pool->freeBlocks = header;
    return true;
}

size_t MemPoolSetBlockSizeFS(MemPool pool, size_t blockSize)
{
    if (!pool || !pool->fixedSize) {
        raiseMemError(MEM_INVALID_POOL, pool);
        return 0;
    }
    size_t old = pool->blockSize;
    // Blocks already handed out keep their size; only new blocks change.
    if (!pool->blocks) {
        // The waiting blocks have the old size and could be too small for the new one, so they are
        // released. While blocks are live the size stays as it is: a larger one is refused with 0,
        // a smaller or equal one returns the current size.
        freeAll(pool->freeBlocks);
        pool->freeBlocks = nullptr;
        pool->blockSize = blockSize;
    } else if (blockSize > pool->blockSize) {
        raiseMemError(MEM_BAD_SIZE, pool);
        return 0;
    }
    return old;
}

size_t MemLiveBlockCount()
{
    return gLiveBlocks;
}

bool MemPoolFree(MemPool pool)
{
    // The default pool is a static object, so it must not reach the delete below.
    if (!pool || pool == &gDefaultPool) {
        raiseMemError(MEM_INVALID_POOL, pool);
        return false;
    }
    // Counted off before the lists are released, because freeAll does not touch the counter and
    // the walk needs the blocks intact.
    for (BlockHeader* block = pool->blocks; block; block = block->next)
        --gLiveBlocks;
    freeAll(pool->blocks);
    freeAll(pool->freeBlocks);
    delete pool;
    return true;
}
