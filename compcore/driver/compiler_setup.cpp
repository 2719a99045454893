// The compiler's set-up, the per-compile preparation and the option readers.
#include "compcore/driver/compiler_setup.h"

#include "compcore/base/exceptions.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_directory.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/preprocessor_statics.h"
#include "compcore/project/option_records.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/limits_file.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstring>

uint8_t gCompilerSetupState = 0;
char gLimitsFilePath[kLimitsPathSize] = "";
uint16_t gCompileInRam = 0;

namespace {

// The limits file in a folder (with its trailing backslash) when it opens
// for reading and writing there.
bool limitsFileIn(const char* folder, char* path)
{
    if (!folder || !*folder)
        return false;
    std::snprintf(path, kLimitsPathSize, "%s%s", folder, kLimitsFileName);
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

void chooseLimitsFile()
{
    char path[kLimitsPathSize];
    for (const char* folder : {static_cast<const char*>(gExeDir), static_cast<const char*>(gStartDir),
                               static_cast<const char*>(gWindowsDir)})
        if (limitsFileIn(folder, path)) {
            lstrcpynA(gLimitsFilePath, path, sizeof gLimitsFilePath);
            return;
        }
    std::snprintf(gLimitsFilePath, sizeof gLimitsFilePath, "%s%s", gExeDir, kLimitsFileName);
}

// The steps that move the state on; 1 when the library directory failed.
int advanceSetup()
{
    int result = 0;
    switch (gCompilerSetupState) {
    case 0:
        chooseLimitsFile();
        readLimitsFile(gLimitsFilePath);
        gCompilerSetupState = 1;
        [[fallthrough]];
    case 1:
        createLibraryMasters();
        if (loadLibraryDirectory(gExeDir, false) == 0)
            gCompilerSetupState = 3;
        else
            result = 1;
        break;
    case 2:
        gCompilerSetupState = 3;
        break;
    default:
        break;
    }
    return result;
}

}  // namespace

int setupCompiler(bool)
{
    buildCharClassTable();
    initPreprocessorStatics();
    int result = 0;
    try {
        result = advanceSetup();
    } catch (...) {
        initCompilerTables();
        throw;
    }
    initCompilerTables();
    return result;
}

int prepareCompile(bool flag)
{
    gSuppressErrors = 0;
    try {
        loadLibraryDirectory(gExeDir, !gCompileWithBios);
        return setupCompiler(flag);
    } catch (const xErr& error) {
        // Without a listed error the compile would fail in silence; an error
        // the set-up listed itself (a malformed library) is not repeated.
        if (gErrorState.count == static_cast<int16_t>(gErrorState.warnings)) {
            char text[kExceptionBoxTextSize];
            error.getMessage(text, sizeof text);
            reportError(1, 1, "%s", text);
        }
        return 1;
    }
}

int resetCompilerTables()
{
    buildCharClassTable();
    initCompilerTables();
    return 1;
}

void saveCompilerLimits()
{
    writeLimitsFile(gLimitsFilePath);
}

uint16_t getInRamOption()
{
    return gDebugOptions.inRam;
}

uint8_t getUseBiosFileOption()
{
    return gDebugOptions.useBiosFile;
}
