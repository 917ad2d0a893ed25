#pragma once

#include <QString>

class LinkStateSource;

// Everything the start-up and shutdown sequence calls outside itself, one call each, so that
// the sequence's order can be followed call by call. The program's implementation reaches
// the platform and the libraries; tests record the calls.
class StartupServices
{
public:
    virtual ~StartupServices() = default;

    virtual void InstallTranslation(const QString& file) = 0;
    // Creates the single-instance mutex, initially owned; false when it existed already.
    virtual bool CreateInstanceMutex(const QString& name) = 0;
    virtual void CloseInstanceMutex() = 0;
    // A box titled "提示" without parent, OK only, no default button.
    virtual void ShowInformation(const QString& text) = 0;
    // Starts the updater when the file exists and waits until it has ended.
    virtual void RunUpdater(const QString& program) = 0;
    virtual void InstallCrashHandler() = 0;
    virtual void StartLog() = 0;
    virtual void StartNetEnvironment() = 0;
    virtual void StartRegistryLoad() = 0;
    virtual bool StartMarketData() = 0;
    // The short wait after a failed market-data start.
    virtual void PauseAfterFailedStart() = 0;
    virtual void StartTrade() = 0;
    virtual void InitPortfolio() = 0;
    virtual void InitTradeSettings() = 0;
    virtual int RunLogin() = 0;
    // What the frame window polls every 5 s; lives as long as the services.
    virtual LinkStateSource& LinkStates() = 0;
    virtual int RunEventLoop() = 0;
    virtual void ExitRegistry() = 0;

    virtual void UninitPortfolio() = 0;
    virtual void EndTradeSpeedTests() = 0;
    virtual void EndMarketSpeedTests() = 0;
    virtual void StopTrade() = 0;
    virtual void StopMarketData() = 0;
    virtual void StopNetEnvironment() = 0;
    virtual void StopLog() = 0;
    // Starts the program's own executable again as a new process.
    virtual void StartSelf() = 0;
};
