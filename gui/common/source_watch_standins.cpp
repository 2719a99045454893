// STAND-IN: the per-source watch files are not kept yet, and the message
// window is not built.
#include "gui/common/source_watch_standins.h"

void loadSourceWatches(const char*, SourceWatchLists&) {}

void saveSourceWatches(const char*, const SourceWatchLists&) {}

void forgetMessageEditor(cTextDisplay*) {}

void shiftMessageLines(const char*, int32_t, int32_t, int32_t) {}
