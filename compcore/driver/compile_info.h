// The record of what the last compile produced (addresses, sizes, lines and
// times) and the pass's other results: the program's entry, the watch area
// starts, the program text's stream and the layout the IDE hands over.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <cstdio>

// Fields in this order; the ADDR24 fields have their zero byte cleared.
struct CompileInfo {
    ADDR24 codeStart;        // start of the root code
    ADDR24 codeEnd;          // root code position at the end
    ADDR24 xmemCodeStart;    // lowest address of the "#xcodorg" origins
    ADDR24 xmemCodeEnd;      // highest address emitted under "#xcodorg" origins
    ADDR24 dataStart;        // root data position when the BIOS part began
    ADDR24 dataEnd;          // root data position at the end
    ADDR24 constStart;       // lowest address of the root constant origins
    ADDR24 constEnd;         // highest address of the root constant origins
    ADDR24 highestCode;      // highest address of any code or constant origin
    uint16_t stackOrigin;
    uint16_t stackEnd;
    uint16_t watchCodeStart;
    uint16_t watchCodeEnd;
    uint32_t linesCompiled;  // source lines read by the line supplier
    uint32_t startTicks;     // 0xFFFFFFFF without a time stamp
    uint32_t endTicks;
    uint16_t rootOriginBase; // ("roms" + "romx") x 4096
    uint32_t xdataBase;      // ("rams" + "logx" - "logr") x 4096
};
extern CompileInfo gCompileInfo;

// The tick value of both tick fields when "Include Time Stamp" is off.
constexpr uint32_t kNoTicks = 0xFFFFFFFFu;

// The watch code and data starts of the running pass (null outside a watch
// compile).
extern ADDR24 gWatchCodeStart;
extern ADDR24 gWatchDataStart;

// The program's entry routine, found at the end of a program compile.
extern ADDR24 gProgramEntry;
// The 96-byte program parameter block that the start-up code copies into
// the image (all zero: nothing in the compiler fills it yet).
extern uint8_t gProgramParameterBlock[96];

// References to frame-local variables counted in the last function compiled
// (the watch compiler reads it; 0 until the front end counts them).
extern uint16_t gFrameLocalReferenceCount;

// The stream the line supplier reads the program text from during a pass.
extern FILE* gProgramStream;

// The four memory-layout values the IDE's compile command stores before each
// compile (a program: the current code origin's start twice, then 0 and 0;
// a BIOS load: 0, 0, 0x80000, 0x80000).
extern uint32_t gCompileLayout[4];
