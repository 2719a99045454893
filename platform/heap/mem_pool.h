// The heap manager: a default pool for general allocation and fixed-size pools
// for small, numerous objects. A failed allocation calls the installed error
// handler; when that returns, the allocation yields a null pointer.
#pragma once

#include <cstddef>
#include <cstdint>

struct MemPoolRecord;
using MemPool = MemPoolRecord*;

// Error codes handed to the error handler in the first field of its record.
enum MemErrorCode : uint32_t {
    MEM_NO_ERROR = 0,
    MEM_INVALID_POOL = 1,
    MEM_OUT_OF_MEMORY = 2,
    MEM_INVALID_BLOCK = 3,
    MEM_BAD_SIZE = 4,
};

struct MemErrorInfo {
    uint32_t errorCode;
    MemPool pool;
};

using MemErrorHandler = void (*)(MemErrorInfo*);

// Installs the error handler; returns the one installed before (null at start).
MemErrorHandler MemSetErrorHandler(MemErrorHandler handler);

// Variable-size pools. A null pool stands for the default pool.
MemPool MemPoolInit(uint32_t flags);
void* MemAllocPtr(MemPool pool, size_t size, uint32_t flags);
void* MemReAllocPtr(void* block, size_t size, uint32_t flags);
bool MemFreePtr(void* block);
size_t MemPoolSetPageSize(MemPool pool, size_t pageSize);

// Fixed-size pools: every block has the pool's block size.
MemPool MemPoolInitFS(uint16_t blockSize, uint16_t initialBlocks, uint32_t flags);
void* MemAllocFS(MemPool pool);
bool MemFreeFS(void* block);
size_t MemPoolSetBlockSizeFS(MemPool pool, size_t blockSize);

// Frees a pool of either kind with every block still allocated from it.
bool MemPoolFree(MemPool pool);

// Test support: the blocks handed out by every pool (the default pool
// included) and not yet freed, so that a test can see a reader leave the
// pools as it found them.
size_t MemLiveBlockCount();

// Flag for MemAllocPtr / MemReAllocPtr: the new bytes are zero.
constexpr uint32_t MEM_ZEROINIT = 0x0001;
