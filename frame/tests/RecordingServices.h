/*
 * Replaces the start-up services with a recorder, so the whole start and shutdown sequence can run
 * without network, login or a real event loop. Each step appends its name and arguments to one
 * list, and results come from fields the test fills in before the run. At chosen steps it also
 * looks at the global frame and menu window, to show when they exist and are visible.
 */
#pragma once

#include "frame/menu/MenuWindow.h"
#include "frame/startup/StartupServices.h"
#include "frame/window/deskhost.h"
#include "frame/tests/FakeLinkStateSource.h"
#include <QStringList>
#include <deque>
#include <functional>

// Records every call of the start-up sequence in order, with the few arguments that matter,
// and answers with what the test set up.
class RecordingServices : public StartupServices
{
public:
    QStringList calls;
    // False plays the case of a program instance that is already running.
    bool mutexFree = true;
    int loginResult = 1;
    // Used from the front: {false, true} makes the first start fail and the second succeed, and
    // later attempts succeed because the queue is empty.
    std::deque<bool> marketResults;          // one per attempt; empty means success
    std::function<void()> duringEventLoop;   // runs where the event loop would run
    // Handed out by reference from LinkStates(), so this object must outlive the windows that use
    // it.
    FakeLinkStateSource links;

    bool windowsAtEventLoop = false;         // frame hidden and menu window shown then
    // Taken during UninitPortfolio: true if both windows have been destroyed by then.
    bool windowsGoneAtShutdown = false;
    // Set when a frame exists during a recorded step other than the event loop; a start that is
    // broken off early should leave it false.
    bool anyFrameSeen = false;

    void InstallTranslation(const QString& file) override { note("InstallTranslation " + file); }
    bool CreateInstanceMutex(const QString& name) override
    {
        note("CreateInstanceMutex " + name);
        return mutexFree;
    }
    void CloseInstanceMutex() override { note("CloseInstanceMutex"); }
    void ShowInformation(const QString& text) override { note("ShowInformation " + text); }
    void RunUpdater(const QString& program) override { note("RunUpdater " + program); }
    void InstallCrashHandler() override { note("InstallCrashHandler"); }
    void StartLog() override { note("StartLog"); }
    void StartNetEnvironment() override { note("StartNetEnvironment"); }
    void StartRegistryLoad() override { note("StartRegistryLoad"); }
    bool StartMarketData() override
    {
        // Noted before the result is chosen, so failed attempts appear in the list too.
        note("StartMarketData");
        if (marketResults.empty())
            return true;
        const bool result = marketResults.front();
        marketResults.pop_front();
        return result;
    }
    void PauseAfterFailedStart() override { note("PauseAfterFailedStart"); }
    void StartTrade() override { note("StartTrade"); }
    void InitPortfolio() override { note("InitPortfolio"); }
    void InitTradeSettings() override { note("InitTradeSettings"); }
    int RunLogin() override
    {
        note("RunLogin");
        return loginResult;
    }
    LinkStateSource& LinkStates() override { return links; }
    int RunEventLoop() override
    {
        note("RunEventLoop");
        deskhost* frame = deskhost::instance();
        MenuWindow* menu = MenuWindow::instance();
        // Sampled before the test's callback, which may itself show, hide or close windows. The
        // null checks come first, so a missing window gives false.
        windowsAtEventLoop = frame && menu && !frame->isVisible() && menu->isVisible();
        if (duringEventLoop)
            duringEventLoop();
        return 0;
    }
    void ExitRegistry() override { note("ExitRegistry"); }
    void UninitPortfolio() override
    {
        note("UninitPortfolio");
        windowsGoneAtShutdown = !deskhost::instance() && !MenuWindow::instance();
    }
    void EndTradeSpeedTests() override { note("EndTradeSpeedTests"); }
    void EndMarketSpeedTests() override { note("EndMarketSpeedTests"); }
    void StopTrade() override { note("StopTrade"); }
    void StopMarketData() override { note("StopMarketData"); }
    void StopNetEnvironment() override { note("StopNetEnvironment"); }
    void StopLog() override { note("StopLog"); }
    void StartSelf() override { note("StartSelf"); }

private:
    // Entries are the step name, followed by a space and the argument where there is one; tests
    // compare these texts literally.
    void note(const QString& call)
    {
        calls << call;
        // The event loop is left out because the frame is expected to exist there.
        if (deskhost::instance() && call != "RunEventLoop")
            anyFrameSeen = true;
    }
};
