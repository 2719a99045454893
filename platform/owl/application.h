// The application: the instance hooks that Run calls in order, the message
// loop with accelerators and idle processing, and its own response table,
// consulted last on a command's road.
#pragma once

#include "platform/owl/event_handler.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class TFrameWindow;
class TPrinter;
class TWindow;

class TApplication : public TEventHandler {
public:
    explicit TApplication(const char* name = "", HINSTANCE instance = nullptr, int cmdShow = SW_SHOWNORMAL);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // InitInstance, the message loop, TermInstance(status); returns the
    // status. An exception from InitInstance or the loop passes on.
    int Run();

    virtual void InitInstance();     // InitMainWindow, then creates and shows it
    virtual void InitMainWindow();   // sets the main window (none by default)
    virtual int TermInstance(int status);
    // Idle processing after the queue emptied: asks the main window; true
    // while more idle work is wanted.
    virtual bool IdleAction(long idleCount);

    void SetMainWindow(TFrameWindow* window);
    TFrameWindow* GetMainWindow() const { return mainWindow_; }
    TWindow* GetMainWindowObject() const;
    void SetAccelerators(HACCEL accelerators) { accelerators_ = accelerators; }
    HINSTANCE GetInstance() const { return instance_; }
    const std::string& GetName() const { return name_; }

    // Dispatches every waiting message (used while long work runs); false
    // when WM_QUIT was seen (it is posted again for the loop).
    bool PumpWaitingMessages();
    // The accelerators and the windows' PreProcessMsg; true when taken.
    bool ProcessAppMsg(MSG& message);

    // A window destroyed inside its own handler is deleted after the
    // current dispatch.
    void Condemn(TWindow* window);
    void DeleteCondemned();
    // A window deleted by its owner leaves the condemned list.
    void Forget(TWindow* window);

    // The printer every window shares (null until the first print command
    // makes it; the application deletes it at its end).
    TPrinter* GetPrinter() const { return printer_.get(); }
    void SetPrinter(TPrinter* printer);
    // How many print jobs are running.
    int Printing = 0;

    int nCmdShow;

protected:
    int MessageLoop();

private:
    std::string name_;
    HINSTANCE instance_;
    TFrameWindow* mainWindow_ = nullptr;
    HACCEL accelerators_ = nullptr;
    std::vector<TWindow*> condemned_;
    std::unique_ptr<TPrinter> printer_;
};

// The one application object (null before it exists and after it ended).
TApplication* GetApplicationObject();
