// The IDE as a program of its own, under a debugger loop, and the reads and
// posts that drive its windows from outside.
#include "tests/session/ide_process.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kPollMs = 20;

// Declared ahead because faults() uses it, while its body needs the window helpers further down.
std::string crashBoxText();

}  // namespace

IdeProcess::IdeProcess(const std::string& program, const std::string& arguments, const std::string& folder,
                       const std::string& desktop)
{
    // With no separate program name passed, CreateProcess takes the first word of the command line
    // as the program; the quotes keep a path with spaces in one piece.
    std::string commandLine = "\"" + program + "\" " + arguments;
    std::string desktopName = desktop;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!desktopName.empty())
        startup.lpDesktop = &desktopName[0];
    PROCESS_INFORMATION information{};
    // On failure process_ stays unset, and the other methods test it before they use the handle.
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &information))
        return;
    process_ = information.hProcess;
    CloseHandle(information.hThread);
    processId_ = information.dwProcessId;
}

IdeProcess::~IdeProcess()
{
    if (process_) {
        // A program still running, as after a failed test, is ended here with code 99 so that it
        // does not outlive the object.
        if (!exited())
            TerminateProcess(process_, 99);
        CloseHandle(process_);
    }
}

bool IdeProcess::exited() const
{
    // A wait of zero milliseconds only asks for the state and returns at once.
    return process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

DWORD IdeProcess::exitCode() const
{
    // This value is returned both while the program runs and when it never started, so a real exit
    // code needs the exit to be awaited first.
    DWORD code = STILL_ACTIVE;
    if (process_)
        GetExitCodeProcess(process_, &code);
    return code;
}

// Looks for a crash box on each call and adds it to those found earlier. With no box to find, the
// call takes about a second, the full wait in crashBoxText().
std::vector<std::string> IdeProcess::faults()
{
    // Wine's crash handler shows its box once the program has faulted; it is
    // closed here, so that nothing waits on it.
    const std::string text = crashBoxText();
    if (!text.empty())
        faults_.push_back(text);
    return faults_;
}

bool IdeProcess::waitExit(DWORD milliseconds)
{
    return process_ && WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0;
}

namespace {

struct CrashSearch {
    std::string text;
};

// Called by EnumWindows for each top-level window: TRUE goes on to the next, FALSE ends the
// search. A box is known by its caption or by its text, whichever process owns it.
BOOL CALLBACK closeCrashBox(HWND window, LPARAM parameter)
{
    if (!IsWindowVisible(window))
        return TRUE;
    const std::string text = dialogText(window);
    if (windowText(window) != "Program Error" && text.find("serious problem") == std::string::npos)
        return TRUE;
    reinterpret_cast<CrashSearch*>(parameter)->text = "crash box: " + text;
    // Posted, not sent, so the search does not wait for the box to close.
    PostMessageA(window, WM_CLOSE, 0, 0);
    return FALSE;
}

std::string crashBoxText()
{
    CrashSearch search;
    // The box may come a moment after the program's end.
    waitUntil(
        [&] {
            EnumWindows(closeCrashBox, reinterpret_cast<LPARAM>(&search));
            return !search.text.empty();
        },
        1000);
    return search.text;
}

}  // namespace

// ---- Windows of another program

bool waitUntil(const std::function<bool()>& condition, DWORD milliseconds)
{
    // The condition is tried at least once, even with a limit of 0. The unsigned difference stays
    // right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32 ms. A slow condition can
    // overrun the limit, as it is not interrupted.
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

// A null class name or caption leaves that property unchecked; the process and visibility always
// count.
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
    // "#32770" is the window class of the system's standard dialogs.
    TopSearch search{processId, "#32770", caption, nullptr};
    EnumWindows(matchTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string windowText(HWND window)
{
    char text[512] = {};
    DWORD_PTR result = 0;
    // GetWindowText does not read a control's text in another process, so the message itself is
    // sent. A hung window costs at most about two seconds and gives the empty text; longer texts
    // are cut to 511 characters.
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

// Walks the children from the top of the Z order, so the frontmost match wins. Hidden children
// count too; a caller that wants shown ones must test for that.
HWND mdiChild(HWND client, const std::string& captionStart)
{
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (windowText(child).rfind(captionStart, 0) == 0)
            return child;
    return nullptr;
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Finds the name anywhere in the caption, whatever its case: "first.c" matches "C:\WORK\FIRST.C",
// but also "first.cpp".
HWND editorOf(HWND client, const std::string& fileName)
{
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (lowerCase(windowText(child)).find(lowerCase(fileName)) != std::string::npos)
            return child;
    return nullptr;
}

int editorCount(HWND client, const std::string& fileName)
{
    int count = 0;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (lowerCase(windowText(child)).find(lowerCase(fileName)) != std::string::npos)
            ++count;
    return count;
}

std::string mdiCaptions(HWND client)
{
    std::string joined;
    // A shown and a hidden child give, for example, "[first.c][Messages hidden]".
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        joined += "[" + windowText(child) + (IsWindowVisible(child) ? "" : " hidden") + "]";
    return joined;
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
    // Reaches nested windows as well as direct children, so a pane is found at whatever depth it
    // lies.
    EnumChildWindows(frame, collectChildText, reinterpret_cast<LPARAM>(&collect));
    return collect.texts;
}

std::string dialogText(HWND dialog)
{
    ChildTexts collect{"Static", {}};
    EnumChildWindows(dialog, collectChildText, reinterpret_cast<LPARAM>(&collect));
    std::string joined;
    // Empty labels, such as one that holds only an icon, are skipped; "Error" and "No file" give
    // "Error / No file".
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
    // The system carries the text over to the other process. A timeout is not reported, so a
    // caller that must be sure has to read the text back.
    SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000,
                        &result);
}

void pressButton(HWND dialog, int button)
{
    // Posted, because the button's handler may open a modal box, and a sent message would not
    // return until that box is closed. The caller must therefore wait for the effect itself.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}
