// The map file of a compile: where every function, global label, variable
// and macro went, the memory segments, and the call graph from "premain".
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct symbol;

// One function, global assembly label or macro of the compile.
struct MapFileEntry {
    MapFileEntry(std::string entryName, ADDR24 entryAddress, uint8_t function, bool makeCurrent);
    ~MapFileEntry();
    MapFileEntry(const MapFileEntry&) = delete;
    MapFileEntry& operator=(const MapFileEntry&) = delete;

    int32_t size = 0;          // 0 until an end is recorded
    uint8_t isFunction = 0;    // 1 for a C function definition
    std::string name;
    std::string file;          // source file of the definition, or ""
    int32_t line = 0;
    ADDR24 address = gNullAddress;
    std::set<std::string> calledNames;   // byte order, no duplicates
    uint8_t visited = 0;
};

// A variable the map lists: a file-level symbol of the table, or a copy of a
// local (named "function:variable") that the map owns.
struct MapSymbolRecord {
    symbol* entry = nullptr;
    std::string name;
    uint8_t viaIx = 0;                 // the function addresses its frame through IX
    std::vector<uint8_t> copyStorage;  // the copy's bytes (empty for a table symbol)
};

extern FILE* gMapStream;
extern std::map<std::string, MapFileEntry*> gMapIndex;
extern std::vector<std::unique_ptr<MapFileEntry>> gMapRootFunctions;
extern std::vector<std::unique_ptr<MapFileEntry>> gMapXmemFunctions;
extern std::vector<std::unique_ptr<MapFileEntry>> gMapMacros;
extern std::vector<MapFileEntry*> gMapPendingSizes;
extern MapFileEntry* gMapCurrentEntry;
extern std::list<std::string> gMapCallPath;
extern int gMapCallDepth;
extern std::vector<MapSymbolRecord> gMapSymbolList;

// Lists a file-level variable (the table keeps the record).
void mapAddSymbol(symbol* entry);
// Lists a copy of a parameter, auto or local static of the function.
void mapAddLocalCopy(const char* function, const symbol* entry, uint8_t viaIx);

// Closes the stream, clears every entry and opens "<compile file>.map"
// (cut at the last "." of the file name); failures are silent.
void openMapFile();
// A function (its header's line) or an assembly label (its "name::" line).
void mapAddFunction(const char* name, ADDR24 address, int isFunction, int32_t line);
void mapSetFunctionEnd(const char* name, ADDR24 end);
// Adds the name to the calls of the entry created last (dropped before any).
void mapAddCall(const char* name);
// A macro defined on the line.
void mapAddMacro(const char* name, int32_t line);
// Writes the whole file, closes the stream and clears every entry.
void writeMapFile();
void clearMapEntries();

// The 7-character address column: "pp:oooo", or three blanks and the offset
// when the page is 0.
std::string writeMapAddress(ADDR24 address);
// The file column: the last 31 characters, from the last backslash on.
std::string shortMapFileName(const std::string& path);
// The call graph from the root name.
void writeCallGraph(const char* root);
