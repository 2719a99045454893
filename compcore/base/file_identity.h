// A file known by what the system says it is (its volume and file index)
// rather than by one of its names, and the state of it on disk that tells
// whether it changed since it was read.
#pragma once

#include <cstdint>
#include <string>

// What the system says of a file at one moment: absent, or there with its
// identity, size and last write time.
struct FileState {
    bool present = false;
    uint32_t volume = 0;
    uint64_t index = 0;
    uint64_t size = 0;
    uint64_t writeTime = 0;

    // The same file (whatever it holds now). A volume serial of 0 is one
    // the system could not tell: Wine answers 0 for a while once a drive
    // letter is added, for files of drives it knew before.
    bool sameFileAs(const FileState& other) const
    {
        return present && other.present && index == other.index &&
               (volume == other.volume || volume == 0 || other.volume == 0);
    }
    // The same file, untouched in between as far as the system can tell.
    bool operator==(const FileState& other) const
    {
        return present == other.present &&
               (!present || (sameFileAs(other) && size == other.size && writeTime == other.writeTime));
    }
    bool operator!=(const FileState& other) const { return !(*this == other); }
};

// The state of the file or folder the name reaches now (through any link,
// drive letter or short name); not present when nothing can be opened by it.
FileState fileStateOf(const char* path);
// The state of the file an open handle (a HANDLE) holds.
FileState fileStateOfHandle(void* handle);

// Whether two names reach one file: by identity when both are on disk, by
// their whole long names (spelledAsOnDisk) when neither is,
// and never when only one is. Every lookup of an open file, a program
// source, a breakpoint's file or a recent file by a name the user or the
// compiler gave uses it.
bool sameFile(const char* a, const char* b);
