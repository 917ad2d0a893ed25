#include "frame/startup/StartupSequence.h"

#include "frame/startup/AppConfig.h"
#include "frame/menu/MenuWindow.h"
#include "frame/startup/StartupServices.h"
#include "frame/window/deskhost.h"
#include <QCoreApplication>
#include <QDebug>

bool restartRequested = false;

StartupSequence::StartupSequence(StartupServices& services) : m_services(services)
{
}

int StartupSequence::run()
{
    restartRequested = false;
    // the mutex is named by the installation, so a copy in another folder runs beside this one
    const QString programPath = QCoreApplication::applicationFilePath();
    m_services.InstallTranslation(GetAppFilePath("config/qt_zh_CN.qm"));

    if (!m_services.CreateInstanceMutex(programPath)) {
        QString path;
        QString text;
        ReadConfigValue(path, "OEMSET", "System", "RunCheck", QStringLiteral("客户端已经在运行！"), text);
        m_services.ShowInformation(text);
        m_services.CloseInstanceMutex();
        return -1;
    }

    m_services.RunUpdater(GetAppFilePath("Update.exe"));
    m_services.InstallCrashHandler();
    m_services.StartLog();
    m_services.StartNetEnvironment();
    m_services.StartRegistryLoad();
    if (!StartMarketData()) {
        // what started before stays up: the process ends right after the box
        m_services.ShowInformation(QStringLiteral("行情服务未能成功启动，请检查网络连接！"));
        m_services.CloseInstanceMutex();
        return -1;
    }
    m_services.StartTrade();
    m_services.InitPortfolio();
    m_services.InitTradeSettings();

    if (m_services.RunLogin() == 1) {
        RunMainWindows();
    } else {
        m_services.CloseInstanceMutex();
        m_services.ExitRegistry();
    }
    Shutdown();
    return 0;
}

bool StartupSequence::StartMarketData()
{
    for (int attempt = 0; attempt < kMarketStartAttempts; ++attempt) {
        qDebug() << "尝试初始化行情";
        if (m_services.StartMarketData())
            return true;
        m_services.PauseAfterFailedStart();
    }
    return false;
}

void StartupSequence::RunMainWindows()
{
    auto* frame = new deskhost(m_services.LinkStates());
    auto* menu = new MenuWindow();
    frame->Init();
    menu->init();
    // the frame stays hidden until its tab host gets a first page
    menu->show();
    m_services.RunEventLoop();
    delete frame;
    delete menu;
}

void StartupSequence::Shutdown()
{
    m_services.UninitPortfolio();
    m_services.EndTradeSpeedTests();
    m_services.EndMarketSpeedTests();
    m_services.StopTrade();
    m_services.StopMarketData();
    m_services.StopNetEnvironment();
    m_services.StopLog();
    if (!restartRequested)
        return;
    restartRequested = false;
    // the new instance must not find the name taken
    m_services.CloseInstanceMutex();
    m_services.StartSelf();
}
