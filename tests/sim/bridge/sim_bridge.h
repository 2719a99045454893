// The bridge between a compile and the simulator: what the compile wrote is
// loaded into a Simulator, and the run-time routines its code calls by name
// are assembled from the target kit's library modules and loaded beside it.
#pragma once

#include "board/sim/simulator.h"

#include <cstdint>
#include <string>

namespace sim {

// Flushes the emit caches and copies every byte this compile wrote (the
// written shadow, by physical address) into the simulator's memory.
void loadWrittenBytes(Simulator& simulator);

// The kit installation beside the test programs (trailing backslash).
std::string targetKitFolder();

// Assembles, at a root origin, the kit modules that define the global labels
// still pending after the code under test, and the labels those modules use
// in turn, until none is pending; then loads what they wrote. The modules are
// found through the library master from the Lib.dir in kitFolder. Answers ""
// on success, else what went wrong, naming the label or module.
std::string loadTargetKit(Simulator& simulator, const std::string& kitFolder, uint16_t origin = 0x8000);

} // namespace sim
