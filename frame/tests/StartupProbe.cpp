// A frame program for the process tests: the real start-up sequence with the real mutex,
// updater, crash report, log, registry and restart, but without dialogs or outside libraries.
// Every step is appended to the file named by PROBE_LOG as "<pid> <step>".
#include "frame/status/LinkStateSource.h"
#include "frame/menu/MenuWindow.h"
#include "frame/startup/PlatformStartupServices.h"
#include "frame/startup/StartupSequence.h"
#include "frame/status/StatusBar.h"
#include "frame/status/TZ_QMarketData.h"
#include "frame/window/deskhost.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <cstdlib>

namespace {

// With PROBE_LOG unset the name is empty and can't be opened: logStep then writes nothing and
// earlierStarts gives 0.
QString logPath()
{
    return QString::fromLocal8Bit(qgetenv("PROBE_LOG"));
}

// The file is opened and closed for each step, so a line is written out before the next step
// begins. That keeps the order right when the updater or a restarted probe appends to the same
// file.
void logStep(const QString& step)
{
    QFile file(logPath());
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << QCoreApplication::applicationPid() << ' ' << step << '\n';
}

// Counts whole lines of the form "<pid> start"; the anchors and the case keep steps such as
// StartLog or StartSelf out.
int earlierStarts()
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    return QString::fromUtf8(file.readAll()).split('\n').filter(QRegExp("^\\d+ start$")).size();
}

// Reports no servers at all. The state calls leave their output untouched, so a caller has to go
// by the -1.
class NoLinks : public LinkStateSource
{
public:
    bool MarketServers(std::vector<LinkServerEntry>& servers) override { servers.clear(); return false; }
    int MarketServerState(int, int&) override { return -1; }
    void MarketLinkServer(int, QByteArray&, int&) override {}
    bool TradeServers(std::vector<LinkServerEntry>& servers) override { servers.clear(); return false; }
    int TradeServerState(int, int&) override { return -1; }
    void TradeLinkServer(int, QByteArray&, int&) override {}
};

// Logs each step and then mostly passes it on to the real service. Login, market data, trade,
// speed tests and message boxes are logged only. The line is usually written before the real call,
// so a step that hangs still shows as the last one.
class ProbeServices : public PlatformStartupServices
{
public:
    ProbeServices(int loginResult, bool restart) : m_loginResult(loginResult), m_restart(restart) {}

    void InstallTranslation(const QString& file) override
    {
        PlatformStartupServices::InstallTranslation(file);
        // Looks up a known Qt text after the file is installed: the log then shows the translated
        // word, or plain "Cancel" if the translation did not take effect.
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        logStep("InstallTranslation " + cancel);
    }
    bool CreateInstanceMutex(const QString& name) override
    {
        // Called before logging, unlike most steps, because the line carries its result.
        const bool free = PlatformStartupServices::CreateInstanceMutex(name);
        logStep(QString("CreateInstanceMutex ") + (free ? "free" : "taken"));
        return free;
    }
    void CloseInstanceMutex() override
    {
        logStep("CloseInstanceMutex");
        PlatformStartupServices::CloseInstanceMutex();
    }
    void ShowInformation(const QString& text) override { logStep("box " + text); }
    void RunUpdater(const QString& program) override
    {
        // The lines before and after the call enclose whatever the updater itself logs, which
        // shows that the start waits for its end.
        logStep("RunUpdater");
        PlatformStartupServices::RunUpdater(program);
        logStep("RunUpdater done");
    }
    void InstallCrashHandler() override
    {
        logStep("InstallCrashHandler");
        PlatformStartupServices::InstallCrashHandler();
    }
    void StartLog() override
    {
        logStep("StartLog");
        PlatformStartupServices::StartLog();
    }
    void StartNetEnvironment() override
    {
        logStep("StartNetEnvironment");
        PlatformStartupServices::StartNetEnvironment();
    }
    void StartRegistryLoad() override
    {
        logStep("StartRegistryLoad");
        PlatformStartupServices::StartRegistryLoad();
    }
    bool StartMarketData() override
    {
        logStep("StartMarketData");
        return true;
    }
    void StartTrade() override { logStep("StartTrade"); }
    void InitPortfolio() override
    {
        logStep("InitPortfolio");
        PlatformStartupServices::InitPortfolio();
    }
    void InitTradeSettings() override
    {
        logStep("InitTradeSettings");
        PlatformStartupServices::InitTradeSettings();
    }
    int RunLogin() override
    {
        logStep("RunLogin");
        // In the process tests 0 leads straight to the shutdown, while 1 goes on to the event
        // loop.
        return m_loginResult;
    }
    LinkStateSource& LinkStates() override { return m_links; }
    int RunEventLoop() override
    {
        // Taken before any event is handled, so it shows the frame as the start-up sequence left
        // it. Without a restart the loop is not run at all.
        logStep(FrameState());
        if (!m_restart)
            return 0;
        // A zero timer fires only once the loop below is running, so the restart message arrives
        // as it would in a live program.
        QTimer::singleShot(0, []() {
            PostMessage(win32::handleOf(deskhost::instance()), WM_FRAME_RESTART, 0, 0);
        });
        // Ends a loop that the restart message failed to end; the result 3 then appears in the log
        // instead of 0.
        QTimer::singleShot(20000, []() {
            logStep("loop timeout");
            QCoreApplication::exit(3);
        });
        const int result = PlatformStartupServices::RunEventLoop();
        logStep(QString("RunEventLoop ended %1").arg(result));
        return result;
    }
    void ExitRegistry() override
    {
        logStep("ExitRegistry");
        PlatformStartupServices::ExitRegistry();
    }
    void UninitPortfolio() override
    {
        logStep("UninitPortfolio");
        PlatformStartupServices::UninitPortfolio();
    }
    void EndTradeSpeedTests() override { logStep("EndTradeSpeedTests"); }
    void EndMarketSpeedTests() override { logStep("EndMarketSpeedTests"); }
    void StopTrade() override { logStep("StopTrade"); }
    void StopMarketData() override { logStep("StopMarketData"); }
    void StopNetEnvironment() override
    {
        logStep("StopNetEnvironment");
        PlatformStartupServices::StopNetEnvironment();
    }
    void StopLog() override
    {
        logStep("StopLog");
        PlatformStartupServices::StopLog();
    }
    void StartSelf() override
    {
        // Must come before the real call: the new process writes its own start line to the same
        // file, possibly at once.
        logStep("StartSelf");
        PlatformStartupServices::StartSelf();
    }

private:
    static QString FrameState()
    {
        deskhost* frame = deskhost::instance();
        MenuWindow* menu = MenuWindow::instance();
        if (!frame || !menu)
            return "frame missing";
        QStringList codes;
        // Each code is written with its market, for example 999999:1,399001:0.
        for (const TZ_QMarketData::IndexCode& code : frame->ticker()->indexCodes())
            codes << QString("%1:%2").arg(code.code).arg(code.market);
        return QString("frame shown=%1 menu shown=%2 version=%3 codes=%4")
            .arg(frame->isVisible())
            .arg(menu->isVisible())
            .arg(frame->frameStatusBar()->versionText())
            .arg(codes.join(","));
    }

    int m_loginResult;
    bool m_restart;
    // Handed out by reference in LinkStates, so it lives as long as the services do.
    NoLinks m_links;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // a restarted probe logs in no more, so that a restart happens exactly once
    const bool restarted = earlierStarts() > 0;
    logStep("start");
    // An unset or non-numeric PROBE_LOGIN counts as 0 too.
    const int login = restarted ? 0 : qEnvironmentVariableIntValue("PROBE_LOGIN");
    const bool restart = !restarted && qEnvironmentVariableIntValue("PROBE_RESTART") == 1;
    int result = 0;
    {
        // The inner scope destroys the services before the end line is written, so that line comes
        // after their clean-up.
        ProbeServices services(login, restart);
        result = StartupSequence(services).run();
    }
    logStep(QString("end %1").arg(result));
    // A result of -1 reaches the parent process as 255.
    return result;
}
