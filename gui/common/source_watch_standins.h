// STAND-IN until the watch lists and per-source debug files are built: the
// watch lists a file buffer owns, and their load and save, which keep nothing
// and touch no file. The later work replaces this unit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class SourceWatchLists {
public:
    bool isEmpty() const { return true; }
    void assign(const SourceWatchLists&) {}
};

// Appends the watches stored for the source to its lists.
void loadSourceWatches(const char* sourcePath, SourceWatchLists& lists);
// Replaces the stored watches of the source with its lists.
void saveSourceWatches(const char* sourcePath, const SourceWatchLists& lists);

// STAND-INS for the function lookup dialog and the message window (later
// work): the lookup opens nothing and there is no message window to forget an
// editor.
class QModEntry;
class TWindow;
class cTextDisplay;
// Opens the function lookup dialog on a library entry found for the name.
void openFunctionLookup(TWindow* parent, QModEntry* entry, const char* name, bool readOnly, uint32_t caret);
// The message window forgets a text window that is going.
void forgetMessageEditor(cTextDisplay* window);
// The compiler messages of the file follow a change of its lines.
void shiftMessageLines(const char* fileName, int32_t from, int32_t oldEnd, int32_t newEnd);
