// What the target's debug kernel supports, as its ENABLEDOPTIONS answer
// said after the last compile to the target: read here by every window
// that offers breakpoints, instruction steps or watches.
#pragma once

#include <cstdint>

struct TargetDebugOptions {
    // Bit 0 breakpoints, bit 1 instruction single steps, bit 2 watches.
    std::uint8_t bits = 0;
    std::uint8_t maxWatches = 0;
    std::uint8_t maxBreakpoints = 0;
};
extern TargetDebugOptions gTargetDebugOptions;

bool targetCanBreak();
bool targetCanStepInstructions();
bool targetCanWatch();
int maxTargetWatches();
int maxTargetBreakpoints();
