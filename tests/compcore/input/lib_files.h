// Test support for the library tests: a temporary folder with file helpers,
// and the shared library fixture copied into a temporary installation.
#pragma once

#include "tests/support/temp_folder.h"

#include <cstdint>
#include <string>

// A temporary folder with the file operations the library tests use.
class LibFolder : public TempFolder {
public:
    void write(const std::string& name, const std::string& bytes) const { addFile(name, bytes); }
    std::string read(const std::string& name) const { return fileBytes(file(name)); }
    bool exists(const std::string& name) const;
    void remove(const std::string& name) const;
    // Sets a file's modification time (seconds since 1970).
    void setTime(const std::string& name, uint32_t time) const;
    // Copies every file of a folder (trailing backslash) into this one.
    void copyFrom(const std::string& folder) const;
};

// The source folder of the library fixture (trailing backslash).
std::string fixtureLibFolder();
