#include "shell/stop_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace kt {
namespace {

// A session's or a terminal's request to stop arrives as a Qt signal on the event loop, where
// the configurator closes its main window; afterwards the signals have their usual action again.
TEST(StopSignals, EachStopSignalArrivesOnTheEventLoop) {
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        StopSignals stop;
        int requested = 0;
        QObject::connect(&stop, &StopSignals::stopRequested, [&requested] { ++requested; });
        ASSERT_EQ(std::raise(s), 0);
        ASSERT_EQ(std::raise(s), 0);
        QElapsedTimer waited;
        waited.start();
        while (requested == 0 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
        EXPECT_EQ(requested, 1) << "signal " << s << ": one request for both";
    }
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

} // namespace
} // namespace kt
