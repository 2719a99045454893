// STAND-IN: the per-source watch files are not kept yet, and the function
// lookup and browse dialog are not built.
#include "gui/common/source_watch_standins.h"

void loadSourceWatches(const char*, SourceWatchLists&) {}

void saveSourceWatches(const char*, const SourceWatchLists&) {}

void openFunctionLookup(TWindow*, QModEntry*, const char*, bool, uint32_t) {}

bool browseForFunction(HWND, std::string&)
{
    return false;
}

