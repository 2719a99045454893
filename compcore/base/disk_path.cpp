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

// The path with each part spelled as a search for it finds it on the disk;
// a part with a wildcard, "." and "..", and a part that is not found keep
// their spelling.
std::string spelledOnDisk(const std::string& path)
{
    size_t at = firstPart(path);
    std::string spelled = path.substr(0, at);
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
        if (part != "." && part != ".." && part.find_first_of("*?") == std::string::npos) {
            WIN32_FIND_DATAA file;
            const HANDLE search = FindFirstFileA(spelled.c_str(), &file);
            if (search != INVALID_HANDLE_VALUE) {
                FindClose(search);
                if (lstrcmpiA(file.cFileName, part.c_str()) == 0)
                    spelled.replace(spelled.size() - part.size(), std::string::npos, file.cFileName);
            }
        }
        at = end;
    }
    return spelled;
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
    // GetLongPathName answers whether the file is there and widens short
    // names; it keeps a long name as it is given, in capitals too, so each
    // part is then searched for its own spelling.
    char folders[MAX_PATH];
    const DWORD length = GetLongPathNameA(path, folders, sizeof folders);
    if (length == 0 || length >= sizeof folders)
        return path;
    std::string spelled = spelledOnDisk(std::string(folders, length));
    if (paths.size() >= kRememberedPaths)
        paths.clear();
    return paths.emplace(path, std::move(spelled)).first->second.c_str();
}
