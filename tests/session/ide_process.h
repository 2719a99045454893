// The IDE started as a program of its own: vireon.exe run under a small
// debugger loop (so that a fault anywhere in its life, static destruction
// included, is seen as it happens, with no crash box), and the Win32 reads
// and posts by which a test drives and inspects its windows from outside.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IdeProcess {
public:
    // Starts the program with the command line in the folder.
    IdeProcess(const std::string& program, const std::string& arguments, const std::string& folder);
    // Ends a program still running (a failed test) and the debugger loop.
    ~IdeProcess();
    IdeProcess(const IdeProcess&) = delete;
    IdeProcess& operator=(const IdeProcess&) = delete;

    bool started() const { return processId_ != 0; }
    DWORD processId() const { return processId_; }
    bool exited() const { return exited_; }
    DWORD exitCode() const { return exitCode_; }
    // Faults seen: every exception the program did not handle, and every
    // access violation or heap corruption even when handled.
    std::vector<std::string> faults() const;

    // Waits for the program's end; false when it still runs after the limit.
    bool waitExit(DWORD milliseconds);

private:
    void debugLoop(std::string commandLine, std::string folder);
    void noteException(const EXCEPTION_DEBUG_INFO& info);

    std::thread loop_;
    std::atomic<DWORD> processId_{0};
    std::atomic<bool> startDone_{false};
    std::atomic<bool> exited_{false};
    std::atomic<DWORD> exitCode_{STILL_ACTIVE};
    HANDLE process_ = nullptr;
    mutable std::mutex faultsLock_;
    std::vector<std::string> faults_;
};

// ---- Windows of another program

// Polls the condition every 20 ms until it holds or the limit runs out.
bool waitUntil(const std::function<bool()>& condition, DWORD milliseconds);

// The first visible top-level window of the process with the class (any
// class when null) and no owner.
HWND findTopWindow(DWORD processId, const char* className);
// A visible dialog (#32770) of the process, or null.
HWND findDialog(DWORD processId, const char* caption = nullptr);
std::string windowText(HWND window);
std::string className(HWND window);
// The MDI client inside the frame.
HWND mdiClientOf(HWND frame);
// The MDI child of the client whose caption starts with the text.
HWND mdiChild(HWND client, const std::string& captionStart);
// The texts of every status-bar pane of the frame.
std::vector<std::string> statusPanes(HWND frame);
// The text of every static control of a dialog (a message box's text).
std::string dialogText(HWND dialog);
// Sets a control's text and presses a button of the dialog, as a user would.
void setDialogItemText(HWND dialog, int item, const std::string& text);
void pressButton(HWND dialog, int button);
