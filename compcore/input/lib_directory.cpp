// The library directory (see lib_directory.h).
#include "compcore/input/lib_directory.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/path_completion.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_index.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/lib_scan.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_main_window.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

uint32_t gLibDirTime = 0;
char gLibFolder[260] = {};

namespace {

constexpr unsigned kLoadingText = 137;
constexpr unsigned kLibraryText = 145;
constexpr unsigned kNoSuchFileText = 510;
constexpr unsigned kLibraryChangedText = 811;
constexpr unsigned kNoLibraryFileText = 2181;
constexpr int kDirectoryLineSize = 255;

// Restores the working folder it remembered (none: nothing) on every exit.
class WorkingFolderGuard {
public:
    void remember()
    {
        char folder[MAX_PATH];
        const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
        if (length > 0 && length < MAX_PATH)
            remembered_ = folder;
    }
    ~WorkingFolderGuard()
    {
        if (!remembered_.empty())
            SetCurrentDirectoryA(remembered_.c_str());
    }

private:
    std::string remembered_;
};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

void upperCase(char* text)
{
    CharUpperBuffA(text, static_cast<DWORD>(std::strlen(text)));
}

QLibEntry* entryOfPath(QLibMaster* master, const char* path)
{
    for (auto* node = master->libraries.head(); node; node = node->next)
        if (lstrcmpiA(node->item->path.text(), path) == 0)
            return node->item;
    return nullptr;
}

// Makes a completed path the plain full path of a library file: false when
// it names a folder, may have been cut at the path limit, or names a file
// that would be its own index. The index files are written beside the path
// kept here, so only a library file's own folder is ever written.
bool toLibraryFile(char* path)
{
    if (std::strlen(path) >= static_cast<size_t>(kPathLimit))
        return false;
    char full[kPathBufferSize];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        return false;
    const DWORD attributes = GetFileAttributesA(full);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    for (const char* extension : {"MD1", "HX1"}) {
        const std::string index = indexFileName(full, extension);
        if (index.size() > static_cast<size_t>(kPathLimit) || lstrcmpiA(index.c_str(), full) == 0)
            return false;
    }
    lstrcpynA(path, full, kPathBufferSize);
    return true;
}

// One usable directory line: the library's completed path, or false.
bool libraryOfLine(char* line, const char* referenceFolder, char* path)
{
    upperCase(line);
    if (line[0] == '*' || line[0] == '\n' || line[0] == '\r' || line[0] == 0)
        return false;
    line[std::strcspn(line, "\t\n;\r")] = 0;
    if (statWithFallback(path, referenceFolder, line, "lib", 0) != 0) {
        showMessage(1, loadResourceString(kNoSuchFileText), line);
        return false;
    }
    if (!toLibraryFile(path)) {
        showMessage(1, loadResourceString(kNoLibraryFileText), line);
        return false;
    }
    return true;
}

void readDirectory(FILE* file, const char* referenceFolder, bool full)
{
    char line[kDirectoryLineSize];
    // A library listed again is read once: every further entry would load
    // and register all of its modules again.
    std::unordered_set<std::string> listed;
    while (std::fgets(line, sizeof line, file)) {
        char path[kPathBufferSize];
        if (!libraryOfLine(line, referenceFolder, path))
            continue;
        char key[kPathBufferSize];
        lstrcpynA(key, path, sizeof key);
        upperCase(key);
        if (!listed.insert(key).second)
            continue;
        if (full) {
            QLibEntry* modules = gModuleMaster->libraries.add(new QLibEntry(path));
            QLibEntry* descriptions = gDescriptionMaster->libraries.add(new QLibEntry(path));
            loadLibraryIndex(path, modules, descriptions);
            continue;
        }
        // Each line pairs with the entries of its own library; a library
        // that had none at the last full load waits for the next one.
        QLibEntry* modules = entryOfPath(gModuleMaster, path);
        QLibEntry* descriptions = entryOfPath(gDescriptionMaster, path);
        if (!modules || !descriptions || !QLibEntry::isStale(modules))
            continue;
        unregisterLibraryNames(descriptions, gDescriptionMaster);
        clearLibrary(modules, gModuleMaster);
        clearLibrary(descriptions, gDescriptionMaster);
        showMessage(0, loadResourceString(kLibraryChangedText), modules->path.text());
        loadLibraryIndex(path, modules, descriptions);
    }
}

}  // namespace

void loadLibraryIndex(const char* path, QLibEntry* modules, QLibEntry* descriptions)
{
    showMessage(0, loadResourceString(kLibraryText), path);
    if (!readIndexFile(modules, "MD1") || !readIndexFile(descriptions, "HX1")) {
        clearLibrary(modules, gModuleMaster);
        clearLibrary(descriptions, gDescriptionMaster);
        scanLibrary(path, modules, descriptions);
        writeIndexFile(modules, "MD1");
        writeIndexFile(descriptions, "HX1");
    }
    registerLibraryModules(descriptions, gDescriptionMaster, true, true);
}

int16_t loadLibraryDirectory(const char* referenceFolder, bool quick)
{
    createLibraryMasters();
    WorkingFolderGuard folder;
    if (gLibFolder[0]) {
        folder.remember();
        SetCurrentDirectoryA(gLibFolder);
    }
    showMessage(0, "%s", loadResourceString(kLoadingText));
    SetCurrentDirectoryA(gExeDir);

    char path[kPathBufferSize];
    std::unique_ptr<FILE, FileCloser> file(openWithFallback(gLibDirFile, referenceFolder, "", "r", 0, path));
    if (!file)
        return 1;
    if (!gLibFolder[0]) {
        const DWORD length = GetCurrentDirectoryA(sizeof gLibFolder, gLibFolder);
        if (length >= sizeof gLibFolder)
            gLibFolder[0] = 0;
    }
    const bool full = !quick && (gCompileWithBios || fileTimeChanged(path, gLibDirTime));
    upperCase(path);
    try {
        if (!quick) {
            unregisterAll(gModuleMaster);
            if (full) {
                unregisterAll(gDescriptionMaster);
                clearAll(gModuleMaster);
                clearAll(gDescriptionMaster);
            }
        }
        readDirectory(file.get(), referenceFolder, full);
    } catch (const xErr&) {
        throw;   // the file closes and the folder is restored on the way out
    } catch (...) {
        // The masters and strings stay as they are: releasing them here would
        // leave every live interned string dangling.
        throw xInternal(__FILE__, __LINE__);
    }
    return 0;
}
