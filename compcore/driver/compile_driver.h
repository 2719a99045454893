// The compile-and-load driver: one whole compile of a source file, from the
// compiler's preparation through the pass, the breakpoint file and the
// compile information to the image files and their transfer.
#pragma once

#include <cstdint>
#include <cstdio>

// The open breakpoint file of the running compile, null otherwise.
extern FILE* gBrkFile;

// The flash writes of a BIOS load are staged (sent by the loader, not as
// image blocks): the image then holds the BIOS and is not split. 1 until the
// board's flash description says otherwise.
extern uint8_t gStageFlashWrites;

// The CPU (selectTargetCpu's number) the last BIOS compile ended on: a
// program-only compile starts on it, so that its start-up area is measured
// for the CPU it is built for. The maker's CPU until a BIOS compile ends.
extern int gBiosTargetCpu;

// The pass flags built from the compiler options.
uint16_t buildPassFlags();

// Bit 0: the message list holds entries; bit 1: errors or failure.
int compileAndLoad(const char* sourcePath);
