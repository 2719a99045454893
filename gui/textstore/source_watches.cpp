// The watch lists of a source and its ".DBG" file.
#include "gui/textstore/source_watches.h"

#include "compcore/base/path_completion.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSection = "Debug Environment";
constexpr const char* kExtension = ".DBG";
constexpr const char* kMissingEntry = ";";
constexpr int kEntrySize = 256;   // 255 characters and the zero

// The keys of one list in the file.
struct ListKeys {
    const char* count;
    const char* entry;   // printf format of the entry's key
};
constexpr ListKeys kWatchKeys = {"Number of Watches", "Watch%d"};
constexpr ListKeys kHistoryKeys = {"Number of cbWatches", "cbWatch%d"};

void appendFrom(cWatchList& list, const ListKeys& keys, const char* path)
{
    const int stored = static_cast<int>(GetPrivateProfileIntA(kSection, keys.count, 0, path));
    // The file may be damaged: a negative count reads nothing, a huge one
    // no more than a list can use.
    const int count = std::min(stored, kMaxStoredWatches);
    for (int i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, keys.entry, i);
        char text[kEntrySize] = "";
        GetPrivateProfileStringA(kSection, key, kMissingEntry, text, sizeof text, path);
        list.insert(-1, text);
    }
}

void writeTo(const cWatchList& list, const ListKeys& keys, const char* path)
{
    if (list.count() == 0)
        return;
    char number[16];
    std::snprintf(number, sizeof number, "%d", list.count());
    WritePrivateProfileStringA(kSection, keys.count, number, path);
    for (int i = 0; i < list.count(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, keys.entry, i);
        WritePrivateProfileStringA(kSection, key, list.expressionAt(i).c_str(), path);
    }
}

} // namespace

void SourceWatchLists::assign(const SourceWatchLists& other)
{
    for (auto [mine, theirs] : {std::pair{&watches, &other.watches}, std::pair{&history, &other.history}}) {
        mine->clear();
        mine->markUncompiled();
        for (int i = 0; i < theirs->count(); ++i)
            mine->insert(-1, theirs->expressionAt(i).c_str());
    }
}

std::string sourceWatchFilePath(const char* sourcePath)
{
    std::string path = sourcePath ? sourcePath : "";
    const size_t name = path.find_last_of("\\/:");
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (name == std::string::npos || dot > name))
        path.erase(dot);
    path += kExtension;
    // A source that is itself a ".DBG" file keeps no debug file: its own
    // text would be read as watches and rewritten with them.
    if (sourcePath && samePath(path.c_str(), sourcePath))
        path.clear();
    return path;
}

void loadSourceWatches(const char* sourcePath, SourceWatchLists& lists)
{
    const std::string path = sourceWatchFilePath(sourcePath);
    if (path.empty())
        return;
    appendFrom(lists.watches, kWatchKeys, path.c_str());
    appendFrom(lists.history, kHistoryKeys, path.c_str());
}

void saveSourceWatches(const char* sourcePath, const SourceWatchLists& lists)
{
    const std::string path = sourceWatchFilePath(sourcePath);
    if (path.empty())
        return;
    DeleteFileA(path.c_str());
    writeTo(lists.watches, kWatchKeys, path.c_str());
    writeTo(lists.history, kHistoryKeys, path.c_str());
    // Written entries may wait in the profile cache; the file is complete
    // once it is flushed.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}
