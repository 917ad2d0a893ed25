// The start-up sequence as separate processes: a second instance, a copy in another folder,
// the updater, the settings read at start and the restart.
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Win32.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCodec>
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

const char* kProbe = "deskhost_startup_probe";

void writeGbk(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QTextCodec::codecForName("GBK")->fromUnicode(text));
}

// One installation of the probe program in a folder of its own.
class Installation
{
public:
    explicit Installation(const QString& oemSet = QString())
    {
        const QString folder = m_folder.path();
        QDir().mkpath(folder + "/config");
        const QString program = folder + "/" + kProbe;
        EXPECT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/" + kProbe, program));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeUser);
        const QDir translations(QString(TERMINAL_RESOURCE_DIR) + "/config");
        for (const QString& qm : translations.entryList(QStringList() << "*.qm"))
            QFile::copy(translations.filePath(qm), folder + "/config/" + qm);
        if (!oemSet.isNull())
            writeGbk(folder + "/config/OEMSET.ini", oemSet);
    }

    QString folder() const { return m_folder.path(); }
    QString program() const { return QFileInfo(m_folder.path() + "/" + kProbe).canonicalFilePath(); }
    QString file(const QString& name) const { return m_folder.file(name); }

    // Runs the probe from its folder and waits for its end; the exit code of the process.
    int run(int login, bool restart = false)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PROBE_LOG", logFile());
        environment.insert("PROBE_LOGIN", QString::number(login));
        environment.insert("PROBE_RESTART", restart ? "1" : "0");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Qt's own platform objects outlive main; a leak report would change the exit code
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        process.setProcessEnvironment(environment);
        // files, not pipes: a restarted program inherits them and outlives this QProcess
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(m_folder.file("stdout.txt"), QIODevice::Append);
        process.setStandardErrorFile(m_folder.file("stderr.txt"), QIODevice::Append);
        process.setWorkingDirectory(folder());
        process.start(program(), QStringList());
        EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
        return process.exitCode();
    }

    QString logFile() const { return m_folder.file("probe.log"); }

    // Whether a process runs the program of this installation (started, or still on its way
    // from the fork of the one that started it).
    bool running() const
    {
        const QString path = program();
        const QDir processes("/proc");
        for (const QString& pid : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            pid.toInt(&number);
            if (number && QFileInfo(processes.filePath(pid + "/exe")).symLinkTarget() == path)
                return true;
        }
        return false;
    }

    // The lines of the log as they are ("<pid> <step>").
    QStringList lines() const
    {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // The steps of the log, of one process only when pid is given.
    QStringList steps(const QString& pid = QString()) const
    {
        QStringList result;
        for (const QString& line : lines()) {
            const int space = line.indexOf(' ');
            if (pid.isEmpty() || line.left(space) == pid)
                result << line.mid(space + 1);
        }
        return result;
    }

    // The processes in the order of their first line.
    QStringList pids() const
    {
        QStringList result;
        for (const QString& line : lines()) {
            const QString pid = line.left(line.indexOf(' '));
            if (!result.contains(pid))
                result << pid;
        }
        return result;
    }

private:
    testkit::TempFolder m_folder;
};

// Holds the single-instance mutex of an installation as a running instance would.
class RunningInstance
{
public:
    explicit RunningInstance(const QString& program)
    {
        const std::wstring name = program.toStdWString();
        m_mutex = CreateMutexW(nullptr, TRUE, name.c_str());
        m_taken = GetLastError() != ERROR_ALREADY_EXISTS;
    }
    ~RunningInstance() { CloseHandle(m_mutex); }
    bool taken() const { return m_taken; }

private:
    HANDLE m_mutex = nullptr;
    bool m_taken = false;
};

const QStringList cancelledRun = {
    "start", QStringLiteral("InstallTranslation 取消"), "CreateInstanceMutex free", "RunUpdater",
    "RunUpdater done", "InstallCrashHandler", "StartLog", "StartNetEnvironment", "StartRegistryLoad",
    "StartMarketData", "StartTrade", "InitPortfolio", "InitTradeSettings", "RunLogin",
    "CloseInstanceMutex", "ExitRegistry", "UninitPortfolio", "EndTradeSpeedTests", "EndMarketSpeedTests",
    "StopTrade", "StopMarketData", "StopNetEnvironment", "StopLog", "end 0",
};

} // namespace

TEST(StartupProcess, SecondInstanceShowsTheRunCheckText)
{
    struct RunCheckCase { QString oemSet; QString text; };
    const RunCheckCase cases[] = {
        {QStringLiteral("[System]\r\nRunCheck=终端已在本机运行，请勿重复打开\r\n"),
         QStringLiteral("终端已在本机运行，请勿重复打开")},
        {QStringLiteral("[System]\r\nOther=1\r\n"), QStringLiteral("客户端已经在运行！")},
        {QString(), QStringLiteral("客户端已经在运行！")},
    };
    for (const RunCheckCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Installation installation(c.oemSet);
        RunningInstance first(installation.program());
        ASSERT_TRUE(first.taken());
        EXPECT_EQ(installation.run(1), 255);   // -1
        const QStringList expected = {"start", QStringLiteral("InstallTranslation 取消"), "CreateInstanceMutex taken",
                                      "box " + c.text, "CloseInstanceMutex", "end -1"};
        EXPECT_EQ(installation.steps(), expected);
    }
}

TEST(StartupProcess, CopyInAnotherFolderStartsBesideARunningOne)
{
    Installation running;
    Installation other;
    RunningInstance first(running.program());
    ASSERT_TRUE(first.taken());
    EXPECT_EQ(other.run(0), 0);
    EXPECT_EQ(other.steps(), cancelledRun);
}

TEST(StartupProcess, UpdaterRunsToItsEndBeforeTheCrashReportIsInstalled)
{
    Installation installation;
    const QString updater = installation.file("Update.exe");
    {
        QFile script(updater);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$$ updater begins\" >> \"$PROBE_LOG\"\nsleep 0.3\n"
                     "echo \"$$ updater ends\" >> \"$PROBE_LOG\"\n");
    }
    QFile::setPermissions(updater, QFile::permissions(updater) | QFileDevice::ExeUser);
    EXPECT_EQ(installation.run(0), 0);
    const QStringList steps = installation.steps();
    const int begins = steps.indexOf("updater begins");
    ASSERT_GE(begins, 0);
    EXPECT_EQ(steps.indexOf("RunUpdater"), begins - 1);
    EXPECT_EQ(steps.indexOf("updater ends"), begins + 1);
    EXPECT_EQ(steps.indexOf("RunUpdater done"), begins + 2);
    EXPECT_EQ(steps.indexOf("InstallCrashHandler"), begins + 3);
}

TEST(StartupProcess, FrameReadsIndexCodesAndVersionOfItsInstallation)
{
    Installation installation;
    writeGbk(installation.folder() + "/config/UserConfig.ini",
             "[ShowIndex]\r\nnIndex=5\r\nIndex0=999999SH\r\nIndex1=399001SZ\r\nIndex2=39900SZ\r\n"
             "Index3=399006XX\r\nIndex4=3990010SZ\r\n");
    writeGbk(installation.folder() + "/config/VerConfig.ini", "[SYSTEMVERSION]\r\nSysVer=2.5\r\n");
    EXPECT_EQ(installation.run(1), 0);
    const QStringList steps = installation.steps();
    // a 7- or 9-character value is skipped; a pair other than SH gives market 0
    EXPECT_TRUE(steps.contains("frame shown=0 menu shown=1 version=V2.5 codes=999999:1,399001:0,399006:0"))
        << steps.join(" | ").toStdString();
    EXPECT_EQ(steps.last(), "end 0");
}

TEST(StartupProcess, RestartStartsExactlyOneNewProcessAfterTheShutdown)
{
    Installation installation;
    EXPECT_EQ(installation.run(1, true), 0);
    // the new process is not our child: wait for its end in the log
    ASSERT_TRUE(testkit::processEventsUntil([&installation]() { return installation.steps().count("end 0") >= 2; },
                                            std::chrono::milliseconds(60000)))
        << installation.steps().join(" | ").toStdString();
    const QStringList pids = installation.pids();
    ASSERT_EQ(pids.size(), 2);
    EXPECT_EQ(installation.steps().count("start"), 2);

    // the new process begins only once the old one has shut down and asked for it
    const QStringList lines = installation.lines();
    EXPECT_LT(lines.indexOf(pids[0] + " StartSelf"), lines.indexOf(pids[1] + " start"));

    const QStringList first = installation.steps(pids[0]);
    const QStringList tail = {"RunEventLoop ended 0", "UninitPortfolio", "EndTradeSpeedTests",
                              "EndMarketSpeedTests", "StopTrade", "StopMarketData", "StopNetEnvironment",
                              "StopLog", "CloseInstanceMutex", "StartSelf", "end 0"};
    EXPECT_EQ(first.mid(first.size() - tail.size()), tail) << first.join(" | ").toStdString();

    // the restarted program finds the name free again and, not logging in, ends
    const QStringList second = installation.steps(pids[1]);
    EXPECT_EQ(second, cancelledRun) << second.join(" | ").toStdString();

    // nothing starts a third one: once no process runs the installation's program, every
    // process it started has written its log
    EXPECT_TRUE(testkit::processEventsUntil([&installation]() { return !installation.running(); },
                                            std::chrono::milliseconds(60000)));
    EXPECT_EQ(installation.steps().count("start"), 2);
}

namespace {

// Copies a folder with everything in it.
bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// The terminal of the build laid out in a folder of its own, as an installation is: the
// program copied (it finds itself, its libraries and its data from where it lies), its
// settings and data copied, everything else of the build's program folder linked.
class TerminalInstallation
{
public:
    TerminalInstallation()
    {
        const QDir bin(testkit::programFolder());
        for (const QFileInfo& entry : bin.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            const QString name = entry.fileName();
            const QString target = m_folder.file(name);
            if (name == "log")
                continue;
            if (name == "deskhost")
                EXPECT_TRUE(QFile::copy(entry.filePath(), target));
            else if (name == "config" || name == "Data")
                EXPECT_TRUE(copyFolder(entry.filePath(), target));
            else
                EXPECT_TRUE(QFile::link(entry.canonicalFilePath(), target));
        }
    }

    QString folder() const { return m_folder.path(); }
    QString file(const QString& name) const { return m_folder.file(name); }

private:
    testkit::TempFolder m_folder;
};

} // namespace

// Started from another folder (a desktop launcher's, the shell's), the terminal still reads
// the settings of its own folder, logs the market data in with the account they hold and
// writes its logs there, leaving the folder it was started from as it was.
TEST(StartupProcess, TheTerminalStartedFromAnotherFolderUsesItsOwnFolder)
{
    TerminalInstallation installation;
    ASSERT_TRUE(QFileInfo(installation.file("deskhost")).isExecutable());
    // the market lines also go to the standard error, which shows them as they come
    QFile logSettings(installation.file("config/log.ini"));
    ASSERT_TRUE(logSettings.open(QIODevice::ReadOnly));
    QByteArray settings = logSettings.readAll();
    logSettings.close();
    const int market = settings.indexOf("[market]");
    ASSERT_GE(market, 0);
    const int display = settings.indexOf("display=false", market);
    ASSERT_GT(display, market);
    settings.replace(display, int(std::strlen("display=false")), "display=true");
    ASSERT_TRUE(logSettings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    logSettings.write(settings);
    logSettings.close();

    testkit::TempFolder elsewhere;
    testkit::TempFolder output;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(output.file("stdout.txt"));
    process.setStandardErrorFile(output.file("stderr.txt"));
    process.setWorkingDirectory(elsewhere.path());
    process.start(installation.file("deskhost"), QStringList());
    ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
    const auto errors = [&output] {
        QFile file(output.file("stderr.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // the login dialog waits for the user; the market data logs in meanwhile
    const bool loggedIn = testkit::processEventsUntil(
        [&] { return errors().contains(QStringLiteral("登录成功")) || process.state() == QProcess::NotRunning; },
        std::chrono::milliseconds(60000));
    process.kill();
    process.waitForFinished(10000);
    EXPECT_TRUE(loggedIn && errors().contains(QStringLiteral("登录成功"))) << errors().right(2000).toStdString();
    EXPECT_FALSE(errors().contains(QStringLiteral("不登录行情服务器")));
    EXPECT_FALSE(QDir(installation.file("log")).entryList({"market_*.log"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(",").toStdString();
}
