// Test support for the library tests: file operations and the fixture folder.
#include "tests/compcore/input/lib_files.h"

#include "tests/support/box_recorder.h"

#include <windows.h>

#include <sys/utime.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

bool LibFolder::exists(const std::string& name) const
{
    // A folder of that name counts as existing too, and any failed query counts as absent.
    return GetFileAttributesA(file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void LibFolder::remove(const std::string& name) const
{
    DeleteFileA(file(name).c_str());
}

void LibFolder::setTime(const std::string& name, uint32_t time) const
{
    // The access time is set to the same value as the modification time.
    struct _utimbuf times = {static_cast<time_t>(time), static_cast<time_t>(time)};
    _utime(file(name).c_str(), &times);
}

void LibFolder::copyFrom(const std::string& folder) const
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // Skips subfolders, including the "." and ".." entries. FALSE lets a copy replace a file
        // of the same name.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            CopyFileA((folder + found.cFileName).c_str(), file(found.cFileName).c_str(), FALSE);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

std::string fixtureLibFolder()
{
    // The path is joined without a separator, so the program folder must end in a backslash.
    return testProgramDir() + "..\\fixtures\\libs\\";
}

