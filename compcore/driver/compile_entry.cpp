// The compile entry.
#include "compcore/driver/compile_entry.h"

#include "compcore/diag/cc_er.h"
#include "compcore/driver/bios_compile_cache.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_master.h"
#include "compcore/project/ide_settings.h"
#include "platform/services/busy_lines.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstdio>

namespace {

// Runs one compile from the program's own folder: it checks that the library directory file opens,
// sets up the busy box and library state, then hands the source to compileAndLoad. A compile
// without the BIOS restores the BIOS compile cache before that call, and one with the BIOS saves
// it afterwards, so the restore depends on an earlier BIOS compile.
constexpr unsigned kNoLibraryDirectoryText = 4028;
constexpr unsigned kErrorCaptionText = 5000;
constexpr int kNoLibraryDirectory = 2;

// The library directory file opens for reading in the current folder.
bool libraryDirectoryOpens()
{
    HANDLE file = CreateFileA(gLibDirFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

void reportMissingLibraryDirectory()
{
    char path[MAX_PATH];
    // If the full path cannot be had, the message shows the bare file name.
    if (!GetFullPathNameA(gLibDirFile, sizeof path, path, nullptr))
        lstrcpynA(path, gLibDirFile, sizeof path);
    char format[512];
    loadResourceStringInto(kNoLibraryDirectoryText, format, sizeof format);
    char text[1024];
    // The resource text is itself the format string, so its only conversion may be one %s for the
    // path.
    std::snprintf(text, sizeof text, format, path);
    char caption[256];
    loadResourceStringInto(kErrorCaptionText, caption, sizeof caption);
    clearErrorList();
    closeBusyBox();
    showModalBox(GetActiveWindow(), text, caption, MB_OK | MB_ICONERROR);
}

}  // namespace

int compileProgram()
{
    // Must come before the check below, which resolves gLibDirFile against the current folder.
    SetCurrentDirectoryA(gExeDir);
    if (!libraryDirectoryOpens()) {
        reportMissingLibraryDirectory();
        return kNoLibraryDirectory;
    }
    gCompileInRam = getInRamOption();
    if (!gBusyBoxOpen)
        openBusyBox(1, gProductTitle, "");
    if (gCompileWithBios)
        gBiosLibraries.clear();
    allowMessages();
    if (!gCompileWithBios) {
        if (gModuleMaster)
            gModuleMaster->releaseUsedModules();
        gBiosCompileCache.restore();
    }
    const int status = compileAndLoad(gCompileFileName);
    // Called whatever the status is; only an exception from compileAndLoad skips it.
    if (gCompileWithBios)
        gBiosCompileCache.save();
    return status;
}
