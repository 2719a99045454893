// The BIOS reload decision's data: settings, used libraries, the stale flag.
#include "compcore/driver/bios_reload.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/path_completion.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_directory.h"
#include "compcore/input/lib_master.h"
#include "compcore/project/ide_settings.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/busy_lines.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Holds what the BIOS was last built from, its settings and its libraries, and compares that with
// the present state. Library names are gathered while a compile includes the BIOS, and
// librariesChanged later looks them up to decide whose staleness counts. The settings are kept as
// one snapshot that biosSettingsChanged both tests and replaces, so a caller must act on a
// difference when it is reported.
BiosSettings gBiosSettings = {};
uint8_t gRst28OfLoadedBios = 0;
std::vector<std::string> gBiosLibraries;

namespace {

// Uses the same weights as buildPassFlags: index checks and size optimization at 1 with the others
// at 0 give 2 + 16 = 18. Different settings give different masks only while each option is 0 or 1.
uint16_t currentOptionMask()
{
    return static_cast<uint16_t>(gCompilerOptions[kOptionIndexChecks] * 2 + gCompilerOptions[kOptionPointerChecks] * 4 +
                                 gCompilerOptions[kOptionReserved] * 8 +
                                 gCompilerOptions[kOptionOptimizeForSize] * 16);
}

BiosSettings currentSettings()
{
    BiosSettings settings = {};
    settings.optionMask = currentOptionMask();
    settings.inRam = getInRamOption();
    settings.useBiosFile = getUseBiosFileOption();
    lstrcpynA(settings.biosFileName, gBiosFileName, sizeof settings.biosFileName);
    settings.separateInstData = gSeparateInstData;
    return settings;
}

// The file name after the last backslash (or slash or drive colon).
const char* bareName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}

// The key for library comparisons: "C:\Lib\foo.lib" becomes "FOO.LIB", so case and folder don't
// count. A null path gives an empty key.
std::string upperBareName(const char* path)
{
    std::string name = bareName(path ? path : "");
    CharUpperBuffA(&name[0], static_cast<DWORD>(name.size()));
    return name;
}

bool usedByBios(const char* path)
{
    return std::find(gBiosLibraries.begin(), gBiosLibraries.end(), upperBareName(path)) != gBiosLibraries.end();
}

}  // namespace

void recordBiosLibrary(const char* name)
{
    // A program-only compile leaves the list as the BIOS compile built it.
    if (!gCompileWithBios)
        return;
    const std::string bare = upperBareName(name);
    if (!bare.empty() && std::find(gBiosLibraries.begin(), gBiosLibraries.end(), bare) == gBiosLibraries.end())
        gBiosLibraries.push_back(bare);
}

void recordBiosSettings()
{
    gBiosSettings = currentSettings();
}

int biosSettingsChanged()
{
    const BiosSettings now = currentSettings();
    const BiosSettings& was = gBiosSettings;
    // The file name counts only while a BIOS file is in use; otherwise a differing name is
    // ignored.
    const bool same = now.optionMask == was.optionMask && now.separateInstData == was.separateInstData &&
                      now.inRam == was.inRam && now.useBiosFile == was.useBiosFile &&
                      (!now.useBiosFile || samePath(now.biosFileName, was.biosFileName));
    if (same)
        return 0;
    // A second call with unchanged settings returns 0.
    gBiosSettings = now;
    return 1;
}

int librariesChanged()
{
    SetCurrentDirectoryA(gExeDir);
    char path[kPathBufferSize] = "";
    FILE* file = openWithFallback(gLibDirFile, gExeDir, "", "r", 0, path);
    // A directory file that can't be opened counts as a change.
    if (!file)
        return 1;
    std::fclose(file);
    const bool directoryChanged = fileTimeChanged(path, gLibDirTime);
    if (directoryChanged) {
        gLibDirTime = 0;
        try {
            loadLibraryDirectory(gExeDir, false);
        } catch (const xCCErrOvflo&) {
            // A library listed now that cannot be read: the BIOS is compiled
            // again, and that compile lists the library's error with its own.
            return 1;
        }
    }
    // A stale library that the BIOS didn't name forces nothing here.
    if (gModuleMaster)
        for (auto* node = gModuleMaster->libraries.head(); node; node = node->next)
            if (usedByBios(node->item->path.text()) && QLibEntry::isStale(node->item))
                return 1;
    return directoryChanged ? 1 : 0;
}

bool isBiosStale()
{
    return gBiosStale != 0;
}

void invalidateBios()
{
    setBiosStale(1);
    gCompileWithBios = 0;
    if (gBusyBoxOpen)
        closeBusyBox();
}
