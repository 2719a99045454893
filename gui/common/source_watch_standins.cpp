// STAND-IN: the per-source watch files are not kept yet.
#include "gui/common/source_watch_standins.h"

void loadSourceWatches(const char*, SourceWatchLists&) {}

void saveSourceWatches(const char*, const SourceWatchLists&) {}
