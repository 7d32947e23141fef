// A session ended from outside reaches the program in its event loop, not
// in the signal handler, and every signal that comes is acted on.
#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>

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
