// The millisecond clock over QueryPerformanceCounter / GetTickCount.
#include "platform/services/millisecond_clock.h"

#include "platform/services/busy_lines.h"

#include <windows.h>

#include <cmath>

// Reads milliseconds from the performance counter, or from the system tick count when that fails,
// and builds waits on the result. A timer needs set before start: set fixes the span and also
// refreshes the clock source, which all timers share. The two wait functions loop until the timer
// expires and poll the busy box on each pass; only pauseWithMessages also dispatches the thread's
// messages.
uint32_t gHighResolutionClock = 1;

namespace {

// The counter frequency, read once and again by every delay set-up.
int64_t gCounterFrequency = [] {
    LARGE_INTEGER frequency;
    return QueryPerformanceFrequency(&frequency) ? frequency.QuadPart : 0;
}();

} // namespace

uint32_t millisecondClock()
{
    uint32_t ticks = GetTickCount();
    LARGE_INTEGER counter;
    if (gHighResolutionClock != 0 && gCounterFrequency > 0 && QueryPerformanceCounter(&counter)) {
        long double ms = static_cast<long double>(counter.QuadPart) /
                         static_cast<long double>(gCounterFrequency) * 1000.0L;
        // Going through 64 bits keeps the low 32 bits, so the value wraps: 4294967301 ms gives 5.
        return static_cast<uint32_t>(static_cast<uint64_t>(std::llround(ms)));
    }
    return ticks;
}

void DelayTimer::set(int32_t milliseconds)
{
    LARGE_INTEGER frequency;
    gHighResolutionClock = QueryPerformanceFrequency(&frequency) ? 1 : 0;
    if (gHighResolutionClock)
        gCounterFrequency = frequency.QuadPart;
    // Adding 27 before the integer division rounds to the nearest tick: 82 gives 109 / 55 = 1 and
    // so 55, while 83 gives 110 / 55 = 2 and so 110.
    span_ = gHighResolutionClock ? milliseconds : ((milliseconds + 27) / 55) * 55;
    deadline_ = 0;
}

uint32_t DelayTimer::start()
{
    uint32_t now = millisecondClock();
    deadline_ = static_cast<int32_t>(now + static_cast<uint32_t>(span_));
    // Zero is what set leaves in a timer not yet started, so a sum that wraps to exactly 0 moves
    // one millisecond later.
    if (deadline_ == 0)
        deadline_ = 1;
    return now;
}

bool DelayTimer::expired() const
{
    // The unsigned subtraction survives a wrap: deadline 5 at clock 4294967291 leaves 10 ms.
    int32_t remaining = static_cast<int32_t>(static_cast<uint32_t>(deadline_) - millisecondClock());
    return remaining <= 0;
}

void delayWithMessages(int32_t milliseconds)
{
    DelayTimer timer;
    timer.set(milliseconds);
    timer.start();
    while (!timer.expired()) {
        pollBusyBox();
        Sleep(1);
    }
}

void pauseWithMessages(int32_t milliseconds)
{
    DelayTimer timer;
    timer.set(milliseconds);
    timer.start();
    while (!timer.expired()) {
        pollBusyBox();
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // PM_REMOVE has already taken the quit message off the queue, so it is posted again
            // and the wait ends before its deadline.
            if (message.message == WM_QUIT) {
                // The program's own loop ends on it, not this wait.
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}
