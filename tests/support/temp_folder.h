// Test support: a fresh folder under the system's temporary folder, removed
// with everything in it at the end of the test, a temporary folder for what
// runs meanwhile, and whole-file reads and writes.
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
    // The full path of a file in the folder.
    std::string file(const std::string& name) const { return path_ + name; }
    // Names of the files in the folder matching a pattern such as "TB*.tmp".
    std::vector<std::string> files(const char* pattern = "*") const;
    // Writes a file with the given bytes into the folder.
    void addFile(const std::string& name, const std::string& bytes) const;
    // Copies a file into the folder under a name.
    void copyIn(const std::string& source, const std::string& name) const;

private:
    std::string path_;
};

// Sends the temporary files of what runs meanwhile (the editors' stores) to
// a folder while it lives, then puts TMP back.
class TemporaryFilesIn {
public:
    explicit TemporaryFilesIn(const std::string& folder);
    ~TemporaryFilesIn();
    TemporaryFilesIn(const TemporaryFilesIn&) = delete;
    TemporaryFilesIn& operator=(const TemporaryFilesIn&) = delete;

private:
    std::string old_;
    bool hadOld_ = false;
};

// The whole file's bytes (empty when it cannot be read).
std::string fileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
