#include "platform/TimerSchedule.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Due = std::pair<int, int64_t>;

TEST(TimerSchedule, ArmDisarmAndRearm) {
    TimerSchedule t;
    EXPECT_FALSE(t.Next().has_value());
    EXPECT_FALSE(t.Fire(7, 0));

    t.Arm(7, 500, 1000);
    EXPECT_TRUE(t.Armed(7));
    EXPECT_EQ(t.Next(), Due(7, 1500));

    // Re-arming starts the period again from now, with the new period.
    t.Arm(7, 200, 1400);
    EXPECT_EQ(t.Next(), Due(7, 1600));

    t.Disarm(7);
    EXPECT_FALSE(t.Armed(7));
    EXPECT_FALSE(t.Next().has_value());
    EXPECT_FALSE(t.Fire(7, 1600));
    // Disarming what is not armed is harmless.
    t.Disarm(7);

    t.Arm(1, 10, 0);
    t.Arm(2, 10, 0);
    t.Clear();
    EXPECT_FALSE(t.Next().has_value());
}

TEST(TimerSchedule, DueTimersComeInOrderAndStayPeriodic) {
    TimerSchedule t;
    t.Arm(30, 1000, 0);
    t.Arm(20, 300, 0);
    t.Arm(10, 1000, 0);
    EXPECT_EQ(t.Next(), Due(20, 300));

    ASSERT_TRUE(t.Fire(20, 300));
    EXPECT_EQ(t.Next(), Due(20, 600));
    ASSERT_TRUE(t.Fire(20, 600));
    ASSERT_TRUE(t.Fire(20, 900));
    // Two due at the same time: the lower id first.
    EXPECT_EQ(t.Next(), Due(10, 1000));
    ASSERT_TRUE(t.Fire(10, 1000));
    EXPECT_EQ(t.Next(), Due(30, 1000));

    // A tick that ran long: the next one is due at once, not in a burst of
    // missed periods.
    ASSERT_TRUE(t.Fire(30, 3500));
    EXPECT_EQ(t.Next(), Due(20, 1200));
    t.Disarm(20);
    t.Disarm(10);
    EXPECT_EQ(t.Next(), Due(30, 3500));
}

TEST(TimerSchedule, RunDueStepsVirtualTime) {
    VirtualClock clock(0);
    TimerSchedule t;
    t.Arm(1, 400, clock.NowMs());
    std::vector<Due> fired;
    auto fire = [&](int id) {
        fired.emplace_back(id, clock.NowMs());
        t.Fire(id, clock.NowMs());
        // The first tick arms a one-shot, which falls due within the span.
        if (fired.size() == 1)
            t.Arm(2, 100, clock.NowMs());
        if (id == 2)
            t.Disarm(2);
        return false;
    };
    auto next = [&] { return t.Next(); };
    TimerSchedule::RunDue(next, clock, 1000, fire);
    EXPECT_EQ(fired, (std::vector<Due>{{1, 400}, {2, 500}, {1, 800}}));
    // The clock rests at the end of the span, the next tick still ahead.
    EXPECT_EQ(clock.NowMs(), 1000);
    EXPECT_EQ(t.Next(), Due(1, 1200));

    // Asked to stop, the run leaves the clock at the tick that stopped it.
    fired.clear();
    TimerSchedule::RunDue(next, clock, 5000, [&](int id) {
        fired.emplace_back(id, clock.NowMs());
        t.Fire(id, clock.NowMs());
        return fired.size() == 2;
    });
    EXPECT_EQ(fired, (std::vector<Due>{{1, 1200}, {1, 1600}}));
    EXPECT_EQ(clock.NowMs(), 1600);

    // Nothing armed: only the clock moves.
    t.Clear();
    TimerSchedule::RunDue(next, clock, 2000, fire);
    EXPECT_EQ(clock.NowMs(), 2000);
}

} // namespace
