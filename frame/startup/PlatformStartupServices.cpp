/*
 * Carries out the platform side of start-up and shutdown, largely as single calls into Win32, Qt
 * and the libraries, while StartupSequence decides their order. Two things outlive a call: the
 * translator, and the mutex handle that marks this instance as running. That handle passes from
 * CreateInstanceMutex to CloseInstanceMutex, which the destructor calls as well.
 */
#include "frame/startup/PlatformStartupServices.h"

#include "signon/CrashDumpRoutine.h"
#include "include/AccountTypes.h"
#include "platform/linkenv/CTZ_NetEnvironment.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/portfoliostore/PortfolioStore.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/tracelib/Log4zManager.h"
#include "platform/win32/Win32.h"
#include "signon/LoginEntry.h"
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <chrono>
#include <string>

PlatformStartupServices::~PlatformStartupServices()
{
    CloseInstanceMutex();
}

void PlatformStartupServices::InstallTranslation(const QString& file)
{
    // installed even when the file is missing: Qt's own texts then stay untranslated
    m_translator.load(file, QString(), QString(), QString());
    // Qt keeps only the pointer, so the translator is a member and not a local.
    QCoreApplication::installTranslator(&m_translator);
}

bool PlatformStartupServices::CreateInstanceMutex(const QString& name)
{
    // Windows reserves the backslash in mutex names for namespace prefixes; StartupSequence passes
    // Qt's path, which uses forward slashes.
    const std::wstring wide = name.toStdWString();
    m_mutex = CreateMutexW(nullptr, TRUE, wide.c_str());
    // The error code is read before another call can change it. A name already taken still yields
    // a handle, so the caller closes the mutex after a false result too.
    return GetLastError() != ERROR_ALREADY_EXISTS;
}

void PlatformStartupServices::CloseInstanceMutex()
{
    if (!m_mutex)
        return;
    CloseHandle(m_mutex);
    // Makes a second call harmless, such as the destructor's after a restart has already closed
    // the handle.
    m_mutex = nullptr;
}

void PlatformStartupServices::ShowInformation(const QString& text)
{
    QMessageBox::information(nullptr, QStringLiteral("提示"), text, QMessageBox::Ok, QMessageBox::NoButton);
}

// A missing or unstartable updater is no error: start-up simply goes on.
void PlatformStartupServices::RunUpdater(const QString& program)
{
    if (!QFileInfo::exists(program))
        return;
    PROCESS_INFORMATION info{};
    if (!win32::startProcess(program.toStdString(), {}, info))
        return;
    // Blocks start-up without a time limit until the updater has exited.
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    if (info.hThread)
        CloseHandle(info.hThread);
}

// The leading :: selects the global function; without it the method would call itself endlessly.
void PlatformStartupServices::InstallCrashHandler()
{
    ::InstallCrashHandler();
}

void PlatformStartupServices::StartLog()
{
    // the program folder's settings and log folder, wherever the program was started from
    auto& log = zsummer::log4z::ILog4zManager::getRef();
    log.config("./config/log.ini");
    log.setAutoUpdate(5000);
    log.start();
}

void PlatformStartupServices::StartNetEnvironment()
{
    CTZ_NetEnvironment::start_net_environment();
}

void PlatformStartupServices::StartRegistryLoad()
{
    TZ_StartLoad_Init();
}

void PlatformStartupServices::PauseAfterFailedStart()
{
    // ten ticks of a clock of 1000 ticks a second
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
    // Spins instead of sleeping; five failed market starts add about 5 x 10 = 50 ms.
    while (std::chrono::steady_clock::now() < end) {
    }
}

void PlatformStartupServices::InitPortfolio()
{
    TZ_COMPOS_Init();
}

void PlatformStartupServices::InitTradeSettings()
{
    TZ_InitTrdSet();
}

int PlatformStartupServices::RunLogin()
{
    // the hook stays stopped: the frame starts it itself in its initialisation
    return DoModalLoginWnd(nullptr, LOGIN_ANY, true);
}

int PlatformStartupServices::RunEventLoop()
{
    return QApplication::exec();
}

void PlatformStartupServices::ExitRegistry()
{
    TZ_ExitSystem();
}

void PlatformStartupServices::UninitPortfolio()
{
    TZ_COMPOS_UnInit();
}

void PlatformStartupServices::StopNetEnvironment()
{
    CTZ_NetEnvironment::stop_net_environment();
}

void PlatformStartupServices::StopLog()
{
    zsummer::log4z::ILog4zManager::getRef().stop();
}

void PlatformStartupServices::StartSelf()
{
    wchar_t program[MAX_PATH] = {};
    // Zero means the path could not be obtained, and then no new instance starts.
    if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0)
        return;
    // the new process runs on its own; its handles stay open for the rest of this short life
    PROCESS_INFORMATION info{};
    win32::startProcess(QString::fromWCharArray(program).toStdString(), {}, info);
}
