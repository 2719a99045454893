// The text store: temporary file, page cache and record locking.
#include "gui/textstore/vrxbuf.h"

#include "compcore/base/exceptions.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textstore/text_invariant.h"
#include "gui/textstore/text_store_seam.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* const kSourceFile = "gui\\common\\vrxbuf";

constexpr uint32_t kTempFileFailedText = 5022;
constexpr uint32_t kStoreFailedText = 5024;
constexpr uint32_t kErrorCaption = 5000;

// Larger counts would not fit the 8-bit slot count.
constexpr unsigned kMaxHomeSlots = 128;

void copyName(char* target, size_t size, const char* text)
{
    std::snprintf(target, size, "%s", text);
}

} // namespace

OwnedPool::OwnedPool() : pool_(MemPoolInit(0)) {}

OwnedPool::~OwnedPool()
{
    if (pool_)
        MemPoolFree(pool_);
}

StoreTempFile::~StoreTempFile()
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        DeleteFileA(name_);
    }
}

bool StoreTempFile::create(char* name, size_t nameSize)
{
    std::vector<char> folder(MAX_PATH);
    DWORD length = GetTempPathA(static_cast<DWORD>(folder.size()), folder.data());
    if (length >= folder.size()) {
        folder.resize(length + 1);
        length = GetTempPathA(static_cast<DWORD>(folder.size()), folder.data());
    }
    if (length == 0 || length >= folder.size()) {
        copyName(name, nameSize, "");
        return false;
    }
    char fileName[MAX_PATH];
    if (GetTempFileNameA(folder.data(), "TB", 0, fileName) == 0) {
        copyName(name, nameSize, folder.data());
        return false;
    }
    copyName(name, nameSize, fileName);
    HANDLE handle = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileA(fileName);   // the empty file the name was reserved with
        return false;
    }
    handle_ = handle;
    copyName(name_, sizeof name_, fileName);
    return true;
}

cTextBuf::cTextBuf(unsigned homeSlots)
{
    if (homeSlots > kMaxHomeSlots)
        homeSlots = kMaxHomeSlots;
    for (unsigned a = homeSlots ? homeSlots - 1 : 0; (a & 0xFF) != 0; a >>= 1)
        mask = static_cast<uint8_t>(mask * 2 + 1);
    slotCount = static_cast<uint8_t>(mask + 2);

    if (!file_.create(tempName, sizeof tempName))
        throw xFileOpen(kTempFileFailedText, tempName, kSourceFile, __LINE__);

    TextStoreSeam& seam = textStoreSeam();
    if (cachePool_.get() && tablePool_.get()) {
        cache = static_cast<char*>(seam.allocateZeroed(cachePool_.get(), size_t{slotCount} * kStorePageSize));
        pageTable = static_cast<PageTableEntry*>(
            seam.allocateZeroed(tablePool_.get(), size_t{slotCount} * sizeof(PageTableEntry)));
    }
    if (!cache || !pageTable) {
        // Without a cache the first lock would fail; the members close and
        // delete the temporary file and free the pools.
        status |= kStoreNoMemory;
        throw xNoMem(kSourceFile, __LINE__);
    }
}

cTextBuf::~cTextBuf() = default;

void cTextBuf::reportFailure(bool& alreadyReported)
{
    status |= kStoreIoFailed;
    if (alreadyReported)
        return;
    alreadyReported = true;
    if (!failuresQuiet_)
        showStoreFailure();
}

void cTextBuf::showStoreFailure() const
{
    std::string text = formatNumberedText(kStoreFailedText, tempName);
    char caption[64];
    loadResourceStringInto(kErrorCaption, caption, sizeof caption);
    showModalBox(GetActiveWindow(), text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

uint32_t cTextBuf::allocate(uint32_t n)
{
    uint32_t start = used;
    while (used + n >= extent) {
        int32_t page = static_cast<int32_t>(extent / kStorePageSize);
        int home = page & mask;
        // A slot whose page could not be written keeps it; the new page then
        // stays out of the cache and reads back as zeros, which it is.
        if (flushSlot(home)) {
            pageTable[home] = {page, kPageValid};
            // No bytes of another page may reach the file through unused room.
            std::memset(slotAddress(home), 0, kStorePageSize);
        }
        extent += kStorePageSize;
    }
    used += n;
    return start;
}

uint32_t cTextBuf::storeLine(const char* text, bool keepFull, uint16_t& allocation)
{
    checkInvariant(lockedOffset == -1, "lockedOffset == -1", kSourceFile, __LINE__);
    uint32_t offset = allocate(kFullRecordSize);
    char* record = lockRecord(offset);
    uint32_t copied = 0;
    if (text) {
        while (copied < kMaxLineChars && text[copied] != '\0' && text[copied] != '\n' &&
               text[copied] != '\r') {
            if (record)
                record[copied] = text[copied];
            ++copied;
        }
    }
    if (record) {
        record[copied] = '\0';
        unlockRecord(offset, nullptr, true);
    } else {
        // The record keeps the zeros its unwritten room holds: the line reads
        // back empty, and no save may pass that off as the text.
        textLost_ = true;
    }
    if (copied == kMaxLineChars || keepFull) {
        allocation = kFullRecordSize;
    } else {
        used -= kMaxLineChars - copied;
        allocation = static_cast<uint16_t>(copied + 1);
    }
    return offset;
}

char* cTextBuf::lockRecord(uint32_t offset)
{
    if (lockedOffset != -1)
        return nullptr;
    int home = static_cast<int>((offset / kStorePageSize) & mask);
    if (!loadPage(offset, home) || !loadPage(offset + kStorePageSize, home + 1))
        return nullptr;
    lockedOffset = static_cast<int32_t>(offset);
    return cache + (offset & cacheAddressMask());
}

uint16_t cTextBuf::unlockRecord(uint32_t offset, const char* text, bool dirty)
{
    uint16_t count = 0;
    if (static_cast<int32_t>(offset) != lockedOffset)
        return count;
    if (dirty) {
        uint32_t start = offset & cacheAddressMask();
        char* record = cache + start;
        if (text) {
            // The record never holds more than 512 characters; this also keeps
            // the copy inside the cache.
            size_t length = strnlen(text, kMaxLineChars);
            std::memcpy(record, text, length);
            record[length] = '\0';
        }
        size_t length = strnlen(record, kMaxLineChars);
        count = static_cast<uint16_t>(length + 1);
        // Every slot the record touches is dirty: that of its first byte and
        // that of its terminator (a full record from the end of the last home
        // slot ends on the last byte of the spare slot).
        int first = static_cast<int>(start / kStorePageSize);
        int last = static_cast<int>((start + length) / kStorePageSize);
        markSlotDirty(first);
        if (last != first)
            markSlotDirty(last);
    }
    lockedOffset = -1;
    return count;
}

void cTextBuf::markSlotDirty(int slot)
{
    pageTable[slot].flags |= kPageDirty;
}

bool cTextBuf::flushSlot(int slot)
{
    const int32_t firstPage = pageTable[slot].page;
    int run = 0;
    while (slot + run < slotCount) {
        const PageTableEntry& entry = pageTable[slot + run];
        if ((entry.flags & (kPageValid | kPageDirty)) != (kPageValid | kPageDirty) ||
            entry.page != firstPage + run)
            break;
        ++run;
    }
    if (run == 0)
        return true;
    if (!textStoreSeam().writePages(file_.handle(), static_cast<uint32_t>(firstPage) * kStorePageSize,
                                    slotAddress(slot), static_cast<uint32_t>(run) * kStorePageSize)) {
        // The pages stay dirty in their slots: the cache now holds the only
        // copy of their text, and a later flush may still write it.
        reportFailure(writeFailureShown_);
        return false;
    }
    for (int i = 0; i < run; ++i)
        pageTable[slot + i].flags &= static_cast<uint8_t>(~kPageDirty);
    return true;
}

bool cTextBuf::movePage(int32_t page, int to, int from)
{
    PageTableEntry& source = pageTable[from];
    if (!(source.flags & kPageValid) || source.page != page)
        return true;
    if (pageTable[to].page != page && !flushSlot(to))
        return false;
    std::memcpy(slotAddress(to), slotAddress(from), kStorePageSize);
    // When the moved page cannot be written, its new slot keeps it dirty.
    const bool written = !(source.flags & kPageDirty) || flushSlot(from);
    pageTable[to] = {page, static_cast<uint8_t>(written ? kPageValid : kPageValid | kPageDirty)};
    source.flags = 0;
    return true;
}

bool cTextBuf::loadPage(uint32_t offset, int slot)
{
    if (offset >= extent)
        return true;
    const int32_t page = static_cast<int32_t>(offset / kStorePageSize);
    const int spare = mask + 1;
    auto holds = [this, page](int s) {
        return (pageTable[s].flags & kPageValid) && pageTable[s].page == page;
    };
    if (slot == 0 && holds(spare))
        return movePage(page, 0, spare);
    if (slot == spare && holds(0))
        return movePage(page, spare, 0);
    if (holds(slot))
        return true;
    if (!flushSlot(slot))
        return false;
    uint32_t got = 0;
    char* target = slotAddress(slot);
    if (!textStoreSeam().readPage(file_.handle(), static_cast<uint32_t>(page) * kStorePageSize, target,
                                  kStorePageSize, got)) {
        // Nothing stale may be shown or written back: the slot is empty and
        // holds no page, so the next lock reads again.
        std::memset(target, 0, kStorePageSize);
        pageTable[slot] = {page, 0};
        ++readFailures_;
        reportFailure(readFailureShown_);
        return false;
    }
    // Claimed pages reach the file only once dirty, so the file may end early.
    if (got < kStorePageSize)
        std::memset(target + got, 0, kStorePageSize - got);
    pageTable[slot] = {page, kPageValid};
    return true;
}
