// Test support for the shell.
#include "tests/gui/app/shell_fixture.h"

#include "platform/owl/application.h"

// Handles all waiting messages, through the application object if there is one, otherwise with a
// plain loop until none remain.
void ShellTest::pump()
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
