// Test support: the main window inside its main frame.
#include "tests/gui/app/test_main_frame.h"

#include "gui/app/shell/language_library.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/vrxmainw.h"
#include "platform/owl/application.h"
#include "platform/owl/module.h"

// Builds a resource module, a main window and a frame around it in the caller's own pointers, and
// takes them down again. Each pointer is stored before the frame is created, so closing can follow
// a failed open. Waiting messages go through the application object when there is one, otherwise
// through a plain Win32 loop.
bool openMainFrame(const MainFrameParts& parts, int width, int height)
{
    parts.module = new TModule(gResourceModuleHandle);
    gResourceModule = parts.module;
    parts.window = new cMainWindow(gResourceModule);
    parts.frame = new cMainFrame("Vireon", *parts.window);
    parts.frame->Attr.X = 10;
    parts.frame->Attr.Y = 10;
    parts.frame->Attr.W = width;
    parts.frame->Attr.H = height;
    if (!parts.frame->Create())
        return false;
    parts.frame->Show(SW_SHOWNORMAL);
    pumpWaitingMessages();
    return true;
}

void closeMainFrame(const MainFrameParts& parts)
{
    // Creation may have failed, so Destroy runs only when there is a window.
    if (parts.frame && parts.frame->IsWindow())
        parts.frame->Destroy();
    delete parts.frame;
    parts.frame = nullptr;
    parts.window = nullptr;
    gResourceModule = nullptr;
    // The global is cleared first, so that it does not point at a deleted module.
    delete parts.module;
    parts.module = nullptr;
}

void pumpWaitingMessages()
{
    if (TApplication* application = GetApplicationObject()) {
        application->PumpWaitingMessages();
        return;
    }
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
