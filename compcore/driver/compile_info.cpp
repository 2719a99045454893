// The compile information record and the pass's results.
#include "compcore/driver/compile_info.h"

CompileInfo gCompileInfo = {};
ADDR24 gWatchCodeStart = {};
ADDR24 gWatchDataStart = {};
ADDR24 gProgramEntry = {};
uint8_t gProgramParameterBlock[96] = {};
uint16_t gFrameLocalReferenceCount = 0;
FILE* gProgramStream = nullptr;
uint32_t gCompileLayout[4] = {};
