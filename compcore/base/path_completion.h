// Completion of file paths against the current folder or a reference path,
// and opening or finding a file there with a fallback to the reference folder.
#pragma once

#include <cstdio>
#include <string>

// Paths hold at most 259 characters; path buffers are 260 bytes.
constexpr int kPathLimit = 259;
constexpr int kPathBufferSize = kPathLimit + 1;

// completePath flags.
constexpr int kPathAgainstReference = 0x01;   // take drive and folder from the reference path
constexpr int kPathReplaceExtension = 0x02;   // the default extension always replaces the path's

// Completes a path in place (a buffer of kPathBufferSize bytes) into drive,
// absolute folder, name and extension; the default extension is given with
// or without its dot.
void completePath(char* path, const char* referencePath, const char* defaultExtension, int flags);

// completePath, then opens the result as a C stream; null when that fails.
FILE* openCompletedPath(char* path, const char* referencePath, const char* defaultExtension,
                        const char* mode, int flags);

// Opens the name completed against the current folder, else against the
// reference folder; the last completed path goes to pathOut (260 bytes) when
// it is given. Null when neither opens.
FILE* openWithFallback(const char* name, const char* referencePath, const char* defaultExtension,
                       const char* mode, int flags, char* pathOut);

// 0 when the name completed with the given flags names an existing file,
// else the reference-folder completion decides (0 or -1). pathOut (260 bytes)
// holds the last completed path.
int statWithFallback(char* pathOut, const char* referencePath, const char* name,
                     const char* defaultExtension, int flags);

// The file name and extension of a path (after its last backslash, slash or
// colon: drive and folders dropped).
const char* fileNamePart(const char* path);

// File names are case-blind on this platform, and a slash is a backslash:
// two names of one file compare equal however each was typed (File > Open,
// a #use line, the library directory, the compiler's upper-case record).
// The order of the folded texts (negative, 0, positive); an order for
// tables keyed by file, consistent with samePath.
int comparePaths(const char* a, const char* b);
// The name as a whole path from the drive on: "." and ".." resolved, a
// relative name taken from the current folder, slashes as backslashes; the
// letters' case as given. The name itself when the system cannot make one.
std::string fullPathName(const char* path);
// Whether the two names name one file: comparePaths(a, b) == 0, or so for
// their full path names. Every lookup of a file by its name uses it.
bool samePath(const char* a, const char* b);
