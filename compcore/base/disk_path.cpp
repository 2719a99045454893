#include "compcore/base/disk_path.h"

#include <windows.h>

#include <string>
#include <unordered_map>

namespace {

// Enough for every library, header and index of a large project; past it the
// table starts again rather than grow without end in a long IDE session.
constexpr size_t kRememberedPaths = 4096;

std::unordered_map<std::string, std::string>& rememberedPaths()
{
    static std::unordered_map<std::string, std::string> paths;
    return paths;
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Where the parts to spell start: after a drive ("Z:") or a share
// ("\\server\share"), which stay as given.
size_t firstPart(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':')
        return 2;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        size_t at = 2;
        for (int part = 0; part < 2 && at < path.size(); ++part) {
            while (at < path.size() && !isSeparator(path[at]))
                ++at;
            if (part == 0 && at < path.size())
                ++at;
        }
        return at;
    }
    return 0;
}

// The path with each part from FROM on spelled as a search for it finds it
// on the disk, after SPELLED (the parts before FROM, already spelled); a part
// with a wildcard, "." and "..", and a part that is not found keep their
// spelling. FOUND tells whether the search for the last part found it.
std::string spelledOnDisk(const std::string& path, size_t from, std::string spelled,
                          bool* found = nullptr)
{
    size_t at = from;
    while (at < path.size()) {
        if (isSeparator(path[at])) {
            spelled += path[at++];
            continue;
        }
        size_t end = at;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string part = path.substr(at, end - at);
        spelled += part;
        bool partFound = false;
        if (part != "." && part != ".." && part.find_first_of("*?") == std::string::npos) {
            WIN32_FIND_DATAA file;
            const HANDLE search = FindFirstFileA(spelled.c_str(), &file);
            if (search != INVALID_HANDLE_VALUE) {
                FindClose(search);
                partFound = true;
                if (lstrcmpiA(file.cFileName, part.c_str()) == 0)
                    spelled.replace(spelled.size() - part.size(), std::string::npos, file.cFileName);
            }
        }
        if (found)
            *found = partFound;
        at = end;
    }
    return spelled;
}

// The folders already spelled, by the text they were given as: each file of
// a folder met before then costs one search instead of one for each folder
// on its way (and as many again inside GetLongPathName), which a compile that
// opens dozens of files in a new folder pays at every file.
std::unordered_map<std::string, std::string>& spelledFolders()
{
    static std::unordered_map<std::string, std::string> folders;
    return folders;
}

// A path that names its drive or share, with no short-name part ("~"), no
// wildcard, no "." or ".." and a file name at its end: its spelling is found
// part by part from the longest folder already spelled, and the searches say
// whether it exists. Any other path is widened by GetLongPathName.
bool spelledPartByPart(const std::string& path)
{
    const size_t start = firstPart(path);
    if (start == 0 || start >= path.size() || !isSeparator(path[start]))
        return false;
    if (path.find_first_of("~*?") != std::string::npos || isSeparator(path.back()))
        return false;
    for (size_t at = start; at < path.size();) {
        size_t end = at + 1;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string part = path.substr(at + 1, end - at - 1);
        if (part == "." || part == "..")
            return false;
        at = end;
    }
    return true;
}

// The spelling of PATH (see spelledPartByPart) from its folders remembered,
// or an empty text when its last part is not there.
std::string spelledFromFolders(const std::string& path)
{
    auto& folders = spelledFolders();
    size_t folderEnd = path.size();
    while (!isSeparator(path[folderEnd - 1]))
        --folderEnd;
    const size_t start = firstPart(path);
    // The longest folder of the path already spelled.
    size_t from = start;
    std::string spelled = path.substr(0, start);
    for (size_t end = folderEnd - 1; end > start; --end) {
        if (!isSeparator(path[end]))
            continue;
        const auto known = folders.find(path.substr(0, end));
        if (known != folders.end()) {
            from = end;
            spelled = known->second;
            break;
        }
    }
    // The folders not met before, each remembered once it is found.
    bool found = false;
    for (size_t end = from + 1; end < folderEnd; ++end) {
        if (!isSeparator(path[end]))
            continue;
        spelled = spelledOnDisk(path.substr(0, end), from, spelled, &found);
        if (!found)
            return std::string();
        if (folders.size() >= kRememberedPaths)
            folders.clear();
        folders.emplace(path.substr(0, end), spelled);
        from = end;
    }
    spelled = spelledOnDisk(path, from, spelled, &found);
    return found ? spelled : std::string();
}

}  // namespace

const char* diskPath(const char* path)
{
    if (!path || !*path)
        return path;
    auto& paths = rememberedPaths();
    const auto found = paths.find(path);
    if (found != paths.end())
        return found->second.c_str();
    std::string spelled;
    if (spelledPartByPart(path)) {
        spelled = spelledFromFolders(path);
        if (spelled.empty())
            return path;
    } else {
        // GetLongPathName answers whether the file is there and widens short
        // names; it keeps a long name as it is given, in capitals too, so
        // each part is then searched for its own spelling.
        char folders[MAX_PATH];
        const DWORD length = GetLongPathNameA(path, folders, sizeof folders);
        if (length == 0 || length >= sizeof folders)
            return path;
        const std::string widened(folders, length);
        const size_t start = firstPart(widened);
        spelled = spelledOnDisk(widened, start, widened.substr(0, start));
    }
    if (paths.size() >= kRememberedPaths)
        paths.clear();
    return paths.emplace(path, std::move(spelled)).first->second.c_str();
}

std::string spelledAsOnDisk(const char* path)
{
    if (!path || !*path)
        return "";
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        return path;
    std::string whole(full, length);
    // Short names widened where the file or its folders are there; the
    // search below then finds each part's own case.
    // A name not on disk yet keeps its own parts; its folders are widened.
    char widened[MAX_PATH];
    for (size_t end = whole.size(); end > 0; end = whole.find_last_of("\\/", end - 1)) {
        const std::string there = whole.substr(0, end);
        length = GetLongPathNameA(there.c_str(), widened, sizeof widened);
        if (length != 0 && length < sizeof widened) {
            whole = std::string(widened, length) + whole.substr(end);
            break;
        }
        if (end == std::string::npos || end <= 3)
            break;
    }
    const size_t start = firstPart(whole);
    return spelledOnDisk(whole, start, whole.substr(0, start));
}
