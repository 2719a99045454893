// The application object, its instance hooks and its message loop.
#include "platform/owl/application.h"

#include "platform/owl/frame.h"
#include "platform/owl/pending_exception.h"
#include "platform/owl/printer.h"

#include <algorithm>

namespace {
// Set by the constructor and cleared by the destructor of the same object, so it names the
// application constructed last.
TApplication* gApplicationObject = nullptr;
}

TApplication* GetApplicationObject()
{
    return gApplicationObject;
}

// A null name becomes an empty string and a null instance becomes the module of the running
// executable.
TApplication::TApplication(const char* name, HINSTANCE instance, int cmdShow)
    : nCmdShow(cmdShow), name_(name ? name : ""), instance_(instance ? instance : GetModuleHandleA(nullptr))
{
    gApplicationObject = this;
}

// Run has normally deleted the main window already; this covers an exception that left Run early.
// Condemned windows go first, and again afterwards, because deleting the main window may condemn
// more.
TApplication::~TApplication()
{
    DeleteCondemned();
    delete mainWindow_;
    mainWindow_ = nullptr;
    DeleteCondemned();
    if (gApplicationObject == this)
        gApplicationObject = nullptr;
}

TWindow* TApplication::GetMainWindowObject() const
{
    // The conversion to TWindow needs the full TFrameWindow type, which the header only declares
    // forward.
    return mainWindow_;
}

void TApplication::SetPrinter(TPrinter* printer)
{
    printer_.reset(printer);
}

// The application takes ownership: Run and the destructor delete this window. A window set earlier
// is not deleted here.
void TApplication::SetMainWindow(TFrameWindow* window)
{
    mainWindow_ = window;
}

void TApplication::InitMainWindow() {}

void TApplication::InitInstance()
{
    InitMainWindow();
    if (mainWindow_) {
        mainWindow_->Create();
        mainWindow_->Show(nCmdShow);
        mainWindow_->UpdateWindow();
    }
}

int TApplication::TermInstance(int status)
{
    return status;
}

int TApplication::Run()
{
    InitInstance();
    int status = MessageLoop();
    status = TermInstance(status);
    DeleteCondemned();
    delete mainWindow_;
    mainWindow_ = nullptr;
    DeleteCondemned();
    return status;
}

bool TApplication::IdleAction(long idleCount)
{
    return mainWindow_ && mainWindow_->IsWindow() && mainWindow_->IdleAction(idleCount);
}

// Walks from the target window up through GetParent, passing over handles without an object; the
// first object that takes the message ends the walk. Accelerators come last and go to the main
// window.
bool TApplication::ProcessAppMsg(MSG& message)
{
    for (HWND window = message.hwnd; window; window = GetParent(window)) {
        if (TWindow* object = TWindow::FromHandle(window))
            if (object->PreProcessMsg(message))
                return true;
    }
    return accelerators_ && mainWindow_ && mainWindow_->GetHandle() &&
           TranslateAcceleratorA(mainWindow_->GetHandle(), accelerators_, &message);
}

int TApplication::MessageLoop()
{
    long idleCount = 0;
    MSG message;
    for (;;) {
        // Peeking instead of blocking lets an empty queue lead to idle work. The idle count runs
        // 0, 1, 2 until the next message resets it.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
            if (!ProcessAppMsg(message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            DeleteCondemned();
            rethrowPendingException();
            idleCount = 0;
        } else if (!IdleAction(idleCount++)) {
            // A held exception must surface before the wait, or it would sleep until another
            // message arrived.
            rethrowPendingException();
            WaitMessage();
        }
    }
}

bool TApplication::PumpWaitingMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessageA has removed the quit message, so it is posted again with the same
            // status for MessageLoop to end on.
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (!ProcessAppMsg(message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        DeleteCondemned();
        rethrowPendingException();
    }
    return true;
}

void TApplication::Condemn(TWindow* window)
{
    // A window listed twice would be deleted twice.
    if (std::find(condemned_.begin(), condemned_.end(), window) == condemned_.end())
        condemned_.push_back(window);
}

void TApplication::Forget(TWindow* window)
{
    condemned_.erase(std::remove(condemned_.begin(), condemned_.end(), window), condemned_.end());
}

void TApplication::DeleteCondemned()
{
    while (!condemned_.empty()) {
        TWindow* window = condemned_.back();
        // Taken off the list before the delete, so a destructor that calls Condemn or Forget finds
        // the list consistent.
        condemned_.pop_back();
        delete window;
    }
}
