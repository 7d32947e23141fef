/*
 * Checks both clocks behind the Clock interface: the virtual one only counts, while the system one
 * must really wait.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, VirtualClockMovesOnlyWhenTold) {
    VirtualClock clock(1000);
    Clock& asClock = clock;
    EXPECT_EQ(asClock.NowMs(), 1000);
    asClock.WaitMs(2500);
    EXPECT_EQ(asClock.NowMs(), 3500);
    // A negative wait leaves the count at 3500 instead of turning time back.
    asClock.WaitMs(-10);
    EXPECT_EQ(asClock.NowMs(), 3500);
    clock.Advance(5);
    EXPECT_EQ(asClock.NowMs(), 3505);
}

TEST(Clock, SteadyWaitsLastAtLeastTheirTime) {
    Clock& clock = Clock::System();
    const int64_t start = clock.NowMs();
    clock.WaitMs(15);
    const int64_t afterClockWait = clock.NowMs();
    // Only a lower bound is checked, because a busy machine may sleep longer.
    EXPECT_GE(afterClockWait - start, 15);
    WaitMs(15);
    EXPECT_GE(clock.NowMs() - afterClockWait, 15);
    // Nothing to wait for returns at once rather than sleeping or hanging.
    WaitMs(0);
    WaitMs(-5);
}

} // namespace
