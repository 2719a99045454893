// The IDE as a program of its own, under a debugger loop, and the reads and
// posts that drive its windows from outside.
#include "tests/session/ide_process.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kHeapCorruption = 0xC0000374;
constexpr DWORD kPollMs = 20;

std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// The exceptions that mean a fault even when something handles them.
bool alwaysAFault(DWORD code)
{
    return code == EXCEPTION_ACCESS_VIOLATION || code == kHeapCorruption || code == EXCEPTION_STACK_OVERFLOW ||
           code == EXCEPTION_ILLEGAL_INSTRUCTION || code == EXCEPTION_INT_DIVIDE_BY_ZERO;
}

void closeIfSet(HANDLE handle)
{
    if (handle)
        CloseHandle(handle);
}

}  // namespace

IdeProcess::IdeProcess(const std::string& program, const std::string& arguments, const std::string& folder)
{
    std::string commandLine = "\"" + program + "\" " + arguments;
    loop_ = std::thread(&IdeProcess::debugLoop, this, commandLine, folder);
    waitUntil([this] { return startDone_.load(); }, 30000);
}

IdeProcess::~IdeProcess()
{
    if (process_ && !exited_)
        TerminateProcess(process_, 99);
    if (loop_.joinable())
        loop_.join();
}

std::vector<std::string> IdeProcess::faults() const
{
    std::lock_guard<std::mutex> hold(faultsLock_);
    return faults_;
}

bool IdeProcess::waitExit(DWORD milliseconds)
{
    return waitUntil([this] { return exited_.load(); }, milliseconds);
}

// Debug events go to the thread that started the program, so this thread
// starts it and serves its events until it ends.
void IdeProcess::debugLoop(std::string commandLine, std::string folder)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION information{};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        folder.c_str(), &startup, &information)) {
        startDone_ = true;
        return;
    }
    process_ = information.hProcess;
    CloseHandle(information.hThread);
    processId_ = information.dwProcessId;
    startDone_ = true;
    for (;;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, INFINITE))
            break;
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: closeIfSet(event.u.CreateProcessInfo.hFile); break;
        case LOAD_DLL_DEBUG_EVENT: closeIfSet(event.u.LoadDll.hFile); break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's first break-in is the debugger's, every other
            // exception goes back to the program's own handlers.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT ||
                !event.u.Exception.dwFirstChance) {
                noteException(event.u.Exception);
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        default: break;
        }
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            exitCode_ = event.u.ExitProcess.dwExitCode;
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
            exited_ = true;
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
}

void IdeProcess::noteException(const EXCEPTION_DEBUG_INFO& info)
{
    const EXCEPTION_RECORD& record = info.ExceptionRecord;
    if (info.dwFirstChance && !alwaysAFault(record.ExceptionCode))
        return;
    std::string text = (info.dwFirstChance ? "exception " : "unhandled exception ") + hex(record.ExceptionCode) +
                       " at " + hex(reinterpret_cast<uintptr_t>(record.ExceptionAddress));
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
        text += (record.ExceptionInformation[0] ? " writing " : " reading ") + hex(record.ExceptionInformation[1]);
    std::lock_guard<std::mutex> hold(faultsLock_);
    faults_.push_back(text);
}

// ---- Windows of another program

bool waitUntil(const std::function<bool()>& condition, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start >= milliseconds)
            return false;
        Sleep(kPollMs);
    }
}

namespace {

struct TopSearch {
    DWORD processId;
    const char* className;
    const char* caption;
    HWND found;
};

BOOL CALLBACK matchTopWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<TopSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    if (search->className && className(window) != search->className)
        return TRUE;
    if (search->caption && windowText(window) != search->caption)
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

HWND findTopWindow(DWORD processId, const char* wanted)
{
    TopSearch search{processId, wanted, nullptr, nullptr};
    EnumWindows(matchTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND findDialog(DWORD processId, const char* caption)
{
    TopSearch search{processId, "#32770", caption, nullptr};
    EnumWindows(matchTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string windowText(HWND window)
{
    char text[512] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                        &result);
    return text;
}

std::string className(HWND window)
{
    char name[128] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

HWND mdiClientOf(HWND frame)
{
    return FindWindowExA(frame, nullptr, "MDIClient", nullptr);
}

HWND mdiChild(HWND client, const std::string& captionStart)
{
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (windowText(child).rfind(captionStart, 0) == 0)
            return child;
    return nullptr;
}

namespace {

struct ChildTexts {
    const char* className;
    std::vector<std::string> texts;
};

BOOL CALLBACK collectChildText(HWND window, LPARAM parameter)
{
    auto* collect = reinterpret_cast<ChildTexts*>(parameter);
    if (className(window) == collect->className)
        collect->texts.push_back(windowText(window));
    return TRUE;
}

}  // namespace

std::vector<std::string> statusPanes(HWND frame)
{
    ChildTexts collect{"VireonStatusPane", {}};
    EnumChildWindows(frame, collectChildText, reinterpret_cast<LPARAM>(&collect));
    return collect.texts;
}

std::string dialogText(HWND dialog)
{
    ChildTexts collect{"Static", {}};
    EnumChildWindows(dialog, collectChildText, reinterpret_cast<LPARAM>(&collect));
    std::string joined;
    for (const std::string& text : collect.texts)
        if (!text.empty())
            joined += (joined.empty() ? "" : " / ") + text;
    return joined;
}

void setDialogItemText(HWND dialog, int item, const std::string& text)
{
    HWND control = GetDlgItem(dialog, item);
    // A drop-down combo box takes the text into its edit field.
    if (className(control) == "ComboBox")
        if (HWND edit = FindWindowExA(control, nullptr, "Edit", nullptr))
            control = edit;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000,
                        &result);
}

void pressButton(HWND dialog, int button)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}
