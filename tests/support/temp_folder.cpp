// Test support: temporary folders and raw file contents.
#include "tests/support/temp_folder.h"
#include "tests/support/file_listing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {
// Makes uniquely named scratch folders, fills and lists them, and deletes them with their contents
// on destruction; whole-file reads and writes go through binary streams so that bytes stay
// unchanged. The counter is shared by the TempFolder objects of the process and only goes up.
// TemporaryFilesIn redirects TMP, which GetTempPathA consults first, so a TempFolder built
// meanwhile lands in that folder.
unsigned gFolderCounter = 0;
}

TempFolder::TempFolder()
{
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    for (;;) {
        path_ = std::string(base) + "vx" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++gFolderCounter) + "\\";
        // Creation fails when the name already exists, for example left by an earlier process with
        // the same id, so vx1234_1 is followed by vx1234_2.
        if (CreateDirectoryA(path_.c_str(), nullptr))
            break;
    }
}

namespace {

// Removes a folder (trailing backslash) with every file and folder in it.
void removeTree(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(path + "\\");
            } else {
                // DeleteFileA refuses a read-only file, so the attributes are cleared first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &data));
        // An open search handle would keep the folder from being removed below.
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

} // namespace

TempFolder::~TempFolder()
{
    removeTree(path_);
}

std::vector<std::string> TempFolder::files(const char* pattern) const
{
    return filesMatching(path_, pattern);
}

void TempFolder::addFile(const std::string& name, const std::string& bytes) const
{
    writeFileBytes(file(name), bytes);
}

void TempFolder::copyIn(const std::string& source, const std::string& name) const
{
    EXPECT_TRUE(CopyFileA(source.c_str(), file(name).c_str(), FALSE)) << source;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TemporaryFilesIn::TemporaryFilesIn(const std::string& folder)
{
    char old[MAX_PATH * 4];
    const DWORD length = GetEnvironmentVariableA("TMP", old, sizeof old);
    // With too small a buffer the call returns the size needed, not a copied length, so such a
    // result must not be used to read the buffer.
    hadOld_ = length > 0 && length < sizeof old;
    if (hadOld_)
        old_.assign(old, length);
    SetEnvironmentVariableA("TMP", folder.c_str());
}

TemporaryFilesIn::~TemporaryFilesIn()
{
    // A null value deletes the variable instead of leaving it empty.
    SetEnvironmentVariableA("TMP", hadOld_ ? old_.c_str() : nullptr);
}
