#pragma once

#include "frame/startup/StartupServices.h"
#include "platform/win32/Win32Types.h"
#include <QTranslator>

// The start-up calls that reach the platform: translation, mutex, boxes, updater, crash
// report, diagnostic log, network environment, window registry, combination manager, trade
// settings, login, event loop and restart. The market-data library and the trade connection
// are left to the program's own services.
class PlatformStartupServices : public StartupServices
{
public:
    PlatformStartupServices() = default;
    // the mutex handle goes with the services, as it goes with the process on the normal path
    ~PlatformStartupServices() override;

    void InstallTranslation(const QString& file) override;
    bool CreateInstanceMutex(const QString& name) override;
    void CloseInstanceMutex() override;
    void ShowInformation(const QString& text) override;
    void RunUpdater(const QString& program) override;
    void InstallCrashHandler() override;
    void StartLog() override;
    void StartNetEnvironment() override;
    void StartRegistryLoad() override;
    void PauseAfterFailedStart() override;
    void InitPortfolio() override;
    void InitTradeSettings() override;
    int RunLogin() override;
    int RunEventLoop() override;
    void ExitRegistry() override;
    void UninitPortfolio() override;
    void StopNetEnvironment() override;
    void StopLog() override;
    void StartSelf() override;

private:
    QTranslator m_translator;
    HANDLE m_mutex = nullptr;
};
