// Test support: temporary folders and raw file contents.
#include "tests/compcore/project/temp_folder.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

// Gives each test a folder of its own under the system's temporary directory and handles its files
// as raw bytes. Process id, counter and tick count together keep the names apart. The destructor
// deletes the files directly in the folder but does not enter subfolders, so a test that creates
// one must remove it itself.
TempFolder::TempFolder()
{
    static unsigned counter = 0;
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%svrp_%lu_%u_%lu\\", base, GetCurrentProcessId(), ++counter,
                  GetTickCount());
    CreateDirectoryA(name, nullptr);
    path_ = name;
}

TempFolder::~TempFolder()
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path_ + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string file = path_ + found.cFileName;
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                // DeleteFileA fails on a read-only file, and the test that answers no leaves one
                // behind.
                SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(file.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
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

std::vector<std::string> iniLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(fileBytes(path));
    std::string line;
    while (std::getline(in, line)) {
        // Binary reading keeps the carriage return that getline leaves at the end.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}
