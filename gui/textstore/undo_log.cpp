// The undo log's chain of blocks.
#include "gui/textstore/undo_log.h"

#include "gui/textstore/text_invariant.h"

namespace {
const char* const kSourceFile = "gui\\common\\vrxline";
} // namespace

void UndoLog::push(uint32_t n)
{
    if (!head)
        pos = 0;
    if (pos >= n) {
        pos = static_cast<uint16_t>(pos - n);
        return;
    }
    const uint32_t blocksNeeded = (n - pos + kUndoEntriesPerBlock - 1u) / kUndoEntriesPerBlock;
    if (blocksNeeded >= UndoBlockPool::kBlocks) {
        // Only the whole pool can hold it: this log's history goes first, so
        // that no block is taken twice and no room is counted that is gone.
        checkInvariant(n <= uint32_t{UndoBlockPool::kBlocks} * kUndoEntriesPerBlock, "n <= 16000", kSourceFile,
                       __LINE__);
        clear();
    } else if (head) {
        // The newest block holds this log's newest history and the first part
        // of the room; taken back in the middle of the chain it would leave the
        // record short of room and the older history out of step.
        uAlloc.moveToBackOfLine(head);
    }
    uint32_t position = pos;
    while (position < n) {
        // A block cut from this log's own chain is its oldest: the entries
        // above it keep their places.
        uAlloc.takeBlock(&head);
        position += kUndoEntriesPerBlock;
    }
    pos = static_cast<uint16_t>(position - n);
}

void UndoLog::pop(uint32_t n)
{
    if (!head) {
        pos = 0;
        return;
    }
    uint32_t position = pos + n;
    // Blocks taken by other logs may have shortened the chain.
    while (position >= kUndoEntriesPerBlock && head) {
        uAlloc.releaseBlock(&head);
        position -= kUndoEntriesPerBlock;
    }
    pos = head ? static_cast<uint16_t>(position) : 0;
}

void UndoLog::clear()
{
    while (head)
        uAlloc.releaseBlock(&head);
    pos = 0;
}

bool UndoLog::isValid(uint32_t k) const
{
    uint32_t index = pos + k;
    uint16_t block = head;
    while (block && index >= kUndoEntriesPerBlock) {
        block = uAlloc.chainNext(block);
        index -= kUndoEntriesPerBlock;
    }
    return block != 0;
}

UndoEntry& UndoLog::entry(uint32_t k) const
{
    uint32_t index = pos + k;
    uint16_t block = head;
    while (block && index >= kUndoEntriesPerBlock) {
        block = uAlloc.chainNext(block);
        index -= kUndoEntriesPerBlock;
    }
    checkInvariant(block != 0, "isValid(k)", kSourceFile, __LINE__);
    return uAlloc.entries(block)[index];
}
