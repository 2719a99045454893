// STAND-IN: the per-source watch files are not kept yet, and the function
// lookup dialog and message window are not built.
#include "gui/common/source_watch_standins.h"

void loadSourceWatches(const char*, SourceWatchLists&) {}

void saveSourceWatches(const char*, const SourceWatchLists&) {}

void openFunctionLookup(TWindow*, QModEntry*, const char*, bool, uint32_t) {}

void forgetMessageEditor(cTextDisplay*) {}

void shiftMessageLines(const char*, int32_t, int32_t, int32_t) {}
