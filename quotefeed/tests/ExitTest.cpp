#include <gtest/gtest.h>

#include <QProcess>

// The terminal may leave without TZ_DCMarketStop: the unload ends the servers and the API
// while their callbacks are in flight, and the process ends cleanly instead of hanging.
TEST(LibraryExit, AnExitWithoutStopEndsCleanly)
{
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        QProcess probe;
        probe.start(QString::fromUtf8(EXIT_PROBE_PATH), QStringList());
        ASSERT_TRUE(probe.waitForStarted(10000));
        const bool finished = probe.waitForFinished(30000);
        if (!finished)
            probe.kill();
        ASSERT_TRUE(finished) << "the exit hung";
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    }
}
