/*
 * Defines the shared switches with their starting values: diagnostics, both warning classes and
 * the BIOS in the image start on, the rest at zero or empty.
 */
#include "compcore/input/compile_switches.h"

uint8_t gDiagnosticsEnabled = 1;
uint16_t gShowSeriousWarnings = 1;
uint16_t gShowTrivialWarnings = 1;
uint8_t gErrorSeen = 0;
uint8_t gSuspendBracketCheck = 0;
uint8_t gCompileOutputFlags = 0;

uint8_t gDefaultFunctionFlags[3] = {};
uint16_t gDefaultNoUseIx = 0;
uint16_t gFunctionCounter = 0;
uint16_t gPassOriginFlag = 0;

uint8_t gBiosStale = 0;

void setBiosStale(uint8_t stale)
{
    gBiosStale = stale;
}

uint8_t gCompileWithBios = 0;
uint8_t gCompileToFile = 0;
uint8_t gIncludeBiosInImage = 1;
char gCompileFileName[kCompileFileNameSize] = {};
uint8_t gBiosLoadFailed = 0;
uint8_t gBiosLoaded = 0;

void setBiosLoaded(uint8_t loaded)
{
    gBiosLoaded = loaded;
}

// Any nonzero value counts as loaded, since setBiosLoaded stores its argument unchanged.
bool isBiosLoaded()
{
    return gBiosLoaded != 0;
}

uint8_t gDiscoverBoard = 0;

uint8_t gDeclaredFunctionFlags[3] = {};
uint8_t gFunctionFlags[3] = {};
uint8_t gPrecompileMode = 0;
