// The language resource library rule of start-up.
#include "gui/app/shell/language_library.h"

#include "compcore/base/path_completion.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <cstring>

// Loads the language resource library at start-up and frees it at shut-down. loadLanguageLibrary
// turns the name in gResourceModulePath into a path beside the program, tries it and then the
// fallbacks, and stores the module in gResourceModuleHandle. lookUpLanguageHooks needs that loaded
// module to fill the hook pointers. The path buffer ends up holding the last path tried.
char gResourceModulePath[MAX_PATH] = "ENGLISH.DLL";
TModule* gResourceModule = nullptr;

namespace {

// Start-up boxes carry the system's default caption (a null caption).
void showStartupBox(const char* text)
{
    showModalBox(GetActiveWindow(), text, nullptr, MB_OK);
}

void copyPath(char* target, const char* text)
{
    lstrcpynA(target, text, MAX_PATH);
}

struct HookExport {
    const char* exportName;
    const char* missingText;
    FARPROC* cell;
};

} // namespace

HMODULE loadLanguageLibrary(const char* exeDir)
{
    // The library always comes from the executable's folder, whatever folder
    // the setting names.
    char path[MAX_PATH];
    copyPath(path, exeDir);
    size_t used = std::strlen(path);
    lstrcpynA(path + used, fileNamePart(gResourceModulePath), static_cast<int>(MAX_PATH - used));
    copyPath(gResourceModulePath, path);

    struct Fallback {
        const char* warning;
        const char* name;
    };
    static const Fallback kFallbacks[] = {
        {"Cannot find resource module \nspecified in VRX.INI.\nAttempting to load ENGLISH.DLL",
         "ENGLISH.DLL"},
        {"Cannot find ENGLISH.DLL\nAttempting to load JAPANESE.DLL", "JAPANESE.DLL"},
    };

    HMODULE library = LoadLibraryA(gResourceModulePath);
    // Each pass first checks the attempt before it, so a warning appears only after a failure and
    // before the next try.
    for (const Fallback& fallback : kFallbacks) {
        if (library)
            break;
        showStartupBox(fallback.warning);
        copyPath(gResourceModulePath, exeDir);
        used = std::strlen(gResourceModulePath);
        lstrcpynA(gResourceModulePath + used, fallback.name, static_cast<int>(MAX_PATH - used));
        library = LoadLibraryA(gResourceModulePath);
    }
    if (!library) {
        showStartupBox("Cannot find valid resource module!");
        return nullptr;
    }
    gResourceModuleHandle = library;
    return library;
}

void lookUpLanguageHooks(HMODULE library)
{
    // Returning here leaves the three hooks as they were.
    if (resourceLibraryIsEnglish())
        return;
    FARPROC extraAlpha = nullptr;
    const HookExport hooks[] = {
        {"zExtraAlpha", "Error assigning pzExtraAlpha", &extraAlpha},
        {"MOVEIMECONVERTWIN", "Error assigning pMoveImeConvertWin", &gMoveImeConvertWinHook},
        {"SetImeFont", "Error assigning pSetImeFont", &gSetImeFontHook},
    };
    for (const HookExport& hook : hooks) {
        *hook.cell = GetProcAddress(library, hook.exportName);
        // A missing export leaves its hook null and the loop goes on, so each one gets its own
        // box.
        if (!*hook.cell)
            showStartupBox(hook.missingText);
    }
    gExtraAlphaHook = reinterpret_cast<ExtraAlphaTest>(reinterpret_cast<void*>(extraAlpha));
}

void freeLanguageLibrary()
{
    // Clearing the handle makes a second call do nothing.
    if (gResourceModuleHandle) {
        FreeLibrary(gResourceModuleHandle);
        gResourceModuleHandle = nullptr;
    }
}
