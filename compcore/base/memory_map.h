// The memory map of the current compile: the start-up area and the areas at
// the top of root RAM, with the memory limits of the limits file.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>

// All fields are 16-bit logical addresses or sizes unless they are ADDR24.
struct MemoryMap {
    uint16_t vectorBase;        // base of the start-up area
    uint16_t givenRamTop;       // explicit RAM top minus one
    uint16_t startupSize;       // size of the start-up code
    uint16_t startupDataSize;   // size of the start-up builder's second block
    uint16_t ustk;              // user stack size
    uint16_t heap;              // heap size
    uint16_t astk;              // auxiliary stack size
    uint16_t free;              // reserve at the RAM top
    ADDR24 rootConstResume;     // where the root constants resume in a program-only compile
    ADDR24 rootConstStart;      // root-constants cache position at layout time
    ADDR24 bbVarStart;          // battery-backed variables cache position at layout time
    uint16_t vectorTableStart;  // base of the interrupt vector table (stays 0)
    uint16_t rootCodeStart;     // first root code address after the start-up area
    uint16_t startupStart;
    uint16_t startupEnd;
    uint16_t dataEnd;           // highest address left for root data, below the heap
    uint16_t heapStart;
    uint16_t heapEnd;
    uint16_t astkStart;
    uint16_t astkEnd;
    uint16_t freeStart;         // first address of the reserve at the RAM top
    uint16_t ramTop;            // top of root RAM used by the layout
    uint16_t ramcfg;
    uint16_t rams;
    uint16_t rame;
    uint16_t ramx;
    uint16_t ramg;
    uint16_t roms;
    uint16_t rome;
    uint16_t romx;
    uint16_t romg;
    uint16_t logr;
    uint16_t logx;
    uint16_t logrs;
    uint16_t logxs;
    // Fields that other parts own and this one neither reads nor writes.
    uint16_t codeBoundLow;      // first code address - 1 (setCodeBounds)
    uint16_t codeBoundHigh;     // last code address + 1 (setCodeBounds)
    ADDR24 xmemCodeBoundary;    // first xmem page boundary after the BIOS code ("#xcodorg")
    uint16_t rootCodePage;      // page of the root code address given by "#corg"
    uint16_t biosRootCodeEnd;   // end word of the BIOS root code ("scod_base")
    uint16_t codeTop = 0;       // root code top; its top 4 bits go to the Z180 C register
    uint16_t codeTopLast = 0;   // codeTop - 1
    uint16_t stackOrigin = 0xD000;  // the stack origin ("STACKORG")
    uint16_t stackEnd = 0xDFFF; // last byte of the Z180 start-up stack
};

// The name of the BIOS routine that Z180 xmem code calls where it runs past
// a window: A = the next page, which it maps; it returns 4 KB below its
// return address, where the code goes on in that page. Only A changes. The
// BIOS defines it where it likes: 0x0038 is the Z180's "rst 38h" and its
// interrupt-mode-1 entry, which stay the BIOS's own.
constexpr char kXmemPageRoutine[] = "xmem_next_page";

extern MemoryMap gMemoryMap;

// Physical address of the last byte of the BIOS part of the image.
extern uint32_t gBiosEnd;
// Lower end of the common variable block; the layout starts it at the RAM top.
extern uint16_t gCommonBottom;

// First half of the map: the start-up area's base and sizes; forces logx and
// logr. A data origin of 0 takes the base from the root code cache.
void initMemoryMap(uint16_t dataOrigin);
// The rest of the map, downward from the RAM top (0: the root-variables
// cache's position). All arithmetic wraps at 16 bits.
void layoutMemoryMap(uint16_t ramTop);
