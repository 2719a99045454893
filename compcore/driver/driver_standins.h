// STAND-INS of the compile driver for what later issues build. Each group
// names the issue whose work replaces it; delete the group then.
#pragma once

#include <cstdint>

// --- "BIOS compile cache, image download and map file".
// The compiler state after the BIOS part. Stand-in: saves and restores
// nothing, so a program-only compile starts from what the last compile left.
class BIOSCompileInfoCache {
public:
    void save() {}
    void restore() {}
};
extern BIOSCompileInfoCache gBiosCompileCache;
// Writes the map file. Stand-in: counts its calls (tests read the count).
void writeMapFile();
extern int gWriteMapFileCalls;
// Transfers the image to the target or into the ".bin"; true when it wrote
// a ".bin". Stand-in: transfers nothing, false.
bool transferImage(const char* sourcePath, uint32_t firstBlock);

// --- "Directive handlers, memory directives, xstring and xdata".
// Sets up the xdata area at the address. Stand-in: nothing.
void initXdataArea(uint32_t address);
// Default memory placement, storage class and useix. Stand-in: nothing.
void resetDeclarationDefaults();

// --- "Loops, switch, jumps and function calls".
// Frees the reversed argument texts still held. Stand-in: nothing.
void freeReversedTexts();
