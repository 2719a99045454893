// The library master (see lib_master.h).
#include "compcore/input/lib_master.h"

#include "compcore/input/source_editors.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/encrypted_reader.h"
#include "compcore/diag/cc_er.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

// Keeps two masters, each with a list of libraries and a map from names to modules, and moves
// modules in and out of the map. Names are registered once a library's entries are filled and
// unregistered before the entries are cleared, since the map and usedModules hold plain pointers
// to modules. While recording is on, registered modules are also noted in usedModules, so that
// releaseUsedModules can withdraw just those. Function lookups go to the description master alone.
QLibMaster* gModuleMaster = nullptr;
QLibMaster* gDescriptionMaster = nullptr;

namespace {

constexpr unsigned kNameTwiceText = 527;
constexpr unsigned kNoLibraryText = 727;
// The sscanf widths in findLibraryFunction repeat this number; its buffers add one byte for the
// closing zero.
constexpr int kFunctionWordLimit = 259;

template <class Fn>
void forEachNode(Ta1L<QModEntry>& list, Fn fn)
{
    for (auto* node = list.head(); node;) {
        // The successor is read before the call, so fn may remove the node it is given.
        auto* next = node->next;
        fn(node->item);
        node = next;
    }
}

template <class Fn>
void forEachLibrary(QLibMaster* master, Fn fn)
{
    for (auto* node = master->libraries.head(); node;) {
        auto* next = node->next;
        fn(node->item);
        node = next;
    }
}

}  // namespace

// Also records the new time: with 100 recorded and 120 on the file, the first call returns true
// and the next one false. A time that cannot be read counts as changed and leaves the record
// alone.
bool fileTimeChanged(const char* path, uint32_t& recordedTime)
{
    uint32_t time = 0;
    if (!fileModificationTime(path, time))
        return true;
    const bool changed = time != recordedTime;
    recordedTime = time;
    return changed;
}

QLibEntry::QLibEntry(const char* path)
{
    std::string upper = path ? path : "";
    CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    this->path = QnString(upper.c_str());
    // The result is not needed here; the call records the file's time for later isStale checks.
    fileTimeChanged(this->path.text(), time);
}

bool QLibEntry::isStale(QLibEntry* library)
{
    return fileTimeChanged(library->path.text(), library->time);
}

void QLibMaster::releaseUsedModules()
{
    // A module can stand here once for each of its names; a repeated round finds the names already
    // withdrawn and changes nothing.
    for (QModEntry* module : usedModules)
        unregisterModuleNames(module, this);
    usedModules.clear();
}

void createLibraryMasters()
{
    if (!gModuleMaster)
        gModuleMaster = new QLibMaster;
    if (!gDescriptionMaster)
        gDescriptionMaster = new QLibMaster;
}

void destroyLibraryMasters()
{
    for (QLibMaster** master : {&gModuleMaster, &gDescriptionMaster}) {
        if (!*master)
            continue;
        // clearAll works through the master's map and lists, so it has to run before the delete.
        clearAll(*master);
        delete *master;
        *master = nullptr;
    }
}

void registerLibraryModules(QLibEntry* library, QLibMaster* master, bool libraryKeys, bool quiet)
{
    forEachNode(library->entries, [&](QModEntry* module) {
        registerModuleNames(module, master, library, libraryKeys, quiet);
    });
    library->flags = static_cast<uint8_t>((library->flags | kLibraryRegistered) & ~kLibraryUsed);
}

void registerModuleNames(QModEntry* module, QLibMaster* master, QLibEntry* library, bool libraryKeys,
                         bool quiet)
{
    for (auto* node = module->names.head(); node; node = node->next) {
        // libraryKeys decides only how an earlier entry is looked up; the insertion below carries
        // the library in either case.
        const ModName lookup{*node->item, libraryKeys ? library : nullptr};
        if (master->contains(lookup)) {
            if (!quiet) {
                const char* where = library ? library->path.text() : loadResourceString(kNoLibraryText);
                reportFatalAt(1, 1, loadResourceString(kNameTwiceText), node->item->text(), where);
            }
            // In a quiet registration the later module takes the name over from the earlier one.
            master->remove(lookup);
        }
        master->insert(ModName{*node->item, library}, module);
        if (master->recording)
            master->usedModules.push_back(module);
    }
}

void unregisterModuleNames(QModEntry* module, QLibMaster* master)
{
    for (auto* node = module->names.head(); node; node = node->next) {
        // Only the module's own association goes; another library's stays.
        const ModName key{*node->item, module->library};
        if (master->contains(key) == module)
            master->remove(key);
    }
}

void unregisterLibraryNames(QLibEntry* library, QLibMaster* master)
{
    forEachNode(library->entries, [&](QModEntry* module) { unregisterModuleNames(module, master); });
    // The modules themselves stay in the entries, so the library can be registered again without a
    // reload.
    library->flags = 0;
}

void clearLibrary(QLibEntry* library, QLibMaster* master)
{
    forEachNode(library->entries, [&](QModEntry* module) {
        unregisterModuleNames(module, master);
        // Removes every occurrence, since one left behind would dangle after the entries are
        // cleared; erase returns the next position.
        for (auto used = master->usedModules.begin(); used != master->usedModules.end();)
            used = *used == module ? master->usedModules.erase(used) : used + 1;
    });
    library->entries.clear(true);
    library->flags = 0;
}

void unregisterAll(QLibMaster* master)
{
    forEachLibrary(master, [&](QLibEntry* library) { unregisterLibraryNames(library, master); });
}

void clearAll(QLibMaster* master)
{
    forEachLibrary(master, [&](QLibEntry* library) { clearLibrary(library, master); });
    // The libraries go last, because clearLibrary needs each one's entries and path link to
    // withdraw its names.
    master->libraries.clear(true);
}

void clearLinkedFlags(QLibMaster* master)
{
    if (!master)
        return;
    forEachLibrary(master, [](QLibEntry* library) {
        // Only kLibraryEnteredWithBios survives among the library's flags; a module loses just
        // kModuleLinked, and the names stay in the map.
        library->flags &= kLibraryEnteredWithBios;
        forEachNode(library->entries, [](QModEntry* module) { module->flags &= static_cast<uint8_t>(~kModuleLinked); });
    });
}

void clearUsedModules(QLibMaster* master)
{
    // Forgets the record but leaves the names registered, unlike releaseUsedModules.
    if (master)
        master->usedModules.clear();
}

void setModuleRecording(QLibMaster* master, bool on)
{
    if (master)
        master->recording = on ? 1 : 0;
}

bool findLibraryFunction(const char* text, QModEntry** entry, const char* libraryPath)
{
    if (!text || !*text || !gDescriptionMaster)
        return false;
    std::string name = text;
    std::string library = libraryPath ? libraryPath : "";
    if (!libraryPath) {
        char first[kFunctionWordLimit + 1];
        char second[kFunctionWordLimit + 1];
        const int fields = std::sscanf(text, "%259s in %259s", first, second);
        if (fields == 2) {
            name = first;
            // second ends at the first blank, so the library is taken from the text itself: "F in
            // C:\MY LIBS\A.LIB" yields C:\MY LIBS\A.LIB, not C:\MY.
            library = std::strstr(text + std::strlen(first), second);
        } else if (fields != 1) {
            return false;
        }
    }
    const bool withLibrary = libraryPath || !library.empty();
    int matches = 0;
    const QnString key(name.c_str());
    forEachLibrary(gDescriptionMaster, [&](QLibEntry* candidate) {
        // An exact comparison, unlike samePath: a lower-case spelling does not match the
        // upper-case path the constructor stores.
        if (withLibrary && library != candidate->path.text())
            return;
        if (QModEntry* found = gDescriptionMaster->contains(ModName{key, candidate})) {
            if (entry)
                *entry = found;
            ++matches;
        }
    });
    // A name found in two libraries returns false, although *entry then holds the last match;
    // without a match *entry is untouched.
    return matches == 1;
}

void forEachLibraryFunction(const std::function<void(const char*)>& consumer)
{
    if (!gDescriptionMaster)
        return;
    gDescriptionMaster->forEach(
        [](TaPAssoc<ModName, QModEntry>* assoc, const std::function<void(const char*)>* out) {
            const QModEntry* module = assoc->value();
            if (!module || !module->library)
                return;
            // Builds the "name in path" form that findLibraryFunction takes apart; the text lives
            // only until the consumer returns.
            std::string line = std::string(assoc->key().name.text()) + " in " + module->library->path.text();
            (*out)(line.c_str());
        },
        &consumer);
}
