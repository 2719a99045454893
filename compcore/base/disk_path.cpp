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
    char spelled[MAX_PATH];
    const DWORD length = GetLongPathNameA(path, spelled, sizeof spelled);
    if (length == 0 || length >= sizeof spelled)
        return path;
    if (paths.size() >= kRememberedPaths)
        paths.clear();
    return paths.emplace(path, std::string(spelled, length)).first->second.c_str();
}
