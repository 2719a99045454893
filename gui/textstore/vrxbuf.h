// The text store: every version of every line of one buffer, kept as records
// (characters and a zero byte) in a private, append-only temporary file and
// reached through a small direct-mapped page cache.
#pragma once

#include "platform/heap/mem_pool.h"

#include <windows.h>

#include <cstdint>

constexpr uint32_t kStorePageSize = 512;
constexpr uint32_t kMaxLineChars = 512;          // characters a record holds
constexpr uint16_t kFullRecordSize = 513;        // those and the terminator

// Bits of cTextBuf::status.
constexpr uint16_t kStoreNoMemory = 0x8;
constexpr uint16_t kStoreIoFailed = 0x10;

// Flags of a page table entry.
constexpr uint8_t kPageValid = 1;
constexpr uint8_t kPageDirty = 2;

// One cache slot: the page it holds and whether that copy is valid and dirty.
struct PageTableEntry {
    int32_t page;
    uint8_t flags;
};

// Owns a heap pool for the lifetime of its holder.
class OwnedPool {
public:
    OwnedPool();
    ~OwnedPool();
    OwnedPool(const OwnedPool&) = delete;
    OwnedPool& operator=(const OwnedPool&) = delete;
    MemPool get() const { return pool_; }

private:
    MemPool pool_;
};

// The store's temporary file: closed and deleted with its holder.
class StoreTempFile {
public:
    StoreTempFile() = default;
    ~StoreTempFile();
    StoreTempFile(const StoreTempFile&) = delete;
    StoreTempFile& operator=(const StoreTempFile&) = delete;
    // Makes a fresh "TB" file in the system's temporary folder; false on failure,
    // name then holds the best name known (the file or the folder).
    bool create(char* name, size_t nameSize);
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    char name_[MAX_PATH] = {};
};

class cTextBuf {
public:
    // A store with the smallest power of two not below homeSlots as home slots,
    // plus one spare slot. Throws xFileOpen 5022 when the temporary file cannot
    // be made, xNoMem when the cache or page table cannot be allocated.
    explicit cTextBuf(unsigned homeSlots);
    virtual ~cTextBuf();
    cTextBuf(const cTextBuf&) = delete;
    cTextBuf& operator=(const cTextBuf&) = delete;

    // Hands out n bytes at the append offset, claiming pages as needed.
    uint32_t allocate(uint32_t n);
    // Writes a line (up to the first zero, CR or LF, at most 512 characters) as
    // a new record; allocation is 513 or the stored length plus one. When the
    // record's pages cannot be had, the text is not stored and the store is
    // marked as having lost text.
    uint32_t storeLine(const char* text, bool keepFull, uint16_t& allocation);
    // The record's characters in the cache; null while another is locked, or
    // when a page of the record cannot be read or its slot cannot be written
    // back to make room (the failure has then been reported).
    char* lockRecord(uint32_t offset);
    // Ends the lock; when dirty, first copies text (if given) over the record and
    // marks its slots dirty. Returns the record's length plus one when dirty.
    uint16_t unlockRecord(uint32_t offset, const char* text, bool dirty);

    uint32_t appendOffset() const { return used; }
    uint16_t storeStatus() const { return status; }
    const char* tempFileName() const { return tempName; }
    // How many page reads have failed so far.
    uint32_t pageReadFailures() const { return readFailures_; }
    // Whether some text handed to the store may not be in it (a line version
    // it could not store). It stays set for the life of the store. A page that
    // could not be written is never given up, so a failed write alone loses
    // nothing.
    bool textMayBeDamaged() const { return textLost_; }
    uint8_t cacheSlotCount() const { return slotCount; }
    const PageTableEntry& slotEntry(int slot) const { return pageTable[slot]; }

protected:
    // Each answers false when a page could not be written or read; a slot
    // whose write failed keeps its page and stays dirty.
    bool flushSlot(int slot);
    void markSlotDirty(int slot);
    bool movePage(int32_t page, int to, int from);
    bool loadPage(uint32_t offset, int slot);
    void markTextLost() { textLost_ = true; }
    // Box 5024 with the temporary file's name.
    void showStoreFailure() const;
    // For its lifetime, failures are recorded but not shown (a save shows its
    // own box for them).
    class QuietFailures {
    public:
        explicit QuietFailures(cTextBuf& store) : store_(store) { store_.failuresQuiet_ = true; }
        ~QuietFailures() { store_.failuresQuiet_ = false; }
        QuietFailures(const QuietFailures&) = delete;
        QuietFailures& operator=(const QuietFailures&) = delete;

    private:
        cTextBuf& store_;
    };

    uint32_t used = 0;            // append offset: bytes handed out to records
    uint32_t extent = 0;          // bytes claimed as pages, a multiple of 512
    int32_t lockedOffset = -1;    // the one locked record, -1 when none
    uint16_t status = 0;          // kStoreNoMemory, kStoreIoFailed
    char tempName[MAX_PATH] = {};

private:
    char* slotAddress(int slot) const { return cache + slot * kStorePageSize; }
    uint32_t cacheAddressMask() const { return mask * kStorePageSize + kStorePageSize - 1; }
    void reportFailure(bool& alreadyReported);

    StoreTempFile file_;
    OwnedPool cachePool_;
    OwnedPool tablePool_;
    uint8_t slotCount = 0;                  // home slots + the spare slot
    PageTableEntry* pageTable = nullptr;    // one entry per slot
    char* cache = nullptr;                  // slotCount pages, slot s at s * 512
    uint8_t mask = 0;                       // home slots - 1
    uint32_t readFailures_ = 0;
    bool readFailureShown_ = false;
    bool writeFailureShown_ = false;
    bool failuresQuiet_ = false;
    bool textLost_ = false;
};
