#include "compcore/base/file_identity.h"

#include "compcore/base/disk_path.h"
#include "compcore/base/path_completion.h"

#include <windows.h>

namespace {

uint64_t joined(DWORD high, DWORD low)
{
    return static_cast<uint64_t>(high) << 32 | low;
}

} // namespace

FileState fileStateOfHandle(void* handle)
{
    FileState state;
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(static_cast<HANDLE>(handle), &info))
        return state;
    state.present = true;
    state.volume = info.dwVolumeSerialNumber;
    state.index = joined(info.nFileIndexHigh, info.nFileIndexLow);
    state.size = joined(info.nFileSizeHigh, info.nFileSizeLow);
    state.writeTime = joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    return state;
}

FileState fileStateOf(const char* path)
{
    if (!path || !*path)
        return FileState();
    // No access asked: a file another program holds open, or a folder
    // (backup semantics), still tells who it is.
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FileState();
    const FileState state = fileStateOfHandle(file);
    CloseHandle(file);
    return state;
}

bool sameFile(const char* a, const char* b)
{
    if (!a || !b || !*a || !*b)
        return false;
    if (samePath(a, b))
        return true;
    const FileState one = fileStateOf(a);
    const FileState other = fileStateOf(b);
    if (one.present || other.present)
        return one.sameFileAs(other);
    // Neither is on disk yet: the system cannot say, the long names can.
    return comparePaths(spelledAsOnDisk(a).c_str(), spelledAsOnDisk(b).c_str()) == 0;
}
