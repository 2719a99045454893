// The target's debug capabilities.
#include "gui/debugwin/debug_options.h"

// Answers what the target's debugger can do from one shared record, gTargetDebugOptions, read
// afresh at each call.
TargetDebugOptions gTargetDebugOptions;

namespace {
// Each ability has its own bit: a value of 0x05 allows breaking and watching but not stepping by
// instruction.
constexpr std::uint8_t kCanBreak = 0x01;
constexpr std::uint8_t kCanStepInstructions = 0x02;
constexpr std::uint8_t kCanWatch = 0x04;
} // namespace

bool targetCanBreak()
{
    return (gTargetDebugOptions.bits & kCanBreak) != 0;
}

bool targetCanStepInstructions()
{
    return (gTargetDebugOptions.bits & kCanStepInstructions) != 0;
}

bool targetCanWatch()
{
    return (gTargetDebugOptions.bits & kCanWatch) != 0;
}

int maxTargetWatches()
{
    return gTargetDebugOptions.maxWatches;
}

int maxTargetBreakpoints()
{
    return gTargetDebugOptions.maxBreakpoints;
}
