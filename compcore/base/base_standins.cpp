// STAND-INS of the compiler foundation (see base_standins.h).
#include "compcore/base/base_standins.h"

uint8_t gStageFlashWrites = 0;
