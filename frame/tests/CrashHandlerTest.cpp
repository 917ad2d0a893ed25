#include "signon/CrashDumpRoutine.h"
#include "platform/testkit/TestSupport.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

// The probe is copied into a folder of its own, so that its report lands there.
TEST(CrashHandler, CrashingProgramLeavesItsReportNamedByTheTime)
{
    testkit::TempFolder folder;
    const QString probe = QDir(folder.path()).filePath("deskhost_crash_probe");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/deskhost_crash_probe", probe));
    const QDateTime installed = QDateTime::currentDateTime();
    QProcess process;
    process.start(probe, QStringList{"2100"});   // crashes two seconds after the install
    ASSERT_TRUE(process.waitForFinished(30000));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);

    const QStringList reports = QDir(folder.path()).entryList({"*.dmp"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    const QRegularExpressionMatch name =
        QRegularExpression("^deskhost_crash_probe(\\d{14})\\.dmp$").match(reports.first());
    ASSERT_TRUE(name.hasMatch()) << reports.first().toStdString();
    const QDateTime stamp = QDateTime::fromString(name.captured(1), "yyyyMMddhhmmss");
    // the time of the crash, not that of the install
    EXPECT_GE(stamp, installed.addMSecs(-installed.time().msec()).addSecs(2));
    EXPECT_LE(stamp, after);

    QFile report(QDir(folder.path()).filePath(reports.first()));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().contains("SIGABRT"));
}
