// The index files of a library: "MD1" (modules) and "HX1" (descriptions)
// beside the library, holding one master entry's scan result.
#pragma once

#include <string>

class QLibEntry;

// The library's path with its extension replaced (X.LIB -> X.MD1).
std::string indexFileName(const char* libraryPath, const char* extension);
// Reads the entry from its index file: true when the index is usable and the
// library unchanged since. A damaged index changes nothing and says so in a
// progress line.
bool readIndexFile(QLibEntry* library, const char* extension);
// Writes the entry's index file; a file that cannot be written is simply
// missing at the next load.
bool writeIndexFile(QLibEntry* library, const char* extension);
