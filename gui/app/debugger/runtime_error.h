// The run-time error report: a program that fails a check of the target
// libraries jumps to the exit routine with the code in L, the failing
// code's XPC page in H and the failing address in HL'. After a stop there
// the error is shown with the source file and line where it happened, and
// the program is started again.
#pragma once

#include "compcore/base/addr24.h"

#include <cstddef>
#include <cstdint>

struct TargetRegisters;

// The message numbers of the run-time error codes 228 to 253, in code order.
constexpr int kFirstRunTimeErrorCode = 228;
constexpr int kLastRunTimeErrorCode = 253;
extern const std::uint16_t gRunTimeErrorMessages[kLastRunTimeErrorCode - kFirstRunTimeErrorCode + 1];
// The message number of a run-time error code; 0 for a code without one.
std::uint32_t runTimeErrorMessage(int code);

// True when the stop is no run-time error stop or the program was started
// again; false when an error was reported and the program not restarted.
bool checkRunTimeErrorStop(TargetRegisters& registers);
void reportRunTimeError(std::uint16_t hl, std::uint16_t hlAlt);
// The index of the compiled function whose code holds the address: the
// first i with start[i] <= address < start[i + 1]; the last index when none
// matches; 0 with fewer than two functions.
std::size_t functionIndexAt(ADDR24 address);
