/*
 * Tracks the open loops and switches and the break and continue jumps still waiting for a target.
 * A construct notes the jump stacks' tops, opens its context and compiles its body. Jumps pushed
 * meanwhile lie above those marks, so patching down to them leaves the jumps of enclosing
 * constructs pending.
 */
#include "compcore/frontend/loop_contexts.h"

#include "compcore/codegen/jump_fixups.h"
#include "compcore/frontend/statement_utils.h"

namespace {

constexpr unsigned kTooDeepText = 612;
constexpr unsigned kNoLoopText = 495;
constexpr uint8_t kJumpOpcode = 0xC3;

LoopContext gLoopContexts[kLoopContextLimit];
int gLoopContextCount = 0;

}  // namespace

PendingJumps gBreakJumps;
PendingJumps gContinueJumps;

bool pushLoopContext(int16_t acceptsContinue, int16_t acceptsBreak)
{
    // Said once for the loops nested past the limit, until one is pushed.
    static bool limitSaid = false;
    if (gLoopContextCount >= kLoopContextLimit) {
        if (!limitSaid)
            reportNumberedError(kTooDeepText);
        limitSaid = true;
        return false;
    }
    limitSaid = false;
    gLoopContexts[gLoopContextCount++] = {acceptsContinue, acceptsBreak};
    return true;
}

LoopContext* innermostLoopContext()
{
    if (gLoopContextCount == 0) {
        reportNumberedError(kNoLoopText);
        return nullptr;
    }
    return &gLoopContexts[gLoopContextCount - 1];
}

void popLoopContext()
{
    if (innermostLoopContext())
        --gLoopContextCount;
}

int loopContextCount()
{
    return gLoopContextCount;
}

LoopContext* loopContextAt(int fromTop)
{
    // With three entries open, fromTop 0 gives array index 2, fromTop 2 gives index 0, and 3 gives
    // null.
    return fromTop >= 0 && fromTop < gLoopContextCount ? &gLoopContexts[gLoopContextCount - 1 - fromTop] : nullptr;
}

LoopScope::LoopScope(int16_t acceptsContinue, int16_t acceptsBreak)
    : pushed_(pushLoopContext(acceptsContinue, acceptsBreak))
{
}

LoopScope::~LoopScope()
{
    // A refused push added no entry, so popping then would remove the enclosing construct's
    // context.
    if (pushed_)
        popLoopContext();
}

bool PendingJumps::push(ADDR24 operand)
{
    if (full())
        return false;
    entries_[count_++] = operand;
    return true;
}

void PendingJumps::patchDownTo(int mark, ADDR24 target)
{
    // With five jumps pending and mark 3, entries 4 and 3 are patched and 0 to 2 stay.
    while (count_ > mark && count_ > 0) {
        const ADDR24 operand = entries_[--count_];
        patchJumpFixup(JumpFixup{kJumpOpcode, addr24Value(operand)}, target);
    }
}

void resetLoopContexts()
{
    gLoopContextCount = 0;
    gBreakJumps.clear();
    gContinueJumps.clear();
}

void allocStatementCompilerStacks()
{
    resetLoopContexts();
}
