// Defaults of the shell settings read by the compiler and the link.
#include "platform/services/shell_settings.h"

uint8_t gDebugFlag = 0;
uint16_t gMaxErrors = 10;
uint16_t gMaxSeriousWarnings = 5;
uint16_t gMaxTrivialWarnings = 5;
int32_t gTargetStage = 0;
uint8_t gIncludeTimeStamp = 1;
uint8_t gZeroPadBinFile = 1;
uint8_t gAssumePallexCpu = 1;
