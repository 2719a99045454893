#include "tests/compcore/input/lib_files.h"

#include "tests/support/box_recorder.h"

#include <windows.h>

#include <sys/utime.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

TempFolder::TempFolder()
{
    static int serial = 0;
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    for (;;) {
        path_ = std::string(base) + "vrxlib" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++serial) + "\\";
        if (CreateDirectoryA(path_.c_str(), nullptr))
            return;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create " + path_);
    }
}

TempFolder::~TempFolder()
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path_ + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((path_ + found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
}

void TempFolder::write(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::read(const std::string& name) const
{
    return readWholeFile(file(name));
}

bool TempFolder::exists(const std::string& name) const
{
    return GetFileAttributesA(file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void TempFolder::remove(const std::string& name) const
{
    DeleteFileA(file(name).c_str());
}

void TempFolder::setTime(const std::string& name, uint32_t time) const
{
    struct _utimbuf times = {static_cast<time_t>(time), static_cast<time_t>(time)};
    _utime(file(name).c_str(), &times);
}

void TempFolder::copyFrom(const std::string& folder) const
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            CopyFileA((folder + found.cFileName).c_str(), file(found.cFileName).c_str(), FALSE);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

std::string fixtureLibFolder()
{
    return testProgramDir() + "..\\fixtures\\libs\\";
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
