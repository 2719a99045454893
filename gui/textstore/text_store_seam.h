// The narrow road by which the text buffers reach files, memory and the
// system's code page: page reads and writes of the store, reads of a loaded
// source, writes of a saved file, the store's allocations and the lead bytes of
// double-byte characters. Tests replace it to count or fail these calls.
#pragma once

#include "platform/heap/mem_pool.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

class TextStoreSeam {
public:
    virtual ~TextStoreSeam() = default;

    // Reads up to size bytes at a file offset; false on a failed read.
    virtual bool readPage(HANDLE file, uint32_t offset, void* buffer, uint32_t size,
                          uint32_t& bytesRead);
    // Writes size bytes at a file offset; false unless all were written.
    virtual bool writePages(HANDLE file, uint32_t offset, const void* buffer, uint32_t size);
    // Reads the next bytes of a source being loaded; false on a failed read.
    virtual bool readSource(HANDLE file, void* buffer, uint32_t size, uint32_t& bytesRead);
    // Writes the next bytes of a file being saved; false unless all were written.
    virtual bool writeSaved(HANDLE file, const void* buffer, uint32_t size);
    // A zero-filled block from the pool, null when there is no memory.
    virtual void* allocateZeroed(MemPool pool, size_t size);
    // Whether the byte begins a double-byte character in the system's code page.
    virtual bool isLeadByte(uint8_t byte);
};

// The seam in use.
TextStoreSeam& textStoreSeam();
// Installs a seam (null: the real one); returns the one used before.
TextStoreSeam* setTextStoreSeam(TextStoreSeam* seam);
