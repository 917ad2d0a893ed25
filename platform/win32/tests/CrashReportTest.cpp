/*
 * Crashes a child process in several ways and reads the report it leaves behind, since a crash in
 * the test process itself would end the run. Each test hands the child a report path inside a
 * temporary folder, waits for its exit status and then looks for fixed phrases in the file.
 * Together they cover the signal and its code, the fault address, the backtrace and module list,
 * which path wins after a second install, and the time in the report's name.
 */
#include "TestChild.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CrashReport.h"
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <csignal>
#include <sys/wait.h>

namespace {

// A missing report reads as empty, so the searches for its text fail instead of the helper.
QByteArray readReport(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct CrashCase
{
    const char* kind;
    int signal;
    const char* line;
    const char* code;   // nullptr: whichever the kernel gives
};

const CrashCase crashCases[] = {
    {"segv", SIGSEGV, "signal 11 (SIGSEGV)", "\ncode 1 (SEGV_MAPERR)\n"},
    {"abort", SIGABRT, "signal 6 (SIGABRT)", "\ncode -6 (SI_TKILL)\n"},   // abort() raises by tgkill
    {"stack", SIGSEGV, "signal 11 (SIGSEGV)", nullptr},   // a stack overflow reports from the spare stack
};

} // namespace

TEST(CrashReport, CrashingProcessLeavesItsReportAndDiesByTheSignal)
{
    for (const CrashCase& c : crashCases) {
        SCOPED_TRACE(c.kind);
        testkit::TempFolder folder;
        const QString report = folder.file("deskhost20200301090507.dmp");
        const int status = TestChild::runForStatus({"crash", c.kind, report.toStdString()});
        // WTERMSIG means something only for a process ended by a signal. A child that wrote its
        // report and then exited normally fails here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const QByteArray text = readReport(report);
        EXPECT_TRUE(text.contains(c.line)) << text.left(300).toStdString();
        if (c.code) {
            EXPECT_TRUE(text.contains(c.code)) << text.left(300).toStdString();
        }
        EXPECT_TRUE(text.contains("fault address 0x"));
        // The backtrace has to come before the module list, because the text between the two
        // headings is taken as the frames.
        const int backtrace = text.indexOf("backtrace:\n");
        const int modules = text.indexOf("loaded modules:\n");
        ASSERT_GE(backtrace, 0);
        ASSERT_GT(modules, backtrace);
        const QByteArray frames = text.mid(backtrace, modules - backtrace);
        // The heading's own line end is counted too, so 4 means at least three lines below it.
        EXPECT_GE(frames.count('\n'), 4) << frames.toStdString();
        EXPECT_TRUE(frames.contains("win32_test_child")) << frames.toStdString();
        EXPECT_TRUE(text.mid(modules).contains("libwin32.so"));
    }
}

TEST(CrashReport, FaultAddressIsReported)
{
    testkit::TempFolder folder;
    const QString report = folder.file("crash.dmp");
    TestChild::runForStatus({"crash", "segv", report.toStdString()});
    // The line end in the search makes the match exact: 0x100 would not pass for 0x10.
    EXPECT_TRUE(readReport(report).contains("fault address 0x10\n"));
}

TEST(CrashReport, LaterInstallReplacesThePath)
{
    testkit::TempFolder folder;
    const QString first = folder.file("first.dmp");
    const QString second = folder.file("second.dmp");
    const int status = TestChild::runForStatus({"crash", "segv", first.toStdString(), second.toStdString()});
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(readReport(second).contains("signal 11 (SIGSEGV)"));
}

// The name carries the time of the crash, formed in the handler, not that of the install.
TEST(CrashReport, ReportNameCarriesTheTimeOfTheCrash)
{
    testkit::TempFolder folder;
    const std::string pattern = folder.file("deskhost").toStdString() + win32::crashTimeMark + ".dmp";
    // The times taken before and after the child's run bracket the stamp that its report may
    // carry.
    const QDateTime installed = QDateTime::currentDateTime();
    const int status = TestChild::runForStatus({"crash-after", "2100", "abort", pattern});
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(WIFSIGNALED(status));
    // The final name is not known beforehand, so the folder is listed; exactly one report may be
    // there.
    const QStringList reports = QDir(folder.path()).entryList({"*.dmp"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    const QRegularExpressionMatch name = QRegularExpression("^deskhost(\\d{14})\\.dmp$").match(reports.first());
    ASSERT_TRUE(name.hasMatch()) << reports.first().toStdString();
    const QDateTime stamp = QDateTime::fromString(name.captured(1), "yyyyMMddhhmmss");
    ASSERT_TRUE(stamp.isValid());
    // whole seconds: at least two after the second of the install
    EXPECT_GE(stamp, installed.addMSecs(-installed.time().msec()).addSecs(2));
    // The stamp has lost its milliseconds, which can only make it earlier, so this bound needs no
    // allowance.
    EXPECT_LE(stamp, after);
    EXPECT_TRUE(readReport(folder.file(reports.first())).contains("signal 6 (SIGABRT)"));
}
