// A session ended from outside reaches the program in its event loop, not
// in the signal handler, and every signal that comes is acted on.
#include "platform/StopSignals.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

int g_stops = 0;

bool SpinUntilStops(int count) {
    QElapsedTimer timer;
    timer.start();
    while (g_stops < count && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return g_stops == count;
}

} // namespace

TEST(StopSignals, TermAndIntReachTheEventLoop) {
    ASSERT_TRUE(stopsignals::Install([] { ++g_stops; }));
    EXPECT_FALSE(stopsignals::Install([] {})) << "one set of handlers a program";

    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(g_stops, 0) << "nothing runs inside the handler";
    EXPECT_TRUE(SpinUntilStops(1));
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(SpinUntilStops(2));
}

// Once the session ends, a wait on the clock gives up at once, and so does
// one that is already under way when the signal comes: nothing that waits
// for a tool holds the program's end up. A process of its own, since a stop
// stays for the rest of the process.
TEST(StopSignalsDeathTest, AStopCutsTheProgramsWaitsShort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!stopsignals::Install([] {}))
                std::_Exit(2);
            QElapsedTimer timer;
            timer.start();
            WaitMs(50);
            const bool waitedBefore = timer.elapsed() >= 50;
            // The signal comes from outside while the wait runs.
            std::thread outside([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ::kill(::getpid(), SIGTERM);
            });
            timer.restart();
            WaitMs(10000);
            const qint64 during = timer.elapsed();
            outside.join();
            timer.restart();
            WaitMs(10000);
            const qint64 after = timer.elapsed();
            std::_Exit(waitedBefore && during < 2000 && after < 100 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
