// STAND-INS of the compile driver (see driver_standins.h).
#include "compcore/driver/driver_standins.h"

BIOSCompileInfoCache gBiosCompileCache;
int gWriteMapFileCalls = 0;

void writeMapFile()
{
    ++gWriteMapFileCalls;
}

bool transferImage(const char*, uint32_t)
{
    return false;
}

void initXdataArea(uint32_t) {}
void resetDeclarationDefaults() {}
void freeReversedTexts() {}
