// The program's entry: command line, resource library and the main frame.
#include "compcore/base/version.h"
#include "gui/app/language_library.h"
#include "gui/app/mem_err_handler.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

char gExeDir[MAX_PATH];
char gSettingsVersion[64];
char gProductTitle[128];

constexpr const char* kSettingsRoot = "Software\\Quorlen\\VRX\\Pallex\\";
constexpr const char* kMainSection = "Vireon";
constexpr const char* kFrameClass = "VireonMainFrame";

// Reads the setting "Resource Module" into gResourceModulePath when it is stored.
void readResourceModuleName()
{
    char keyPath[MAX_PATH];
    std::snprintf(keyPath, sizeof keyPath, "%s%s\\%s", kSettingsRoot, gSettingsVersion, kMainSection);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char value[MAX_PATH];
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExA(key, "Resource Module", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && size > 0 && size <= sizeof value) {
        value[size - 1] = '\0';
        lstrcpynA(gResourceModulePath, value, MAX_PATH);
    }
    RegCloseKey(key);
}

// Drive and folder of the program's path, with the trailing backslash.
void findExeDir(const char* programPath)
{
    char full[MAX_PATH];
    if (!GetModuleFileNameA(nullptr, full, MAX_PATH))
        lstrcpynA(full, programPath, MAX_PATH);
    lstrcpynA(gExeDir, full, MAX_PATH);
    char* lastSlash = std::strrchr(gExeDir, '\\');
    if (lastSlash)
        lastSlash[1] = '\0';
    else
        gExeDir[0] = '\0';
}

LRESULT CALLBACK frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int runMainFrame(HINSTANCE instance)
{
    WNDCLASSA frameClass{};
    frameClass.lpfnWndProc = frameProcedure;
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    frameClass.lpszClassName = kFrameClass;
    if (!RegisterClassA(&frameClass))
        return 0;
    HWND frame = CreateWindowExA(0, kFrameClass, gProductTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                 nullptr, instance, nullptr);
    if (!frame)
        return 0;
    ShowWindow(frame, SW_SHOWDEFAULT);
    UpdateWindow(frame);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace

int OwlMain(int argc, char** argv, HINSTANCE instance)
{
    int index = 1;
    if (argc >= 2 && _strnicmp(argv[1], "/debug", 6) == 0) {
        gDebugFlag = 1;
        index = 2;
    }
    const char* settingsText = "";
    if (index < argc && std::strcmp(argv[index], "-c") == 0 && index + 1 < argc) {
        settingsText = argv[index + 1];
        index += 2;
    }
    std::snprintf(gSettingsVersion, sizeof gSettingsVersion, "%d.%d%d%s%s", getVersionMajor(),
                  getVersionMinor(), getVersionRelease(), getVersionSuffix(), settingsText);
    findExeDir(argc > 0 ? argv[0] : "");

    readResourceModuleName();
    HMODULE library = loadLanguageLibrary(gExeDir);
    if (!library)
        return 0;
    lookUpLanguageHooks(library);

    std::snprintf(gProductTitle, sizeof gProductTitle, "%s %d.%d%d%s", loadResourceString(1102),
                  getVersionMajor(), getVersionMinor(), getVersionRelease(), getVersionSuffix());
    // The application's construction: heap errors become exceptions from here on.
    MemSetErrorHandler(MemErrHandler);
    int result = runMainFrame(instance);
    freeLanguageLibrary();
    return result;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return OwlMain(__argc, __argv, instance);
}
