/*
 * Starts real child processes through win32::startProcess and checks waiting, exit codes,
 * inherited surroundings and cleanup. A start fills PROCESS_INFORMATION, a wait tells when the
 * child has ended, and from then on processExitCode gives its code; closeProcess releases both
 * handles. Where just the exit code matters, the tests use TestChild::run instead.
 */
#include "TestChild.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Process.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

void closeProcess(PROCESS_INFORMATION& info)
{
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
}

} // namespace

TEST(Processes, WaitEndsWithTheChildAndGivesItsExitCode)
{
    for (int expected : {0, 1, 7, 255}) {
        SCOPED_TRACE(expected);
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(win32::startProcess(TestChild::program(), {"exit", std::to_string(expected)}, info));
        EXPECT_NE(info.dwProcessId, 0u);
        EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
        int code = -1;
        EXPECT_TRUE(win32::processExitCode(info.hProcess, code));
        EXPECT_EQ(code, expected);
        // The thread handle stands for the same ended process.
        EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
        closeProcess(info);
    }
}

TEST(Processes, TimedWaitOnARunningChildTimesOut)
{
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(win32::startProcess(TestChild::program(), {"sleep", "20000"}, info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), WAIT_TIMEOUT);
    int code = -1;
    // A running child has no exit code yet, so the call fails rather than giving a number that
    // could be taken for one.
    EXPECT_FALSE(win32::processExitCode(info.hProcess, code));
    ::kill(static_cast<pid_t>(info.dwProcessId), SIGKILL);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(win32::processExitCode(info.hProcess, code));
    // A child ended by a signal reports 128 plus the signal number, so SIGKILL, which is 9, gives
    // 137.
    EXPECT_EQ(code, 128 + SIGKILL);
    closeProcess(info);
}

TEST(Processes, MissingOrNotExecutableProgramDoesNotStart)
{
    testkit::TempFolder folder;
    // This file exists but gets no execute permission, so its start fails for another reason than
    // that of the missing Update.exe.
    const std::string plain = folder.file("plain.txt").toStdString();
    QFile file(QString::fromStdString(plain));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();

    PROCESS_INFORMATION info{};
    EXPECT_FALSE(win32::startProcess(folder.file("Update.exe").toStdString(), {}, info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(info.hProcess, nullptr);
    EXPECT_FALSE(win32::startProcess(plain, {}, info));
    EXPECT_EQ(info.hProcess, nullptr);
}

TEST(Processes, ChildRunsInTheCallersFolderWithTheCallersEnvironment)
{
    testkit::TempFolder folder;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    qputenv("WIN32_TEST_VALUE", "现货行情");
    // The child resolves the relative name where.txt itself, so the file turns up in the temporary
    // folder only if the child took over the current folder.
    const int code = TestChild::run({"where", "where.txt"});
    qunsetenv("WIN32_TEST_VALUE");
    QDir::setCurrent(saved);
    EXPECT_EQ(code, 0);

    QFile file(folder.file("where.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(QString::fromUtf8(lines[0])).canonicalPath(), QDir(folder.path()).canonicalPath());
    EXPECT_EQ(lines[1], QByteArray("现货行情"));
}

TEST(Processes, ChildInheritsNoDescriptorsBeyondTheStandardOnes)
{
    testkit::TempFolder folder;
    // Opened without O_CLOEXEC, so a plain fork and exec would pass it on; the child must still
    // find it closed.
    const int inheritable = ::open(folder.file("open.txt").toLocal8Bit().constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(inheritable, 3);
    EXPECT_EQ(TestChild::run({"fd-open", std::to_string(inheritable)}), 0);
    EXPECT_EQ(TestChild::run({"fd-open", "2"}), 1);   // the check itself works
    ::close(inheritable);
}

// Windows lets a process run on when its handles close; here it must also leave no zombie.
TEST(Processes, ClosingTheHandlesLeavesTheChildRunningAndReapsIt)
{
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(win32::startProcess(TestChild::program(), {"sleep", "300"}, info));
    const pid_t pid = static_cast<pid_t>(info.dwProcessId);
    closeProcess(info);
    // Signal 0 sends nothing and just tests that the process exists. A zombie still passes that
    // test, so ESRCH below comes only after the child has been reaped.
    EXPECT_EQ(::kill(pid, 0), 0);
    EXPECT_TRUE(testkit::processEventsUntil([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; },
                                            std::chrono::milliseconds(10000)));
}
