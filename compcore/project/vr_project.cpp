// The project object: construction, load, save and the factory settings.
#include "compcore/project/vr_project.h"

#include "compcore/base/path_completion.h"
#include "compcore/project/profile_io.h"
#include "compcore/project/project_keys.h"
#include "compcore/project/project_paths.h"
#include "compcore/project/project_settings.h"
#include "compcore/project/project_main_window.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <cstdio>

// Loads and saves a project as keys in a profile file, using tables that give each key its
// section, name, type and default. The key helpers take their file from the current-path entry of
// projectKeyTable, which points into a project's path_, so that entry must be renewed whenever
// path_ changes. A load reads all groups into shared settings and then applies them. A save writes
// the groups and judges success by the count of failed writes.
TVRProject* gCurrentProject = nullptr;

namespace {

constexpr uint32_t kReadOnlyCaption = 1201;
constexpr uint32_t kReadOnlyQuestion = 1202;

const char* const kKernelMacros[kKernelMacroCount] = {
    "_DK_ENABLE_BREAKPOINTS_", "_DK_ENABLE_ASMSINGLESTEP_", "_DK_ENABLE_WATCHEXPRESSIONS_",
    "_DK_MAX_BREAKPOINTS_",    "_DK_MAX_WATCHES_",
};

// Offers to clear the read-only attribute of the project file; the busy box
// is closed around the question and opened again afterwards.
void offerToMakeWritable(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A missing file or one that is already writable needs no question.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return;
    // Remembered so that the box is reopened only if it was open before.
    bool busyBoxWasOpen = gBusyBoxOpen != 0;
    if (busyBoxWasOpen)
        closeBusyBox();

    char format[1024];
    loadResourceStringInto(kReadOnlyQuestion, format, sizeof format);
    char caption[256];
    loadResourceStringInto(kReadOnlyCaption, caption, sizeof caption);
    char text[1024 + MAX_PATH];
    std::snprintf(text, sizeof text, format, path.c_str());
    if (showModalBox(GetActiveWindow(), text, caption, MB_YESNO | MB_ICONWARNING) == IDYES) {
        // Clearing the bit may leave 0, and then FILE_ATTRIBUTE_NORMAL stands for no attributes:
        // 0x21 becomes 0x20, but 0x01 becomes 0 and is set as NORMAL.
        DWORD cleared = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        SetFileAttributesA(path.c_str(), cleared ? cleared : FILE_ATTRIBUTE_NORMAL);
    }

    if (busyBoxWasOpen)
        openBusyBox(0, "", "");
}

} // namespace

TVRProject::TVRProject(const std::string& path) : path_(path)
{
    // The table borrows this pointer, so constructing a project also makes it the one that the key
    // helpers read and write.
    projectKeyTable[kCurrentProjectPath] = path_.c_str();
    for (int i = 0; i < kKernelMacroCount; ++i)
        kernelMacroNames_[i] = kKernelMacros[i];
    recentSection_ = kMruSectionPattern;
    openSection_ = projectKeyTable[kOpenFileSection];
    for (int i = 0; i < kEntryKeyCount; ++i) {
        recentKeys_[i] = projectKeyTable[kMruEntryKeys[i]];
        openKeys_[i] = projectKeyTable[kOpenEntryKeys[i]];
    }
}

TVRProject::~TVRProject()
{
    // Compares addresses, not text: if a newer project has taken over the entry, it is left alone
    // even when both paths read the same.
    if (projectKeyTable[kCurrentProjectPath] == path_.c_str())
        projectKeyTable[kCurrentProjectPath] = "";
    // The settings block must not keep texts of a deleted project.
    ProjectSettings& s = gProjectSettings;
    // Each settings text is matched by address against each of this object's strings, so texts
    // that belong to another project survive.
    for (const char** text : {&s.maxErrorsShown, &s.maxWarningsShown, &s.libFile, &s.biosFile,
                              &s.bqdFile, &s.coldLoaderFile, &s.pilotBiosFile}) {
        for (const std::string* own : {&maxErrorsShown_, &maxWarningsShown_, &libFile_, &biosFile_,
                                       &bqdFile_, &coldLoaderFile_, &pilotBiosFile_}) {
            if (*text == own->c_str())
                *text = nullptr;
        }
    }
}

// Answers the table's path, not path_; the two differ once another project has been made current.
const char* TVRProject::file() const
{
    return projectKeyTable[kCurrentProjectPath];
}

// The default from the key's own spec is handed to the reader along with the names, so callers
// need no default of their own.
int32_t TVRProject::readIntKey(int section, int key) const
{
    const KeySpec& spec = keySpec(ProjectKey(section), ProjectKey(key));
    return readProfileInt(projectKeyTable[section], projectKeyTable[key], spec.readDefault, file());
}

uint8_t TVRProject::readFlagKey(int section, int key) const
{
    // Folds every non-zero value to 1, so a stored 5 reads as 1.
    return readIntKey(section, key) != 0 ? 1 : 0;
}

std::string TVRProject::readTextKey(int section, int key) const
{
    const KeySpec& spec = keySpec(ProjectKey(section), ProjectKey(key));
    return readProfileText(projectKeyTable[section], projectKeyTable[key], spec.textDefault,
                           spec.maxChars, file());
}

void TVRProject::writeIntKey(int section, int key, int32_t value) const
{
    const KeySpec& spec = keySpec(ProjectKey(section), ProjectKey(key));
    const char* s = projectKeyTable[section];
    const char* k = projectKeyTable[key];
    // The key's type picks the written form; a type other than Hex or Flag is written as decimal.
    if (spec.type == KeyType::Hex)
        writeProfileHex(s, k, value, file());
    else if (spec.type == KeyType::Flag)
        writeProfileFlag(s, k, value != 0, file());
    else
        writeProfileDecimal(s, k, value, file());
}

void TVRProject::writeTextKey(int section, int key, const char* value) const
{
    writeProfileText(projectKeyTable[section], projectKeyTable[key], value, file());
}

// Fails only when the file does not exist; a declined offer to make it writable does not stop the
// load.
bool TVRProject::load()
{
    if (!fileExists(path_))
        return false;
    // The factory project is never saved, so its read-only state does not matter.
    if (!isFactoryProject())
        offerToMakeWritable(path_);

    readTargetless();
    readComm();
    readMessageLimits();
    readCompilerOptions();
    readDebugOptions();
    readInRam();
    readIncludeBios();
    readPollTarget();
    readRestrictWatch();
    readOutputFile();
    readFiles();
    readFileLists();
    readIncludeRst();
    readDefines();
    clearDefines();

    // Defines with an error that the user wants to correct stay out of the
    // compile until they are set again.
    if (checkDefines(definesText_))
        rebuildDefines();

    // Comes last because it spreads the block that the readers above have filled.
    applyProjectSettings();
    return true;
}

bool TVRProject::save()
{
    // Passes path_ itself, which saveAs recognises by its address.
    return saveAs(path_);
}

bool TVRProject::saveAs(const std::string& path)
{
    // A real copy, not a reference: path_ is about to change, and a failed save needs the old
    // value.
    const std::string kept = path_;
    if (&path != &path_)
        path_ = path;
    // Assigning a string may move its buffer, so the pointer in the table is renewed before
    // anything uses file().
    projectKeyTable[kCurrentProjectPath] = path_.c_str();
    if (isFactoryProject()) {
        // The factory project is never written: saving it is a no-op, but
        // another project saved over it would not exist afterwards.
        if (samePath(kept.c_str(), path_.c_str()))
            return true;
        restorePath(kept);
        return false;
    }
    // The key writers return nothing, so a failure shows only as a rise in this running count; it
    // is compared with its value before the first write.
    const uint32_t failuresBefore = profileWriteFailureCount();
    writeTargetless();
    writeComm();
    writeCompilerOptions();
    writeDebugOptions();
    writeIncludeBios();
    writeOutputFile();
    writePollTarget();
    writeFileLists();
    writeIncludeRst();
    // The defines belong to every saved project, also under a new path.
    writeDefines();
    if (profileWriteFailureCount() == failuresBefore)
        return true;
    // Only the path goes back; keys already written stay in the target file.
    restorePath(kept);
    return false;
}

void TVRProject::restorePath(const std::string& path)
{
    path_ = path;
    projectKeyTable[kCurrentProjectPath] = path_.c_str();
}

// Goes through the file: the factory values are written to it and then read back by the normal
// load, which also applies them.
void TVRProject::loadFactoryDefaults()
{
    writeFactoryDefaults();
    load();
}

void TVRProject::writeFactoryDefaults()
{
    for (std::size_t s = 0; s < kFactorySectionCount; ++s) {
        const SectionSpec& section = kFactorySections[s];
        for (std::size_t k = 0; k < section.count; ++k) {
            const KeySpec& spec = section.keys[k];
            // Keys without a factory value keep what the file holds. The others are written as
            // text whatever their type, just as the table spells them.
            if (spec.factoryValue)
                writeTextKey(spec.section, spec.key, spec.factoryValue);
        }
    }
}
