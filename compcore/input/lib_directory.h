// The library directory ("Lib.dir"): loading it brings both library masters
// up to date, each library from its index files or from a fresh scan.
#pragma once

#include <cstdint>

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
