// Scanning a library source (plain or enciphered) into its modules and its
// function descriptions.
#pragma once

class QLibEntry;

// Fills the module entry with the library's modules and the description entry
// with its function descriptions; structure errors are fatal (2122 to 2124).
void scanLibrary(const char* path, QLibEntry* modules, QLibEntry* descriptions);
