// The millisecond clock: the performance counter when it is usable, else the
// system tick count; and the delay timer built on it.
#pragma once

#include <cstdint>

// Non-zero when the performance counter may be used. The registry value
// "ToolHelpTimer" lands in its low 16 bits at start-up; every delay set-up
// replaces it with the answer of the counter-frequency query.
extern uint32_t gHighResolutionClock;

// The current time in milliseconds (wraps around after about 49 days).
uint32_t millisecondClock();

// A span of milliseconds and a deadline on the millisecond clock.
class DelayTimer {
public:
    // Prepares a span; without a performance counter the span is rounded to
    // the nearest multiple of the 55 ms tick.
    void set(int32_t milliseconds);
    // Starts the span now; returns the clock value used.
    uint32_t start();
    // True once the deadline has passed (signed difference, wrap-safe).
    bool expired() const;

    int32_t span() const { return span_; }

private:
    int32_t span_ = 0;
    int32_t deadline_ = 0;
};

// Waits the given milliseconds while polling the busy box; the poll's
// exception (xUserCancel when Cancel was pressed) ends the wait.
void delayWithMessages(int32_t milliseconds);

// Waits the given milliseconds while the busy box is polled and every
// message of the thread is dispatched (so that a link's reader, whose
// frames arrive as sent messages, keeps delivering); the poll's exception
// ends the wait.
void pauseWithMessages(int32_t milliseconds);
