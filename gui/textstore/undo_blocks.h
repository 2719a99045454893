// uAlloc: the one pool of undo blocks that the undo logs of all buffers share.
// 32 blocks of 500 four-byte entries; a log that needs a block takes the least
// recently taken one, so the owner of that block loses its oldest entries.
#pragma once

#include "platform/heap/mem_pool.h"

#include <cstdint>

// One 4-byte undo log entry; multi-byte fields are little-endian.
struct UndoEntry {
    uint8_t bytes[4];

    uint8_t id() const { return bytes[0]; }
    uint8_t byte1() const { return bytes[1]; }
    uint16_t low16() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
    uint16_t high16() const { return static_cast<uint16_t>(bytes[2] | bytes[3] << 8); }
    uint32_t low24() const { return bytes[0] | bytes[1] << 8 | static_cast<uint32_t>(bytes[2]) << 16; }
    uint32_t all32() const { return low24() | static_cast<uint32_t>(bytes[3]) << 24; }

    void set(uint8_t b0, uint8_t b1, uint16_t high)
    {
        bytes[0] = b0;
        bytes[1] = b1;
        bytes[2] = static_cast<uint8_t>(high);
        bytes[3] = static_cast<uint8_t>(high >> 8);
    }
    void setWords(uint16_t low, uint16_t high) { set(static_cast<uint8_t>(low), static_cast<uint8_t>(low >> 8), high); }
    void setAll32(uint32_t value) { setWords(static_cast<uint16_t>(value), static_cast<uint16_t>(value >> 16)); }
};
static_assert(sizeof(UndoEntry) == 4, "undo entries are 4 bytes");

constexpr uint16_t kUndoBlockBytes = 2000;
constexpr uint16_t kUndoEntriesPerBlock = kUndoBlockBytes / sizeof(UndoEntry);

class UndoBlockPool {
public:
    static constexpr uint16_t FIRST = 0;     // head of the usage list, never handed out
    static constexpr uint16_t LAST = 33;     // its tail, never handed out
    static constexpr uint16_t kSlots = 34;
    static constexpr uint16_t kBlocks = kSlots - 2;

    UndoBlockPool();
    ~UndoBlockPool();
    UndoBlockPool(const UndoBlockPool&) = delete;
    UndoBlockPool& operator=(const UndoBlockPool&) = delete;

    // Makes the least recently taken block the newest block of the chain whose
    // head is *link, cutting it out of the chain that held it (the taker's own
    // included). Returns its number. Throws xNoMem when its memory cannot be had.
    uint16_t takeBlock(uint16_t* link);
    // Unlinks the block *link names from its chain and puts it first in line.
    void releaseBlock(uint16_t* link);
    // Puts a block last in line, as if just taken, so that the takes that
    // follow reach every other block before it.
    void moveToBackOfLine(uint16_t block);

    uint16_t chainNext(uint16_t block) const { return slots_[block].chainNext; }
    UndoEntry* entries(uint16_t block) const { return static_cast<UndoEntry*>(slots_[block].block); }

private:
    struct Slot {
        void* block;
        uint16_t blockNext;
        uint16_t blockPrev;
        uint16_t chainNext;
        uint16_t* pPrevNext;
    };
    void unlinkFromUsage(uint16_t block);
    void insertAfter(uint16_t before, uint16_t block);
    MemPool pool();

    Slot slots_[kSlots];
    MemPool pool_ = nullptr;
};

extern UndoBlockPool uAlloc;
