// The millisecond clock and the delay timer.
#include "gui/services/millisecond_clock.h"

#include <windows.h>

#include <gtest/gtest.h>

// Holds the clock against Sleep and GetTickCount, and a delay timer against the span it was given.
TEST(MillisecondClock, AdvancesWithRealTime)
{
    uint32_t before = millisecondClock();
    Sleep(30);
    uint32_t elapsed = millisecondClock() - before;
    // Ten milliseconds less than the sleep, as Sleep and the clock need not tick together.
    EXPECT_GE(elapsed, 20u);
}

TEST(MillisecondClock, FallsBackToTheTickCountWhenTheCounterIsSwitchedOff)
{
    uint32_t saved = gHighResolutionClock;
    gHighResolutionClock = 0;
    uint32_t ticks = GetTickCount();
    uint32_t clock = millisecondClock();
    gHighResolutionClock = saved;
    // Unsigned subtraction: a clock behind ticks wraps to a huge difference and fails too.
    EXPECT_LE(clock - ticks, 50u);
}

TEST(DelayTimer, StartedTimerExpiresAfterItsSpan)
{
    DelayTimer timer;
    timer.set(20);
    EXPECT_EQ(timer.span(), 20);   // the performance counter is usable here
    timer.start();
    EXPECT_FALSE(timer.expired());
    Sleep(40);
    EXPECT_TRUE(timer.expired());
}
