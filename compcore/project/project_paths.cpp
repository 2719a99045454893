// Paths of projects.
#include "compcore/project/project_paths.h"

#include "compcore/base/path_completion.h"
#include "compcore/project/project_keys.h"

#include <windows.h>

std::string gProjectName;
std::string gFactoryProjectPath;
std::string gDefaultProjectPath;

bool isFactoryProject()
{
    return samePath(projectKeyTable[kCurrentProjectPath], gFactoryProjectPath.c_str());
}

bool isDefaultProject()
{
    return samePath(projectKeyTable[kCurrentProjectPath], gDefaultProjectPath.c_str());
}

namespace {

// Where the file name starts: after the last folder separator or drive colon.
std::size_t nameStart(const std::string& path)
{
    std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// Where the extension starts inside the name, or the path's end.
std::size_t extensionStart(const std::string& path)
{
    std::size_t dot = path.find_last_of('.');
    return dot == std::string::npos || dot < nameStart(path) ? path.size() : dot;
}

} // namespace

std::string directoryOf(const std::string& path)
{
    return path.substr(0, nameStart(path));
}

std::string extensionOf(const std::string& path)
{
    return path.substr(extensionStart(path));
}

std::string baseNameOf(const std::string& path)
{
    std::size_t start = nameStart(path);
    return path.substr(start, extensionStart(path) - start);
}

bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
