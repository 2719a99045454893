// Test support: a fresh folder under the temporary folder, removed with its
// files at the end of the test.
#pragma once

#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with its trailing backslash.
    const std::string& path() const { return path_; }
    std::string file(const char* name) const { return path_ + name; }

private:
    std::string path_;
};

// The whole file's bytes.
std::string fileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);

// The file's sections and keys in file order: "[section]" and "key=value".
std::vector<std::string> iniLines(const std::string& path);
