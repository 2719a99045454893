// The program itself: started beside ENGLISH.DLL it shows its main frame.
#include "tests/support/box_recorder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct FrameSearch {
    DWORD processId;
    HWND frame;
};

// EnumWindows stops as soon as its callback returns FALSE, so the first visible top-level window
// with the right class and process id is the one kept; TRUE moves on to the next window.
BOOL CALLBACK findFrame(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<FrameSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (owner == search->processId && std::string(className) == "VireonMainFrame" && IsWindowVisible(window)) {
        search->frame = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

TEST(ProgramStart, MainFrameAppearsTitledFromTheResourceTextsAndClosesCleanly)
{
    std::string program = testProgramDir() + "..\\vireon.exe";
    // The quotes keep a path with spaces together as the first argument, and CreateProcessA takes
    // this text as a writable buffer, hence &commandLine[0].
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << program;

    FrameSearch search{process.dwProcessId, nullptr};
    // A round waits at most 100 ms for the process to go idle and 50 ms more when no frame was
    // found, so 300 rounds give up after about 45 seconds.
    for (int attempt = 0; attempt < 300 && !search.frame; ++attempt) {
        WaitForInputIdle(process.hProcess, 100);
        EnumWindows(findFrame, reinterpret_cast<LPARAM>(&search));
        if (!search.frame)
            Sleep(50);
    }
    ASSERT_NE(search.frame, nullptr) << "no main frame appeared";

    char title[128] = {};
    GetWindowTextA(search.frame, title, sizeof title);
    EXPECT_EQ(std::string(title), "Vireon 7.33P3");

    PostMessageA(search.frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    // Starting at 1 keeps a failing GetExitCodeProcess from passing as exit code 0.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
