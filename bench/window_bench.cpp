/*
 * Gives a benchmark its clock and its host window, and drains the queue so that pending paints are
 * done before it goes on. Texts are loaded separately from the window.
 */
#include "bench/window_bench.h"

#include "compcore/input/char_class.h"
#include "platform/services/resource_strings.h"
#include "tests/support/seconds_clock.h"

#include <windows.h>

#include <string>

double benchMs()
{
    return 1000.0 * secondsNow();
}

void pumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void loadProgramTexts()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    // Keeps the last backslash: "C:\b\x.exe" becomes "C:\b\". Without one, npos + 1 is 0 and the
    // bare file name remains.
    dir.resize(dir.find_last_of('\\') + 1);
    gResourceModuleHandle = LoadLibraryA((dir + "ENGLISH.DLL").c_str());
    buildCharClassTable();
}

TWindow* showHostWindow(const char* title)
{
    auto* host = new TWindow(nullptr, title);
    host->Attr.Style = WS_POPUP | WS_VISIBLE;
    host->Attr.W = 660;
    host->Attr.H = 500;
    host->Create();
    host->Show(SW_SHOWNORMAL);
    pumpMessages();
    return host;
}
