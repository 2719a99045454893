// STAND-INS of the compile driver (see driver_standins.h).
#include "compcore/driver/driver_standins.h"

void freeReversedTexts() {}
