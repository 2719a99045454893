// Test support for the library tests: a temporary folder with file helpers,
// and the shared library fixture copied into a temporary installation.
#pragma once

#include <cstdint>
#include <string>

// A fresh folder under the system's temporary folder, removed with its files.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing backslash.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    void remove(const std::string& name) const;
    // Sets a file's modification time (seconds since 1970).
    void setTime(const std::string& name, uint32_t time) const;
    // Copies every file of a folder (trailing backslash) into this one.
    void copyFrom(const std::string& folder) const;

private:
    std::string path_;
};

// The source folder of the library fixture (trailing backslash).
std::string fixtureLibFolder();
// Reads a whole file; empty when it cannot be read.
std::string readWholeFile(const std::string& path);
