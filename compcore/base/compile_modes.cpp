// The compile-mode flags; both are off at program start.
#include "compcore/base/compile_modes.h"

uint16_t gWatchCompileMode = 0;
uint16_t gTempCompileMode = 0;
