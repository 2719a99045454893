// The executable guard: the program keeps its own executable open for
// shared reading while it runs, so that no other process can replace it;
// file dialogs and editor writes release it for their duration.
#pragma once

#include <windows.h>

// The open executable; INVALID_HANDLE_VALUE while not held.
extern HANDLE gOwnExecutableHandle;

// Opens the executable into the cell unless it holds a handle already;
// throws xFileOpen 5021 when the file cannot be opened with read sharing.
void lockOwnExecutable(HANDLE& cell);
// The same for a given file.
void lockExecutableFile(HANDLE& cell, const char* path);
// Closes the handle the cell holds (neither 0 nor invalid) and marks it free.
void unlockOwnExecutable(HANDLE& cell);
