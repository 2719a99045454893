// The compile's choice of target CPU, the start of a BIOS compile, and the
// selection and positioning of the emit caches that follow from them.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

// 1 = the maker's CPU ("KX5"), 0 = the Zilog Z180 ("Z180"); 0 at program start.
extern int gTargetCpuFlag;
// 1 while the BIOS part of a compile is compiled.
extern uint8_t gBiosCompileFlag;

// CPU numbers taken by selectTargetCpu.
constexpr int kMakerCpu = 0;
constexpr int kZ180Cpu = 1;

// The CPU word a Z180 board gives in its board information (the maker's
// CPUs give their model in the high byte, 0 or 1, and the revision in the
// low byte).
constexpr uint16_t kZ180CpuWord = 0x1800;

// Sets the CPU flag, redefines TARGETCPU and re-selects the assembler and
// disassembler tables; any number other than 0 or 1 is ignored.
void selectTargetCpu(int cpu);
// Stores 1 in the flag byte, selects the BIOS cache set and defines BIOSCODE.
void beginBiosCompile(uint8_t* flag);
// 0 loads the cache selection for a BIOS compile; 1 leaves it unchanged.
void selectEmitCacheSet(int set);
// Makes the code cache that covers the address current and positions it there.
void setEmitAddress(ADDR24 address);
