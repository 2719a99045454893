// The variables the map file lists: file-level variables as they are, and
// copies of local statics and parameters named "function:variable".
#pragma once

#include <string>
#include <vector>

struct symbol;

extern std::vector<symbol*> gMapSymbolList;

// The dimensions an entry has room for (those it was defined with).
int dimensionRoom(const symbol* entry);
// A copy of the entry (with its dimensions) under another name; the copy
// lives until clearMapSymbolList. The caller appends it.
symbol* copySymbolForMap(const symbol& original, const std::string& name);
// Empties the list and frees the copies.
void clearMapSymbolList();
