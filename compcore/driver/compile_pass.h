// The one pass over a program or BIOS text (or, with the watch bit, a watch
// expression): switches from the pass flags, the caches positioned, the
// image log, the program text chosen, the top-level loop, and the compile
// information, entry and BIOS symbols recorded at the end.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

// Pass flags.
constexpr uint16_t kPassWatch = 0x01;
constexpr uint16_t kPassIndexChecks = 0x02;
constexpr uint16_t kPassPointerChecks = 0x04;
constexpr uint16_t kPassReservedOption = 0x08;
constexpr uint16_t kPassOptimizeForSize = 0x10;
constexpr uint16_t kPassSeriousWarnings = 0x20;
constexpr uint16_t kPassTrivialWarnings = 0x40;

// Bit 4 of gCompileOutputFlags: every image byte goes to the image log.
constexpr uint8_t kOutputToRomLog = 0x10;

// 0 when the error limit ended the pass or the image log cannot be opened,
// else 1 plus the frame-local reference count. Exceptions other than the
// error limit are passed on after the clean-up.
uint16_t compilePass(ADDR24 rootCodeStart, ADDR24 rootDataStart, ADDR24 rootConstStart, ADDR24 bbDataStart,
                     ADDR24 watchCodeStart, ADDR24 watchDataStart, uint16_t passFlags);
