// The start-up code at the start of the start-up area: CPU set-up, the calls
// of the run-time start, heap, entry and exit, then the data block with the
// program parameter block, the CRC slot and the time stamp; also the
// pointer-check page table.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

// Offsets of the data block's parts in the buffer that holds the block.
extern uint16_t gParameterBlockOffset;
extern uint16_t gEndMarkOffset;     // the image CRC slot
extern uint16_t gTimeStampOffset;

// Size of the program parameter block.
constexpr int kParameterBlockSize = 96;

// Builds the start-up code. Measure-only: the code block's size, with the
// data block's size (0 when it follows the code) in secondSize. Writing: 1,
// or 0 after a reported error with nothing written. 1 at once when the
// image holds no BIOS.
int32_t buildStartupCode(int vectorFlag, int measureOnly, uint16_t* secondSize);

// The target address of a byte of the data block as last written: behind the
// code at startupStart, or at rootConstStart with separate I&D.
ADDR24 startupDataAddress(uint16_t offset);

// The 16-bit address of a global symbol of any type; false after message
// 744 with the name when it is not defined.
bool findStartupRoutine(const char* name, uint16_t& address);

// The clock of the time stamp: UTC seconds since 1970, the time-zone bias in
// minutes (UTC = local + bias) and whether daylight time is in force.
struct StartupClock {
    int64_t utcSeconds;
    int32_t biasMinutes;
    bool daylight;
};
// Fixes the clock (tests); useSystemClock returns to the system's.
void setStartupClock(const StartupClock& clock);
void useSystemClock();
// Local seconds since 1980-01-01 00:00 by the current clock.
uint32_t startupTimeStamp();
