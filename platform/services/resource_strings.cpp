// Numbered texts read from the language resource library.
#include "platform/services/resource_strings.h"

#include <cstring>

// Copies numbered strings out of the module held in this handle, giving an empty text while the
// handle is null or the load fails. The input-method calls are independent of it and go through
// their own hooks.
HMODULE gResourceModuleHandle = nullptr;

namespace {
char gResourceText[1024];
}

const char* loadResourceString(uint32_t number)
{
    loadResourceStringInto(number, gResourceText, sizeof gResourceText);
    return gResourceText;
}

int loadResourceStringInto(uint32_t number, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Callers here ignore the returned length, so the buffer must hold a valid empty string on
    // each failing path below.
    buffer[0] = '\0';
    if (!gResourceModuleHandle)
        return 0;
    int length = LoadStringA(gResourceModuleHandle, number, buffer, size);
    if (length <= 0) {
        buffer[0] = '\0';
        return 0;
    }
    return length;
}

bool resourceLibraryIsEnglish()
{
    char marker[64];
    loadResourceStringInto(kMarkerTextNumber, marker, sizeof marker);
    return std::strcmp(marker, kEnglishMarker) == 0;
}

FARPROC gMoveImeConvertWinHook = nullptr;
FARPROC gSetImeFontHook = nullptr;

void moveImeConvertWindow(HWND window, int x, int y)
{
    // The hook is stored without its real type, so the function behind it must match this
    // signature and calling convention exactly.
    if (gMoveImeConvertWinHook)
        reinterpret_cast<void(WINAPI*)(HWND, int, int)>(reinterpret_cast<void*>(gMoveImeConvertWinHook))(window, x, y);
}

void setImeFont(HWND window, HFONT font)
{
    if (gSetImeFontHook)
        reinterpret_cast<void(WINAPI*)(HWND, HFONT)>(reinterpret_cast<void*>(gSetImeFontHook))(window, font);
}
