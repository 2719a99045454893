// Test support for project files: the file's sections and keys in file order.
#pragma once

#include "tests/support/temp_folder.h"

#include <string>
#include <vector>

// "[section]" and "key=value" lines of an INI file, in file order.
std::vector<std::string> iniLines(const std::string& path);
