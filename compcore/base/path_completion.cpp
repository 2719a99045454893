// Path completion and opening with a fallback to the reference folder.
#include "compcore/base/path_completion.h"

#include "compcore/base/output_files.h"

#include <windows.h>

#include <direct.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Joined in this order, the four texts give back the path that splitPath took apart, so
// completePath can replace one and keep the rest.
struct PathParts {
    std::string drive;       // letter and colon
    std::string folder;      // up to and including the last separator
    std::string name;
    std::string extension;   // from the last dot of the name on
};

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Splits the text alone, without asking the disk: "C:lib\a.b.c" gives "C:", "lib\", "a.b" and
// ".c". A null path gives four empty parts.
PathParts splitPath(const char* path)
{
    PathParts parts;
    const std::string text = path ? path : "";
    size_t start = 0;
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        parts.drive = text.substr(0, 2);
        start = 2;
    }
    size_t nameStart = start;
    for (size_t i = start; i < text.size(); ++i)
        if (isSeparator(text[i]))
            nameStart = i + 1;
    parts.folder = text.substr(start, nameStart - start);
    const std::string fileName = text.substr(nameStart);
    const size_t dot = fileName.rfind('.');
    // Without a dot, rfind gives npos and substr takes the whole file name.
    parts.name = fileName.substr(0, dot);
    if (dot != std::string::npos)
        parts.extension = fileName.substr(dot);
    return parts;
}

std::string mergePath(const PathParts& parts)
{
    std::string path = parts.drive + parts.folder + parts.name;
    if (!parts.extension.empty()) {
        // A default extension may come as "c" or ".c"; both end up with one dot.
        if (parts.extension[0] != '.')
            path += '.';
        path += parts.extension;
    }
    return path;
}

std::string currentDrive()
{
    const int drive = _getdrive();
    // _getdrive counts from 1 for A, so 3 gives "C:".
    if (drive < 1 || drive > 26)
        return "";
    return std::string(1, static_cast<char>('A' + drive - 1)) + ":";
}

// The current folder of a drive, beginning with a backslash, without its drive.
std::string currentFolderOf(const std::string& drive)
{
    // 0 asks _getdcwd for the current drive; "d:" gives 4.
    int number = 0;
    if (!drive.empty())
        number = std::toupper(static_cast<unsigned char>(drive[0])) - 'A' + 1;
    char buffer[kPathBufferSize];
    std::string folder;
    if (_getdcwd(number, buffer, sizeof buffer))
        folder = buffer;
    // Drive and leading separators go, then one backslash is put back: "D:\work" becomes "\work",
    // and a drive's root, or a failed call, becomes "\".
    if (folder.size() >= 2 && folder[1] == ':')
        folder.erase(0, 2);
    while (!folder.empty() && isSeparator(folder[0]))
        folder.erase(0, 1);
    return "\\" + folder;
}

// The target must hold kPathBufferSize bytes. A longer path is cut to its first 259 characters
// without notice, leaving room for the zero.
void storePath(char* target, const std::string& path)
{
    const size_t length = path.size() < static_cast<size_t>(kPathLimit) ? path.size() : kPathLimit;
    std::memcpy(target, path.data(), length);
    target[length] = '\0';
}

void copyName(char* target, const char* name)
{
    storePath(target, name ? name : "");
}

bool fileExists(const char* path)
{
    struct _stat status;
    // _stat succeeds for a folder too, so a folder of that name counts as existing.
    return _stat(path, &status) == 0;
}

} // namespace

void completePath(char* path, const char* referencePath, const char* defaultExtension, int flags)
{
    PathParts parts = splitPath(path);
    std::string referenceFolder;
    if (flags & kPathAgainstReference) {
        const PathParts reference = splitPath(referencePath);
        // The reference's drive replaces even a drive the path names itself; when the reference
        // has none, the current drive is filled in below.
        parts.drive = reference.drive;
        referenceFolder = reference.folder;
    }

    const std::string extension = defaultExtension ? defaultExtension : "";
    // With kPathReplaceExtension and no default extension, this removes the path's own extension.
    if ((!extension.empty() && parts.extension.empty()) || (flags & kPathReplaceExtension))
        parts.extension = extension;

    // A folder beginning with two separators names a network share, which takes no drive letter.
    const bool networkPath = parts.folder.size() >= 2 && isSeparator(parts.folder[0]) &&
                             isSeparator(parts.folder[1]);
    if (parts.drive.empty() && !networkPath)
        parts.drive = currentDrive();

    // A folder that starts at the root stays as it is; a relative one goes under the base, so
    // "inc\" with the reference folder "\proj\" becomes "\proj\inc\". A reference without a folder
    // leaves the drive's current folder as the base.
    if (parts.folder.empty() || !isSeparator(parts.folder[0])) {
        std::string base = (flags & kPathAgainstReference) && !referenceFolder.empty()
                               ? referenceFolder
                               : currentFolderOf(parts.drive);
        if (base.empty() || !isSeparator(base.back()))
            base += '\\';
        parts.folder = base + parts.folder;
    }
    storePath(path, mergePath(parts));
}

FILE* openCompletedPath(char* path, const char* referencePath, const char* defaultExtension,
                        const char* mode, int flags)
{
    completePath(path, referencePath, defaultExtension, flags);
    return openCompileFile(path, mode);
}

FILE* openWithFallback(const char* name, const char* referencePath, const char* defaultExtension,
                       const char* mode, int flags, char* pathOut)
{
    char path[kPathBufferSize];
    copyName(path, name);
    FILE* stream = openCompletedPath(path, referencePath, defaultExtension, mode,
                                     flags & ~kPathAgainstReference);
    if (!stream) {
        // The first attempt completed the buffer in place, so its folder is now absolute and the
        // reference folder would be passed over; the second attempt has to start from the name
        // again.
        copyName(path, name);
        stream = openCompletedPath(path, referencePath, defaultExtension, mode,
                                   flags | kPathAgainstReference);
    }
    if (pathOut)
        storePath(pathOut, path);
    return stream;
}

// Unlike openWithFallback, the first attempt keeps kPathAgainstReference if the caller set it, and
// both attempts then test the same path. pathOut is the working buffer and is overwritten before
// name is read again, so the two must not overlap.
int statWithFallback(char* pathOut, const char* referencePath, const char* name,
                     const char* defaultExtension, int flags)
{
    copyName(pathOut, name);
    completePath(pathOut, referencePath, defaultExtension, flags);
    if (fileExists(pathOut))
        return 0;
    copyName(pathOut, name);
    completePath(pathOut, referencePath, defaultExtension, flags | kPathAgainstReference);
    return fileExists(pathOut) ? 0 : -1;
}

// Answers a pointer into the caller's text, valid as long as that text is; a path ending in a
// separator gives an empty name. The path must not be null.
const char* fileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}

namespace {

// One character of a file name as the file system sees it: upper case as
// the system folds it (the compiler's record of a library path is folded
// the same way), a slash as a backslash.
unsigned char foldPathChar(char c)
{
    if (c == '/')
        return '\\';
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 'a' + 'A');
    // Only bytes from 0x80 up need the system's folding, so plain ASCII avoids a call for each
    // character.
    if (static_cast<unsigned char>(c) < 0x80)
        return static_cast<unsigned char>(c);
    char one[1] = {c};
    CharUpperBuffA(one, 1);
    return static_cast<unsigned char>(one[0]);
}

} // namespace

// Null compares as empty. The ending zero folds to 0, the lowest value, so a path sorts before any
// longer one that begins with it.
int comparePaths(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    for (;; ++a, ++b) {
        const unsigned char x = foldPathChar(*a);
        const unsigned char y = foldPathChar(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

std::string fullPathName(const char* path)
{
    if (!path || path[0] == '\0')
        return "";
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    // When the buffer is too small the call answers the size it needs, so a length not below the
    // buffer's size means nothing usable was stored.
    if (length == 0 || length >= sizeof full)
        return path;
    return full;
}

bool samePath(const char* a, const char* b)
{
    if (comparePaths(a, b) == 0)
        return true;
    // Spelt differently: "." and "..", a relative name or a doubled
    // separator may still name the one file.
    if (!a || !b || a[0] == '\0' || b[0] == '\0')
        return false;
    return comparePaths(fullPathName(a).c_str(), fullPathName(b).c_str()) == 0;
}
