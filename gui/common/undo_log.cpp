// The undo log's chain of blocks.
#include "gui/common/undo_log.h"

#include "gui/common/text_invariant.h"

namespace {
const char* const kSourceFile = "gui\\common\\vrxline";
} // namespace

void UndoLog::push(uint32_t n)
{
    uint32_t position = head ? pos : 0;
    while (position < n) {
        const uint16_t previousHead = head;
        const uint16_t taken = uAlloc.takeBlock(&head);
        // Taking back the log's only block drops every entry it had: the log
        // starts again as empty.
        position = taken == previousHead ? kUndoEntriesPerBlock : position + kUndoEntriesPerBlock;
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
