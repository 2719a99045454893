// The library directory ("Lib.dir"): loading it brings both library masters
// up to date, each library from its index files or from a fresh scan.
#pragma once

#include <cstdint>
#include <string>

class QLibEntry;

// The directory file's time at its last check, and the working folder the
// first load that opened it recorded.
extern uint32_t gLibDirTime;
extern char gLibFolder[260];

// 0 when loaded, 1 when the directory file cannot be opened (nothing changes).
int16_t loadLibraryDirectory(const char* referenceFolder, bool quick);
// Loads one library's two entries from their index files, or scans the
// library and writes them.
void loadLibraryIndex(const char* path, QLibEntry* modules, QLibEntry* descriptions);

// Whether a usable line of the last load lists the library (its full path).
bool isListedLibrary(const char* path);
// The error for a "#use" of a library (the name as written, upper-cased)
// whose file name no usable line of the last load lists: why the line naming
// it was skipped, with the paths looked at (the directory file is named
// only in the load's box), or
// that no line names it, with the directory file's path.
std::string unlistedLibraryText(const char* name);
