// STAND-IN: the per-source watch files are not kept yet, and the browse
// dialog and message window are not built.
#include "gui/common/source_watch_standins.h"

void loadSourceWatches(const char*, SourceWatchLists&) {}

void saveSourceWatches(const char*, const SourceWatchLists&) {}

bool browseForFunction(HWND, std::string&)
{
    return false;
}

void forgetMessageEditor(cTextDisplay*) {}

void shiftMessageLines(const char*, int32_t, int32_t, int32_t) {}
