// Helpers of the simulator's tests: a simulator with code loaded at 0x4000
// and a stack below 0xD000.
#pragma once

#include "board/sim/simulator.h"

#include <cstdint>
#include <vector>

namespace sim {

constexpr uint16_t kCodeOrigin = 0x4000;
constexpr uint16_t kStackTop = 0xD000;

inline Simulator simulatorWith(Cpu cpu, const std::vector<uint8_t>& code)
{
    Simulator s(cpu);
    s.load(kCodeOrigin, code);
    s.regs().pc = kCodeOrigin;
    s.regs().sp = kStackTop;
    return s;
}

// Runs count instructions; the stop of the last one (None when it ran on).
inline SimStop stepCount(Simulator& s, unsigned count)
{
    SimStop stop;
    for (unsigned i = 0; i < count && stop.reason == StopReason::None; ++i)
        stop = s.step();
    return stop;
}

} // namespace sim
