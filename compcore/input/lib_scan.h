// Scanning a library source (plain or enciphered) into its modules and its
// function descriptions.
#pragma once

#include <cstddef>

class QLibEntry;

// The longest names the scan keeps: a module's names, and the name of a
// function description (empty when its name line starts with a blank). The
// index files hold every name the scan can keep.
constexpr size_t kModuleNameLimit = 32;
constexpr size_t kDescriptionNameLimit = 49;
constexpr size_t kIndexNameLimit =
    kDescriptionNameLimit > kModuleNameLimit ? kDescriptionNameLimit : kModuleNameLimit;

// Fills the module entry with the library's modules and the description entry
// with its function descriptions; structure errors are fatal (2122 to 2124).
void scanLibrary(const char* path, QLibEntry* modules, QLibEntry* descriptions);
