// The millisecond clock and the delay timer.
#include "platform/services/millisecond_clock.h"

#include "platform/services/busy_lines.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(MillisecondClock, AdvancesWithRealTime)
{
    uint32_t before = millisecondClock();
    Sleep(30);
    uint32_t elapsed = millisecondClock() - before;
    EXPECT_GE(elapsed, 20u);
}

TEST(MillisecondClock, FallsBackToTheTickCountWhenTheCounterIsSwitchedOff)
{
    uint32_t saved = gHighResolutionClock;
    gHighResolutionClock = 0;
    uint32_t before = GetTickCount();
    uint32_t clock = millisecondClock();
    uint32_t after = GetTickCount();
    gHighResolutionClock = saved;
    // Read between two tick counts: no pause of the machine can move it out.
    EXPECT_LE(clock - before, after - before);
}

TEST(DelayTimer, StartedTimerExpiresAfterItsSpan)
{
    DelayTimer timer;
    timer.set(20);
    EXPECT_EQ(timer.span(), 20);   // the performance counter is usable here
    timer.start();
    Sleep(40);
    EXPECT_TRUE(timer.expired());
    // Not before its span: one so long that no pause of the machine between
    // the start and the check can use it up.
    DelayTimer longTimer;
    longTimer.set(600000);
    longTimer.start();
    EXPECT_FALSE(longTimer.expired());
}

// What the busy box's poll throws when Cancel was pressed.
struct CancelPressed {};

TEST(DelayWithMessages, PollsTheBusyBoxUntilItsExceptionEndsTheWait)
{
    static int polls = 0;
    polls = 0;
    BusyPollFunction previous = setBusyPollFunction([] {
        if (++polls == 3)
            throw CancelPressed();
    });
    uint32_t started = millisecondClock();
    EXPECT_THROW(delayWithMessages(10000), CancelPressed);
    EXPECT_EQ(polls, 3);
    EXPECT_LT(millisecondClock() - started, 5000u);
    setBusyPollFunction(previous);
}

TEST(DelayWithMessages, EndsWhenTheSpanHasPassed)
{
    static int polls = 0;
    polls = 0;
    BusyPollFunction previous = setBusyPollFunction([] { ++polls; });
    uint32_t started = millisecondClock();
    delayWithMessages(50);
    EXPECT_GE(millisecondClock() - started, 45u);
    EXPECT_GT(polls, 0);
    setBusyPollFunction(previous);
}
