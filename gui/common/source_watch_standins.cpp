// STAND-IN: the function lookup dialog and message window are not built.
#include "gui/common/source_watch_standins.h"

void openFunctionLookup(TWindow*, QModEntry*, const char*, bool, uint32_t) {}

void forgetMessageEditor(cTextDisplay*) {}

void shiftMessageLines(const char*, int32_t, int32_t, int32_t) {}
