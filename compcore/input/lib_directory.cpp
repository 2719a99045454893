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
constexpr unsigned kLibraryChangedText = 811;
constexpr unsigned kNotListedText = 2002;
constexpr unsigned kNoLibraryFileText = 2181;
constexpr unsigned kNoSuchFileText = 2210;
constexpr unsigned kUseOfMissingText = 2211;
constexpr unsigned kUseOfNoLibraryFileText = 2212;
constexpr int kDirectoryLineSize = 255;

// A directory line of the last load that names a library it could not use.
struct SkippedLine {
    std::string fileName;   // the completed name's file part ("MYLIB.LIB")
    bool missing = false;   // no such file; else the file found is no library file
    std::string paths;      // the paths looked at, or the file found
};

// What the last load read, for the messages of a "#use".
struct LoadAccount {
    std::string directory;                     // the directory file as opened
    std::unordered_set<std::string> listed;    // upper-case full paths of the usable lines
    std::vector<SkippedLine> skipped;
};

LoadAccount gLastLoad;
// The boxes of the last load: a load repeats none of them, so that the
// loads of one compile command (the check for changed libraries, the BIOS,
// the program) tell of a skipped line once, as does every compile after
// them while the line stays as it is.
std::unordered_set<std::string> gLastBoxes;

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
        if (samePath(node->item->path.text(), path))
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
        if (index.size() > static_cast<size_t>(kPathLimit) || samePath(index.c_str(), full))
            return false;
    }
    lstrcpynA(path, full, kPathBufferSize);
    return true;
}

bool isRelativeName(const char* name)
{
    const bool drive = name[0] != 0 && name[1] == ':';
    return !drive && name[0] != '\\' && name[0] != '/';
}

// The name completed against a reference; true when something of that path
// exists. A path not looked at before is added to the list.
bool lookFor(const char* name, const char* reference, int flags, char* path, std::vector<std::string>& looked)
{
    lstrcpynA(path, name, kPathBufferSize);
    completePath(path, reference, "lib", flags);
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    for (const std::string& seen : looked)
        if (samePath(seen.c_str(), path))
            return false;
    looked.emplace_back(path);
    return false;
}

// The library a line names: a name without drive or root is looked for
// beside the directory file first (a copy of the directory lists the
// libraries beside it), then in the working folder (the IDE's) and in the
// reference folder, which hold the installed libraries. False with the
// paths looked at when none exists.
bool findLibrary(const char* name, const char* directory, const char* referenceFolder, char* path,
                 std::string& looked)
{
    std::vector<std::string> paths;
    if ((isRelativeName(name) && lookFor(name, directory, kPathAgainstReference, path, paths)) ||
        lookFor(name, referenceFolder, 0, path, paths) ||
        lookFor(name, referenceFolder, kPathAgainstReference, path, paths))
        return true;
    for (const std::string& seen : paths)
        looked += (looked.empty() ? "" : ", ") + seen;
    return false;
}

// A box about a skipped line, unless the last load showed the same one.
void tellSkipped(std::unordered_set<std::string>& boxes, unsigned number, const char* a, const char* b,
                 const char* c)
{
    char text[1024];
    std::snprintf(text, sizeof text, loadResourceString(number), a, b, c);
    if (boxes.insert(text).second && !gLastBoxes.count(text))
        showMessage(1, "%s", text);
    gLastBoxes.insert(text);
}

// One usable directory line: the library's completed path, or false (a
// line naming a library it cannot use is told and recorded).
bool libraryOfLine(char* line, const char* referenceFolder, char* path, LoadAccount& account,
                   std::unordered_set<std::string>& boxes)
{
    upperCase(line);
    if (line[0] == '*' || line[0] == '\n' || line[0] == '\r' || line[0] == 0)
        return false;
    line[std::strcspn(line, "\t\n;\r")] = 0;
    const char* directory = account.directory.c_str();
    std::string looked;
    if (!findLibrary(line, directory, referenceFolder, path, looked)) {
        tellSkipped(boxes, kNoSuchFileText, directory, line, looked.c_str());
        account.skipped.push_back({fileNamePart(path), true, looked});
        return false;
    }
    const std::string found = path;
    if (!toLibraryFile(path)) {
        tellSkipped(boxes, kNoLibraryFileText, directory, line, found.c_str());
        account.skipped.push_back({fileNamePart(found.c_str()), false, found});
        return false;
    }
    return true;
}

void readDirectory(FILE* file, const char* referenceFolder, bool full, LoadAccount& account)
{
    char line[kDirectoryLineSize];
    std::unordered_set<std::string> boxes;
    while (std::fgets(line, sizeof line, file)) {
        char path[kPathBufferSize];
        if (!libraryOfLine(line, referenceFolder, path, account, boxes))
            continue;
        char key[kPathBufferSize];
        lstrcpynA(key, path, sizeof key);
        upperCase(key);
        // A library listed again is read once: every further entry would
        // load and register all of its modules again.
        if (!account.listed.insert(key).second)
            continue;
        QLibEntry* modules = full ? nullptr : entryOfPath(gModuleMaster, path);
        QLibEntry* descriptions = full ? nullptr : entryOfPath(gDescriptionMaster, path);
        // A library new since the last full load (its file put in place, or
        // a line added) is read now, as a full load reads every one.
        if (full || (!modules && !descriptions)) {
            modules = gModuleMaster->libraries.add(new QLibEntry(path));
            descriptions = gDescriptionMaster->libraries.add(new QLibEntry(path));
            loadLibraryIndex(path, modules, descriptions);
            continue;
        }
        // Each line pairs with the entries of its own library.
        if (!modules || !descriptions || !QLibEntry::isStale(modules))
            continue;
        unregisterLibraryNames(descriptions, gDescriptionMaster);
        clearLibrary(modules, gModuleMaster);
        clearLibrary(descriptions, gDescriptionMaster);
        showMessage(0, loadResourceString(kLibraryChangedText), modules->path.text());
        loadLibraryIndex(path, modules, descriptions);
    }
    gLastBoxes = std::move(boxes);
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

bool isListedLibrary(const char* path)
{
    char key[kPathBufferSize];
    lstrcpynA(key, path, sizeof key);
    upperCase(key);
    return gLastLoad.listed.count(key) != 0;
}

std::string unlistedLibraryText(const char* name)
{
    const char* directory = gLastLoad.directory.empty() ? gLibDirFile : gLastLoad.directory.c_str();
    char text[1024];
    for (const SkippedLine& line : gLastLoad.skipped) {
        if (!samePath(line.fileName.c_str(), fileNamePart(name)))
            continue;
        std::snprintf(text, sizeof text, loadResourceString(line.missing ? kUseOfMissingText : kUseOfNoLibraryFileText),
                      name, line.paths.c_str());
        return text;
    }
    std::snprintf(text, sizeof text, loadResourceString(kNotListedText), name, directory);
    return text;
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
    char fullPath[kPathBufferSize];
    const DWORD length = GetFullPathNameA(path, sizeof fullPath, fullPath, nullptr);
    gLastLoad = LoadAccount();
    gLastLoad.directory = length > 0 && length < sizeof fullPath ? fullPath : path;
    try {
        if (!quick) {
            unregisterAll(gModuleMaster);
            if (full) {
                unregisterAll(gDescriptionMaster);
                clearAll(gModuleMaster);
                clearAll(gDescriptionMaster);
            }
        }
        readDirectory(file.get(), referenceFolder, full, gLastLoad);
    } catch (const xErr&) {
        throw;   // the file closes and the folder is restored on the way out
    } catch (...) {
        // The masters and strings stay as they are: releasing them here would
        // leave every live interned string dangling.
        throw xInternal(__FILE__, __LINE__);
    }
    return 0;
}
