// Waiting for a condition while the thread's messages are dispatched.
#include "tests/support/message_pump.h"

bool pumpUntil(const std::function<bool()>& done, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= limitMs)
            return done();
        // Wakes for messages, and every few milliseconds for conditions that
        // come without one (a reader thread ending, a board's answer).
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return true;
}
