// winshot [--class NAME] [--command ID]... [--wait MS] [--menus KEYS] --out FILE.bmp -- PROGRAM [ARGUMENTS...]
// Starts the program, waits for its first visible top-level window (of the
// class when given), posts each command id to it, waits, writes a picture of
// the whole window and closes the program. With --menus, it first opens each
// menu of the bar whose mnemonic is one of the KEYS in turn and writes its
// picture as FILE_KEY.bmp. Exit code 0 when every picture was written.
#include "tests/support/window_capture.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Search {
    DWORD processId;
    const char* className;
    HWND found;
};

BOOL CALLBACK findWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window) || GetWindow(window, GW_OWNER))
        return TRUE;
    char name[128] = {};
    GetClassNameA(window, name, sizeof name);
    if (search->className && std::strcmp(name, search->className) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: winshot [--class NAME] [--command ID]... [--wait MS] [--menus KEYS] --out FILE.bmp -- "
                 "PROGRAM [ARGS...]\n");
    return 2;
}

std::string quoted(const char* text)
{
    return std::strpbrk(text, " \t") ? "\"" + std::string(text) + "\"" : std::string(text);
}

// FILE.bmp with "_KEY" before its extension.
std::string menuPictureName(const std::string& output, char key)
{
    const size_t dot = output.find_last_of('.');
    const size_t cut = dot == std::string::npos ? output.size() : dot;
    return output.substr(0, cut) + "_" + key + output.substr(cut);
}

bool saveWindow(HWND window, const std::string& path)
{
    WindowCapture picture(window, true);
    if (picture.width() > 0 && picture.save(path))
        return true;
    std::fprintf(stderr, "winshot: cannot write %s\n", path.c_str());
    return false;
}

// Opens the bar's menu with the mnemonic, as Alt and the key do, takes the
// picture (the menu drops inside the window's rectangle) and closes the menu
// again: one Escape closes the drop-down, the second leaves the bar.
bool saveMenu(HWND window, char key, int waitMs, const std::string& path)
{
    PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, static_cast<unsigned char>(key));
    Sleep(static_cast<DWORD>(waitMs));
    const bool saved = saveWindow(window, path);
    for (int i = 0; i < 2; ++i) {
        PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(window, WM_KEYUP, VK_ESCAPE, 0);
        Sleep(100);
    }
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    const char* className = nullptr;
    const char* output = nullptr;
    std::string menuKeys;
    std::vector<unsigned> commands;
    int waitMs = 500;
    int index = 1;
    for (; index < argc; ++index) {
        std::string option = argv[index];
        if (option == "--")
            break;
        if (index + 1 >= argc)
            return usage();
        if (option == "--class")
            className = argv[++index];
        else if (option == "--command")
            commands.push_back(static_cast<unsigned>(std::strtoul(argv[++index], nullptr, 0)));
        else if (option == "--wait")
            waitMs = std::atoi(argv[++index]);
        else if (option == "--menus")
            menuKeys = argv[++index];
        else if (option == "--out")
            output = argv[++index];
        else
            return usage();
    }
    if (!output || index + 1 >= argc)
        return usage();

    std::string commandLine;
    for (int i = index + 1; i < argc; ++i)
        commandLine += (commandLine.empty() ? "" : " ") + quoted(argv[i]);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(argv[index + 1], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "winshot: cannot start %s\n", argv[index + 1]);
        return 1;
    }
    Search search{process.dwProcessId, className, nullptr};
    for (int attempt = 0; attempt < 600 && !search.found; ++attempt) {
        if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0)
            break;
        EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
    }
    int result = 1;
    if (search.found) {
        for (unsigned command : commands) {
            PostMessageA(search.found, WM_COMMAND, command, 0);
            Sleep(100);
        }
        Sleep(static_cast<DWORD>(waitMs));
        bool saved = true;
        for (char key : menuKeys)
            saved = saveMenu(search.found, key, waitMs, menuPictureName(output, key)) && saved;
        saved = saveWindow(search.found, output) && saved;
        result = saved ? 0 : 1;
        PostMessageA(search.found, WM_CLOSE, 0, 0);
    } else {
        std::fprintf(stderr, "winshot: no window appeared\n");
    }
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}
