// STAND-IN: the message window is not built.
#include "gui/common/source_watch_standins.h"

void forgetMessageEditor(cTextDisplay*) {}

void shiftMessageLines(const char*, int32_t, int32_t, int32_t) {}
