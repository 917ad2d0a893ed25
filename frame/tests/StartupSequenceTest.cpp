/*
 * Runs StartupSequence over recording services and compares the exact list of calls it makes, so a
 * missing, extra or reordered step fails a test. startUpTo supplies the common opening of that
 * list, a test adds what its own path does, and shutdownCalls is the tail of the paths that get as
 * far as the login. Scripted answers such as loginResult must be set before run(), which uses
 * them. The global restartRequested and the debug line list outlive a single run, so they are
 * cleared or checked explicitly.
 */
#include "frame/startup/StartupSequence.h"

#include "frame/menu/MenuWindow.h"
#include "frame/window/deskhost.h"
#include "frame/tests/RecordingServices.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Lives at namespace level because a Qt message handler is a plain function and cannot carry an
// object.
QStringList debugLines;

void collectDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Other message levels are dropped while the capture lasts; nothing is passed on to the
    // previous handler.
    if (type == QtDebugMsg)
        debugLines << text;
}

// Collects the debug output of one run.
class DebugCapture
{
public:
    DebugCapture()
    {
        // The list survives the previous capture, so without this the counts would add up from
        // case to case. For the same reason two captures must not overlap.
        debugLines.clear();
        m_previous = qInstallMessageHandler(collectDebug);
    }
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    int count(const QString& line) const { return debugLines.count(line); }

private:
    QtMessageHandler m_previous;
};

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// Gives the startup calls from the first one up to and including last.
QStringList startUpTo(const QString& last)
{
    const QStringList all = {
        "InstallTranslation " + programFolder() + "/config/qt_zh_CN.qm",
        "CreateInstanceMutex " + QCoreApplication::applicationFilePath(),
        "RunUpdater " + programFolder() + "/Update.exe",
        "InstallCrashHandler",
        "StartLog",
        "StartNetEnvironment",
        "StartRegistryLoad",
        "StartMarketData",
        "StartTrade",
        "InitPortfolio",
        "InitTradeSettings",
        "RunLogin",
    };
    // "RunLogin" has index 11 and yields 12 entries. A text that is not in the list gives index -1
    // and so an empty list.
    return all.mid(0, all.indexOf(last) + 1);
}

const QStringList shutdownCalls = {
    "UninitPortfolio", "EndTradeSpeedTests", "EndMarketSpeedTests", "StopTrade",
    "StopMarketData",  "StopNetEnvironment", "StopLog",
};

} // namespace

TEST(StartupSequence, LoginAcceptedRunsTheWindowsAndShutsDownInOrder)
{
    RecordingServices services;
    services.loginResult = 1;
    EXPECT_EQ(StartupSequence(services).run(), 0);

    // Comparing the whole list also proves that an accepted login makes no CloseInstanceMutex or
    // ExitRegistry call.
    const QStringList expected = startUpTo("RunLogin") + QStringList{"RunEventLoop"} + shutdownCalls;
    EXPECT_EQ(services.calls, expected);
    // the frame stays hidden, the menu window shows; both are gone before the shutdown
    EXPECT_TRUE(services.windowsAtEventLoop);
    EXPECT_TRUE(services.windowsGoneAtShutdown);
    EXPECT_EQ(deskhost::instance(), nullptr);
    EXPECT_EQ(MenuWindow::instance(), nullptr);
}

TEST(StartupSequence, LoginNotAcceptedExitsWithoutWindows)
{
    struct LoginCase { int result; const char* what; };
    const LoginCase cases[] = {{0, "cancelled"}, {-2, "refused"}, {-1, "failed"}};
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingServices services;
        services.loginResult = c.result;
        EXPECT_EQ(StartupSequence(services).run(), 0);
        // Here the mutex and the registry are let go before the common shutdown begins.
        const QStringList expected =
            startUpTo("RunLogin") + QStringList{"CloseInstanceMutex", "ExitRegistry"} + shutdownCalls;
        EXPECT_EQ(services.calls, expected);
        EXPECT_FALSE(services.anyFrameSeen);
    }
}

TEST(StartupSequence, SecondInstanceEndsBeforeAnythingStarts)
{
    // the test folder holds no OEMSET.ini, so the built-in text is shown
    RecordingServices services;
    services.mutexFree = false;
    EXPECT_EQ(StartupSequence(services).run(), -1);
    // The list ends early: neither the updater nor the shutdown calls may appear.
    const QStringList expected = startUpTo("CreateInstanceMutex " + QCoreApplication::applicationFilePath())
        + QStringList{QStringLiteral("ShowInformation 客户端已经在运行！"), "CloseInstanceMutex"};
    EXPECT_EQ(services.calls, expected);
}

TEST(StartupSequence, MarketDataGetsFiveAttempts)
{
    struct AttemptCase { std::deque<bool> results; int exitCode; int attempts; };
    const AttemptCase cases[] = {
        {{true}, 0, 1},
        {{false, true}, 0, 2},
        {{false, false, false, false, true}, 0, 5},
        {{false, false, false, false, false}, -1, 5},
    };
    for (const AttemptCase& c : cases) {
        SCOPED_TRACE(c.attempts);
        DebugCapture debug;
        RecordingServices services;
        services.marketResults = c.results;
        // A login that is not accepted ends the successful cases without opening windows.
        services.loginResult = 0;
        EXPECT_EQ(StartupSequence(services).run(), c.exitCode);
        EXPECT_EQ(debug.count(QStringLiteral("尝试初始化行情")), c.attempts);
        EXPECT_EQ(services.calls.count("StartMarketData"), c.attempts);
        // A pause follows each failed attempt, the last one included: success at the fifth attempt
        // gives 4 pauses, five failures give 5.
        EXPECT_EQ(services.calls.count("PauseAfterFailedStart"), c.exitCode == 0 ? c.attempts - 1 : 5);
        if (c.exitCode == 0) {
            EXPECT_TRUE(services.calls.contains("StartTrade"));
            continue;
        }
        // nothing that started before is stopped on this path
        QStringList expected = startUpTo("StartRegistryLoad");
        for (int i = 0; i < 5; ++i)
            expected << "StartMarketData" << "PauseAfterFailedStart";
        expected << QStringLiteral("ShowInformation 行情服务未能成功启动，请检查网络连接！") << "CloseInstanceMutex";
        EXPECT_EQ(services.calls, expected);
    }
}

TEST(StartupSequence, RestartStartsTheProgramAfterTheWholeShutdown)
{
    RecordingServices services;
    // Called from inside run(), when the frame exists. SendMessage returns after the handling, so
    // the flag can be checked at once.
    services.duringEventLoop = []() {
        // the frame receives the restart request while the loop runs
        SendMessage(win32::handleOf(deskhost::instance()), WM_FRAME_RESTART, 0, 0);
        EXPECT_TRUE(restartRequested);
    };
    EXPECT_EQ(StartupSequence(services).run(), 0);
    // The mutex must be released before StartSelf, or the new process could take itself for a
    // second instance and exit.
    const QStringList expected = startUpTo("RunLogin") + QStringList{"RunEventLoop"} + shutdownCalls
        + QStringList{"CloseInstanceMutex", "StartSelf"};
    EXPECT_EQ(services.calls, expected);
    EXPECT_EQ(services.calls.count("StartSelf"), 1);
    EXPECT_FALSE(restartRequested);
}

TEST(StartupSequence, RunClearsAStaleRestartFlag)
{
    // The login is not accepted below, so no event loop could set the flag again; a StartSelf call
    // could come only from this old value.
    restartRequested = true;
    RecordingServices services;
    services.loginResult = 0;
    StartupSequence(services).run();
    EXPECT_FALSE(services.calls.contains("StartSelf"));
    EXPECT_FALSE(restartRequested);
}
