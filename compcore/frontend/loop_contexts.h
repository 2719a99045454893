// The constructs that break and continue leave: the stack of open loops and
// switches, and the two stacks of pending break and continue jumps that each
// construct patches when it ends.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

struct LoopContext {
    int16_t acceptsContinue;
    int16_t acceptsBreak;
};
constexpr int kLoopContextLimit = 19;

// Pushes the pair; 612 and false when 19 are open already.
bool pushLoopContext(int16_t acceptsContinue, int16_t acceptsBreak);
// Removes the top entry (495 when there is none).
void popLoopContext();
// The top entry, or null after 495.
LoopContext* innermostLoopContext();
// The entries from the innermost outwards: index 0 is the innermost.
int loopContextCount();
LoopContext* loopContextAt(int fromTop);

// One loop or switch: pushes its context and, when the push succeeded,
// pops exactly that entry when it ends (on every path out).
class LoopScope {
public:
    LoopScope(int16_t acceptsContinue, int16_t acceptsBreak);
    ~LoopScope();
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

private:
    bool pushed_;
};

// The operand addresses of pending jumps (opcode 0xC3) of one kind.
class PendingJumps {
public:
    static constexpr int kLimit = 256;
    int top() const { return count_; }
    bool full() const { return count_ >= kLimit; }
    // False (nothing recorded) when full.
    bool push(ADDR24 operand);
    // Patches every jump above the mark to the target and drops it.
    void patchDownTo(int mark, ADDR24 target);
    void clear() { count_ = 0; }

private:
    ADDR24 entries_[kLimit] = {};
    int count_ = 0;
};
extern PendingJumps gBreakJumps;
extern PendingJumps gContinueJumps;

// Compile start: both stacks and the loop contexts emptied.
void resetLoopContexts();
// Compiler tables set-up: the jump stacks and loop contexts (fixed arrays)
// start empty.
void allocStatementCompilerStacks();
