// STAND-IN until the watch lists and per-source debug files are built: the
// watch lists a file buffer owns, and their load and save, which keep nothing
// and touch no file. The later work replaces this unit.
#pragma once

class SourceWatchLists {
public:
    bool isEmpty() const { return true; }
    void assign(const SourceWatchLists&) {}
};

// Appends the watches stored for the source to its lists.
void loadSourceWatches(const char* sourcePath, SourceWatchLists& lists);
// Replaces the stored watches of the source with its lists.
void saveSourceWatches(const char* sourcePath, const SourceWatchLists& lists);
