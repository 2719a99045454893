// The ordered release of the program's globals at exit.
#include "gui/app/shell/release_globals.h"

#include "compcore/base/qn_string.h"
#include "compcore/codegen/function_chains.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/preprocessor_statics.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/vr_project.h"
#include "compcore/tables/breakpoints.h"
#include "compcore/tables/compile_tables.h"
#include "gui/app/shell/language_library.h"
#include "gui/textwin/funclookup/vrxfnins.h"
#include "platform/services/shell_settings.h"

void releaseGlobals()
{
    // The path buffers, in their order.
    char* const paths[] = {gExeDir,        gWindowsDir,        gSystemDir,          gStartDir,
                           gCompileFileName, gProductTitle,    gVersionText,        gLibDirFile,
                           gDefaultLibDirName, gFlashTable,    gFactoryProjectName, gDefaultProjectName,
                           gDefaultHeader, gDocumentUrl,       gOperatorUrl,        gKeywordUrl,
                           gFunctionUrl,   gHelpFile,          gAsmHelpFile,        gResourceModulePath};
    for (char* path : paths)
        path[0] = '\0';

    delete gResourceModule;
    gResourceModule = nullptr;

    // The compiler's blocks and pools.
    releaseCompileTables();
    releasePreprocessorStatics();
    destroyLibraryMasters();
    releaseBreakpointTable();
    freeQnStrings();
    freeFixupTables();
    freeFunctionChains();
    gBiosLibraries.clear();
    gBiosLibraries.shrink_to_fit();

    delete gCurrentProject;
    gCurrentProject = nullptr;

    // A function lookup dialog still open (its window goes with it).
    delete gFuncInsDialog;
    gFuncInsDialog = nullptr;

    // Last: every window that shows a numbered text is gone by now.
    freeLanguageLibrary();
}
