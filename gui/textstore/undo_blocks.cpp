// The shared pool of undo blocks and its usage list.
#include "gui/textstore/undo_blocks.h"

#include "compcore/base/exceptions.h"
#include "gui/textstore/text_invariant.h"

namespace {
const char* const kSourceFile = "gui\\common\\vrxline";
} // namespace

UndoBlockPool uAlloc;

UndoBlockPool::UndoBlockPool()
{
    // Slots 0 and 33 are sentinels, so linking a block always finds two neighbours; blocks 1 to 32
    // start in number order, and the first take gets block 1.
    for (uint16_t i = 0; i < kSlots; ++i)
        slots_[i] = {nullptr, static_cast<uint16_t>(i + 1 < kSlots ? i + 1 : LAST),
                     static_cast<uint16_t>(i > 0 ? i - 1 : FIRST), 0, nullptr};
}

UndoBlockPool::~UndoBlockPool()
{
    if (pool_)
        MemPoolFree(pool_);
}

MemPool UndoBlockPool::pool()
{
    if (!pool_)
        pool_ = MemPoolInitFS(kUndoBlockBytes, 0, 0);
    return pool_;
}

void UndoBlockPool::unlinkFromUsage(uint16_t block)
{
    Slot& slot = slots_[block];
    slots_[slot.blockPrev].blockNext = slot.blockNext;
    slots_[slot.blockNext].blockPrev = slot.blockPrev;
}

void UndoBlockPool::insertAfter(uint16_t before, uint16_t block)
{
    uint16_t after = slots_[before].blockNext;
    slots_[block].blockPrev = before;
    slots_[block].blockNext = after;
    slots_[before].blockNext = block;
    slots_[after].blockPrev = block;
}

uint16_t UndoBlockPool::takeBlock(uint16_t* link)
{
    const uint16_t blk = slots_[FIRST].blockNext;
    checkInvariant(blk != FIRST && blk != LAST, "blk != FIRST", kSourceFile, __LINE__);
    Slot& slot = slots_[blk];
    // Memory is allocated at a slot's first take and kept, so a reused block still holds old
    // entries. The throw comes before any link changes.
    if (!slot.block) {
        MemPool blocks = pool();
        slot.block = blocks ? MemAllocFS(blocks) : nullptr;
        if (!slot.block)
            throw xNoMem(kSourceFile, __LINE__);
    }
    unlinkFromUsage(blk);
    // LAST's blockPrev is read after the unlinking; a block already last would otherwise be linked
    // to itself.
    insertAfter(slots_[LAST].blockPrev, blk);

    if (slot.pPrevNext) {
        // Its owner loses it; being the oldest block there, it ends that chain.
        *slot.pPrevNext = slot.chainNext;
        if (slot.chainNext)
            slots_[slot.chainNext].pPrevNext = slot.pPrevNext;
    }
    // Read only after the cut, which may change *link: if the taker's chain is just block 5 and 5
    // is taken, the head is 0 by now, so 5 does not become its own successor.
    const uint16_t oldHead = *link;
    slot.chainNext = oldHead;
    if (oldHead)
        slots_[oldHead].pPrevNext = &slot.chainNext;
    // The slot keeps the address of the link that names it, so a log's head must not move while
    // its chain holds blocks.
    slot.pPrevNext = link;
    *link = blk;
    return blk;
}

void UndoBlockPool::moveToBackOfLine(uint16_t block)
{
    checkInvariant(block != FIRST && block != LAST, "blk != FIRST", kSourceFile, __LINE__);
    unlinkFromUsage(block);
    insertAfter(slots_[LAST].blockPrev, block);
}

void UndoBlockPool::releaseBlock(uint16_t* link)
{
    const uint16_t blk = *link;
    checkInvariant(blk != FIRST, "blk != FIRST", kSourceFile, __LINE__);
    Slot& slot = slots_[blk];
    checkInvariant(slot.pPrevNext == link, "pPrevNext[blk] == &blk", kSourceFile, __LINE__);
    *link = slot.chainNext;
    if (slot.chainNext)
        slots_[slot.chainNext].pPrevNext = link;
    slot.chainNext = 0;
    slot.pPrevNext = nullptr;
    unlinkFromUsage(blk);
    // At the front, this block is taken again before any block still in a log's chain is cut out.
    insertAfter(FIRST, blk);
}
