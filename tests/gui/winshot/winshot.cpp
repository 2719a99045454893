// winshot [--class NAME] [--command ID]... [--wait MS] --out FILE.bmp -- PROGRAM [ARGUMENTS...]
// Starts the program, waits for its first visible top-level window (of the
// class when given), posts each command id to it, waits, writes a picture of
// the whole window and closes the program. Exit code 0 when the picture was
// written.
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
                 "usage: winshot [--class NAME] [--command ID]... [--wait MS] --out FILE.bmp -- PROGRAM [ARGS...]\n");
    return 2;
}

std::string quoted(const char* text)
{
    return std::strpbrk(text, " \t") ? "\"" + std::string(text) + "\"" : std::string(text);
}

} // namespace

int main(int argc, char** argv)
{
    const char* className = nullptr;
    const char* output = nullptr;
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
        WindowCapture picture(search.found, true);
        if (picture.width() > 0 && picture.save(output))
            result = 0;
        else
            std::fprintf(stderr, "winshot: cannot write %s\n", output);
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
