// The kit's own files (see kit_files.h).
#include "compcore/input/kit_files.h"

#include "compcore/base/path_completion.h"
#include "compcore/input/compile_switches.h"
#include "platform/services/shell_settings.h"

#include <string>

bool isKitFile(const char* file)
{
    if (!file || !file[0] || !gExeDir[0] || samePath(file, gCompileFileName))
        return false;
    std::string folder = fullPathName(gExeDir);
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    const std::string path = fullPathName(file);
    // comparePaths folds case and slashes, as every name lookup does.
    return path.size() > folder.size() && comparePaths(path.substr(0, folder.size()).c_str(), folder.c_str()) == 0;
}
