// The library master: for every listed library its modules (header and body
// parts, the names each defines) or its function descriptions, the name hash
// that finds the module defining a name, and the registration of names.
#pragma once

#include "compcore/base/qn_string.h"
#include "compcore/base/ta_hash.h"
#include "compcore/base/ta_list.h"

#include <cstdint>
#include <functional>
#include <vector>

class QLibEntry;

// The hash key of a module name: the name and the library it belongs to, a
// null library matching any library.
struct ModName {
    QnString name;
    QLibEntry* library = nullptr;
};

// Several modules of one name (from different libraries) lie next to each
// other in a bucket, a new one after those already present; a null library in
// a key matches any library.
template <>
struct TaKeyRelation<ModName> {
    static uint32_t hash(const ModName& key) { return hashQnSZ(key.name.text()); }
    static int compare(const ModName& a, const ModName& b)
    {
        return compareNameText(a.name.text(), b.name.text());
    }
    static bool equal(const ModName& a, const ModName& b)
    {
        return a.name == b.name && (!a.library || !b.library || a.library == b.library);
    }
    static bool walkPastOnInsert(const ModName& existing, const ModName& key)
    {
        return compare(existing, key) <= 0 && !equal(existing, key);
    }
};

// Module flags.
constexpr uint8_t kModuleLinked = 0x01;   // its body was pulled in this compile

// One module of a library (module master), or one function description
// (description master: body start and end and one name only). Offsets count
// bytes from the file's start, lines count from 0. Owns its names.
class QModEntry {
public:
    QModEntry() = default;
    ~QModEntry() { names.clear(true); }
    QModEntry(const QModEntry&) = delete;
    QModEntry& operator=(const QModEntry&) = delete;

    uint32_t headerStart = 0;
    uint32_t headerEnd = 0;
    uint16_t headerLine = 0;
    uint32_t bodyStart = 0;
    uint32_t bodyEnd = 0;
    uint16_t bodyLine = 0;
    uint8_t flags = 0;
    QLibEntry* library = nullptr;
    Ta1FIFO<QnString> names;
};

// Library flags.
constexpr uint8_t kLibraryRegistered = 0x01;   // its module names are in the master
constexpr uint8_t kLibraryUsed = 0x02;         // its headers were read in this compile
// Its names were entered by a "#use" of a compile with the BIOS: a later
// program-only compile already holds its declarations, so its "#use" is met.
constexpr uint8_t kLibraryEnteredWithBios = 0x04;

// One library in one master. Owns its modules.
class QLibEntry {
public:
    // The path upper-cased; the recorded time is read from the file.
    explicit QLibEntry(const char* path);
    ~QLibEntry() { entries.clear(true); }
    QLibEntry(const QLibEntry&) = delete;
    QLibEntry& operator=(const QLibEntry&) = delete;

    // The file's time differs from the recorded one (which then takes it).
    static bool isStale(QLibEntry* library);

    QnString path;
    uint32_t time = 0;
    uint8_t flags = 0;
    Ta1FIFO<QModEntry> entries;
};

class QLibMaster : public TaDUniqueHash<ModName, QModEntry> {
public:
    QLibMaster() : TaDUniqueHash<ModName, QModEntry>(0.8f, 1021) {}

    // Takes out the names of every module entered while recording was on.
    void releaseUsedModules();

    Ta1FIFO<QLibEntry> libraries;          // in library-directory order; owned
    std::vector<QModEntry*> usedModules;   // entered while recording
    uint8_t recording = 0;
};

extern QLibMaster* gModuleMaster;
extern QLibMaster* gDescriptionMaster;

void createLibraryMasters();
void destroyLibraryMasters();

// Name registration.
void registerLibraryModules(QLibEntry* library, QLibMaster* master, bool libraryKeys, bool quiet);
void registerModuleNames(QModEntry* module, QLibMaster* master, QLibEntry* library, bool libraryKeys,
                         bool quiet);
void unregisterModuleNames(QModEntry* module, QLibMaster* master);
void unregisterLibraryNames(QLibEntry* library, QLibMaster* master);
void clearLibrary(QLibEntry* library, QLibMaster* master);
void unregisterAll(QLibMaster* master);
void clearAll(QLibMaster* master);
// Per compile: "linked" of every module, "registered" and "used" of every
// library cleared; names stay entered. A null master is left alone.
void clearLinkedFlags(QLibMaster* master);
void clearUsedModules(QLibMaster* master);
void setModuleRecording(QLibMaster* master, bool on);

// The one description of a function: "name" or "name in PATH" (as
// forEachLibraryFunction writes it), or the name with a library path given.
bool findLibraryFunction(const char* text, QModEntry** entry, const char* libraryPath);
// "name in PATH" for every description, in hash order.
void forEachLibraryFunction(const std::function<void(const char*)>& consumer);

// Whether the file changed since the recorded time, which then takes the
// file's time; an empty path or an unreadable status counts as changed.
bool fileTimeChanged(const char* path, uint32_t& recordedTime);
