// The IDE started as a program of its own, with what shows that it faulted
// (Wine's crash box; a fault in static destruction still ends with exit
// code 0), and the Win32 reads and posts by which a test drives and inspects
// its windows from outside.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class IdeProcess {
public:
    // Starts the program with the command line in the folder, on the named
    // desktop (the caller's own when empty).
    IdeProcess(const std::string& program, const std::string& arguments, const std::string& folder,
               const std::string& desktop = {});
    // Ends a program still running (a failed test).
    ~IdeProcess();
    IdeProcess(const IdeProcess&) = delete;
    IdeProcess& operator=(const IdeProcess&) = delete;

    bool started() const { return processId_ != 0; }
    DWORD processId() const { return processId_; }
    bool exited() const;
    DWORD exitCode() const;
    // The text of the crash box Wine shows for a fault of the program (the
    // box is closed), or nothing.
    std::vector<std::string> faults();

    // Waits for the program's end; false when it still runs after the limit.
    bool waitExit(DWORD milliseconds);

private:
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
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
// The MDI child whose caption holds the file name (any case).
HWND editorOf(HWND client, const std::string& fileName);
int editorCount(HWND client, const std::string& fileName);
// Every MDI child's caption, for a failure's message.
std::string mdiCaptions(HWND client);
std::string lowerCase(std::string text);
// The texts of every status-bar pane of the frame.
std::vector<std::string> statusPanes(HWND frame);
// The text of every static control of a dialog (a message box's text).
std::string dialogText(HWND dialog);
// Sets a control's text and presses a button of the dialog, as a user would.
void setDialogItemText(HWND dialog, int item, const std::string& text);
void pressButton(HWND dialog, int button);
