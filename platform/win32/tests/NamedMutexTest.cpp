/*
 * Checks that a mutex name stays taken as long as some handle on it is open, within one process
 * and across processes. Creating the mutex gives a handle even when the name is taken, so the
 * tests read GetLastError to tell a fresh name from one in use. Other processes are played by
 * TestChild, which reports what it found through its exit code.
 */
#include "TestChild.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/MutexNameTable.h"
#include "platform/win32/NamedMutex.h"
#include "platform/win32/Process.h"
#include <gtest/gtest.h>
#include <QFile>
#include <csignal>
#include <unistd.h>

namespace {

// The terminal names its mutex by the program path; every test takes paths of its own so
// that runs side by side do not meet.
std::string programPath(const char* folder)
{
    // The process id separates runs side by side, the test name separates tests in one run, and
    // the folder gives one test two distinct installations.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return "/opt/" + std::to_string(::getpid()) + "/" + test->name() + "/" + folder + "/deskhost";
}

enum ChildOutcome { GotTheName = 0, FoundItTaken = 1 };

} // namespace

TEST(NamedMutex, SecondHandleOfTheSameProcessFindsItTaken)
{
    const std::string name = programPath("bin");
    HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // The name is held until the last handle closes.
    EXPECT_TRUE(CloseHandle(first));
    // The second handle alone keeps the name alive here; closing it before the third is opened
    // would free the name.
    HANDLE third = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(second);
    CloseHandle(third);
    HANDLE fresh = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(fresh);
}

TEST(NamedMutex, AnotherProcessFindsTheNameTakenButNotAnotherInstallation)
{
    const std::string name = programPath("bin");
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(TestChild::run({"mutex", name}), FoundItTaken);
    EXPECT_EQ(TestChild::run({"mutex", programPath("copy")}), GotTheName);

    // A restart closes the mutex and starts the new instance right away.
    ASSERT_TRUE(CloseHandle(mutex));
    EXPECT_EQ(TestChild::run({"mutex", name}), GotTheName);
}

TEST(NamedMutex, NameHeldByAnotherProcessIsReportedAndFreedWhenItEnds)
{
    testkit::TempFolder folder;
    const std::string name = programPath("bin");
    const std::string ready = folder.file("ready").toStdString();
    const std::string release = folder.file("release").toStdString();
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(win32::startProcess(TestChild::program(), {"hold-mutex", name, ready, release}, child));
    // The child creates this file once it holds the name; trying earlier could let this process
    // win it.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return QFile::exists(QString::fromStdString(ready)); }));

    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Left open, this handle would itself keep the name taken and the last check below would fail.
    CloseHandle(mutex);

    // Creating the empty file is the signal for the child to end, so it has to come before the
    // endless wait.
    QFile(QString::fromStdString(release)).open(QIODevice::WriteOnly);
    EXPECT_EQ(WaitForSingleObject(child.hProcess, INFINITE), WAIT_OBJECT_0);
    int code = -1;
    EXPECT_TRUE(win32::processExitCode(child.hProcess, code));
    EXPECT_EQ(code, 0);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);

    mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(mutex);
}

// A program started while the mutex was held (the updater, a restart) must not keep the
// name once this process lets it go.
TEST(NamedMutex, ChildrenStartedMeanwhileDoNotKeepTheName)
{
    const std::string name = programPath("bin");
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    PROCESS_INFORMATION sleeper{};
    ASSERT_TRUE(win32::startProcess(TestChild::program(), {"sleep", "20000"}, sleeper));
    // The sleeper still runs at this point, so a hold on the name passed on to it would show in
    // the next check as FoundItTaken.
    CloseHandle(mutex);
    EXPECT_EQ(TestChild::run({"mutex", name}), GotTheName);
    ::kill(static_cast<pid_t>(sleeper.dwProcessId), SIGKILL);
    WaitForSingleObject(sleeper.hProcess, INFINITE);
    CloseHandle(sleeper.hThread);
    CloseHandle(sleeper.hProcess);
}

TEST(NamedMutex, WideAndNarrowNamesAreTheSameName)
{
    // With Chinese characters in the folder the two forms differ in more than character width:
    // UTF-8 bytes and wide characters must still lead to one name.
    const std::string folder = programPath("交易终端");
    const std::wstring wide = QString::fromStdString(folder).toStdWString();
    HANDLE narrow = CreateMutexA(nullptr, TRUE, folder.c_str());
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE other = CreateMutexW(nullptr, TRUE, wide.c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(narrow);
    CloseHandle(other);
}

TEST(NamedMutex, LockFileLivesInTheRuntimeFolder)
{
    testkit::TempFolder runtime;
    // A null array means the variable was unset, so it is removed again rather than set to empty.
    // That happens before the first assertion that could leave the test early.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const std::string name = programPath("bin");
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    const std::string path = win32::MutexNameTable::lockFilePath(name);
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    const QString file = QString::fromStdString(path);
    EXPECT_TRUE(file.startsWith(runtime.path() + "/terminal-mutex-")) << path;
    EXPECT_TRUE(file.endsWith(".lock"));
    // The prefix is 16 characters once the literal's NUL is taken off and ".lock" is 5, which
    // leaves exactly 40 between them.
    EXPECT_EQ(file.size(), runtime.path().size() + int(sizeof("/terminal-mutex-") - 1) + 40 + 5);
    EXPECT_TRUE(QFile::exists(file));
    CloseHandle(mutex);
}
