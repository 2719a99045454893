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

}  // namespace

const char* diskPath(const char* path)
{
    if (!path || !*path)
        return path;
    auto& paths = rememberedPaths();
    const auto found = paths.find(path);
    if (found != paths.end())
        return found->second.c_str();
    char folders[MAX_PATH];
    const DWORD length = GetLongPathNameA(path, folders, sizeof folders);
    if (length == 0 || length >= sizeof folders)
        return path;
    std::string spelled(folders, length);
    // GetLongPathName spells the folders as they are but may keep the file's
    // name as given; the search for the file answers its own spelling.
    WIN32_FIND_DATAA file;
    const size_t nameStart = spelled.find_last_of("\\/:") + 1;
    if (spelled.find_first_of("*?") == std::string::npos) {
        const HANDLE search = FindFirstFileA(spelled.c_str(), &file);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            if (lstrcmpiA(file.cFileName, spelled.c_str() + nameStart) == 0)
                spelled.replace(nameStart, std::string::npos, file.cFileName);
        }
    }
    if (paths.size() >= kRememberedPaths)
        paths.clear();
    return paths.emplace(path, std::move(spelled)).first->second.c_str();
}
