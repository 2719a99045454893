// Tests: an editor held in memory, served to the compiler through the
// editor finder as the main window's editors are.
#pragma once

#include <string>
#include <vector>

// The in-memory editor with its lines (a null name removes it).
void setInMemoryEditor(const char* fileName, const std::vector<std::string>& lines);
// The in-memory editor also serves as the debug editor, modified or not.
void setInMemoryDebugEditor(bool modified);
// The file an editor holds modified (null: none).
void setInMemoryModifiedFile(const char* path);
