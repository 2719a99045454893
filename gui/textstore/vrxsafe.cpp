// The executable guard.
#include "gui/textstore/vrxsafe.h"

#include "compcore/base/exceptions.h"

// Holds a file open with read sharing through a handle cell the caller passes in;
// INVALID_HANDLE_VALUE marks the cell free, so a second lock changes nothing and an unlock can be
// repeated.
HANDLE gOwnExecutableHandle = INVALID_HANDLE_VALUE;

void lockOwnExecutable(HANDLE& cell)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    lockExecutableFile(cell, path);
}

void lockExecutableFile(HANDLE& cell, const char* path)
{
    if (cell != INVALID_HANDLE_VALUE)
        return;
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    // Thrown before the cell is written, so a failed open leaves it free.
    if (handle == INVALID_HANDLE_VALUE)
        throw xFileOpen(5021, nullptr, "gui\\common\\vrxsafe", 139);
    cell = handle;
}

void unlockOwnExecutable(HANDLE& cell)
{
    if (cell != nullptr && cell != INVALID_HANDLE_VALUE)
        CloseHandle(cell);
    cell = INVALID_HANDLE_VALUE;
}
