#include "compcore/codegen/emission.h"

uint8_t gInGeneratedLine = 0;
uint16_t gBoardCpuId = 0;
uint8_t gNoBouncers = 0;
