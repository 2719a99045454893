// The two watch lists every source keeps (the watch expressions and the
// history of the watch dialog's expressions), and the ".DBG" file beside the
// source that keeps them between sessions.
#pragma once

#include "gui/textstore/vrxwatch.h"

#include <string>

class SourceWatchLists {
public:
    SourceWatchLists() = default;
    SourceWatchLists(const SourceWatchLists&) = delete;
    SourceWatchLists& operator=(const SourceWatchLists&) = delete;

    // True when the watch list holds no watch.
    bool isEmpty() const { return watches.count() == 0; }
    // Both lists emptied (and not compiled), then copies of the other's
    // expressions appended in order.
    void assign(const SourceWatchLists& other);

    cWatchList watches{true};    // compiled for the target
    cWatchList history{false};   // never compiled
};

// Every list keeps at most this many entries from a file (the target's
// result buffer holds as many watches).
constexpr int kMaxStoredWatches = 256;

// The source's path with its extension replaced by ".DBG"; empty when that is
// the source itself (such a source keeps no debug file).
std::string sourceWatchFilePath(const char* sourcePath);
// Appends the stored expressions of the source to both lists.
void loadSourceWatches(const char* sourcePath, SourceWatchLists& lists);
// Replaces the stored watches of the source with its lists; with both lists
// empty no file remains.
void saveSourceWatches(const char* sourcePath, const SourceWatchLists& lists);
