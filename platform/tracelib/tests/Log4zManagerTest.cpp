/*
 * Tests level parsing and the one process-wide log manager, mostly by writing real files and
 * reading them back. The tests that write lines load a configuration from a temporary folder,
 * start the manager, log, flush, and read the folder's logs. Since loggers and settings outlive a
 * test, those tests load their own configuration first and stop the manager afterwards, which
 * closes the files.
 */
#include "platform/testkit/TestSupport.h"
#include "platform/tracelib/Log4zManager.h"
#include "platform/tracelib/LoggerSettings.h"
#include "platform/win32/ProgramFolder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <thread>
#include <vector>

using namespace zsummer::log4z;

namespace {

// The file name carries the date, so the folder's logs are all read and joined instead of one
// being named. A missing folder gives an empty text.
QString readAllLogs(const QString& folder)
{
    QString all;
    for (const QString& name : QDir(folder).entryList({"*.log"}, QDir::Files)) {
        QFile f(folder + "/" + name);
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

// One configuration file per test, with the market logger in its own folder.
void writeConfig(const QString& path, const QString& folder, const char* level)
{
    QFile f(path);
    // A failed ASSERT leaves only this helper, not the test; the test then notices through config.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString("; diagnostic log\n[market]\npath=%1/\nlevel=%2\ndisplay=false\n").arg(folder, level).toUtf8());
}

} // namespace

TEST(LoggerSettings, LevelNamesAndDigits)
{
    struct Case { const char* text; int fallback; int level; };
    // In each row but the last the fallback differs from the expected level, so a parser that
    // merely returned the fallback would fail. "loud" is the row that must give it back.
    const Case cases[] = {{"TRACE", 1, 0}, {"debug", 3, 1}, {" INFO ", 0, 2}, {"WARN", 0, 3},
                          {"ERROR", 0, 4}, {"ALARM", 0, 5}, {"FATAL", 0, 6}, {"4", 0, 4}, {"loud", 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tracelib::parseLevel(c.text, c.fallback), c.level);
    }
}

TEST(Log4zManager, WritesOnlyLinesAtOrAboveTheConfiguredLevelWithTagAndLine)
{
    testkit::TempFolder temp;
    writeConfig(temp.file("log.ini"), temp.path(), "INFO");
    ILog4zManager& manager = ILog4zManager::getRef();
    ASSERT_TRUE(manager.config(temp.file("log.ini").toUtf8().constData()));
    ASSERT_TRUE(manager.start());
    LoggerId market = manager.findLogger("market");
    EXPECT_EQ(manager.findLogger("market"), market);

    // The file says INFO, which is 2: DEBUG (1) falls below it and INFO itself passes.
    EXPECT_FALSE(manager.prePushLog(market, LOG_LEVEL_DEBUG));
    EXPECT_TRUE(manager.prePushLog(market, LOG_LEVEL_INFO));
    tracelib::logf(market, LOG_LEVEL_DEBUG, "TZ_DCMarketServer", 10, "hidden %d", 1);
    tracelib::logf(market, LOG_LEVEL_ERROR, "TZ_DCMarketServer", 42, "现货行情 连接失败 %s", "127.0.0.1");
    manager.flush();

    QString text = readAllLogs(temp.path());
    EXPECT_FALSE(text.contains("hidden"));
    // The text is matched from the level name on, as the time and thread before it vary.
    EXPECT_TRUE(text.contains("ERROR TZ_DCMarketServer:42 现货行情 连接失败 127.0.0.1")) << text.toStdString();
    manager.stop();
}

TEST(Log4zManager, LongLinesAreCutAt2048Bytes)
{
    testkit::TempFolder temp;
    writeConfig(temp.file("log.ini"), temp.path(), "TRACE");
    ILog4zManager& manager = ILog4zManager::getRef();
    ASSERT_TRUE(manager.config(temp.file("log.ini").toUtf8().constData()));
    // This is the folder the configuration already gave, so the call exercises setLoggerPath
    // without moving the file.
    manager.setLoggerPath(manager.findLogger("market"), (temp.path() + "/").toUtf8().constData());
    manager.start();
    std::string longText(5000, 'x');
    tracelib::logf(manager.findLogger("market"), LOG_LEVEL_INFO, "tag", 1, "%s", longText.c_str());
    manager.flush();
    QString text = readAllLogs(temp.path());
    // Of 5000 characters, 2047 fit beside the terminating null in the 2048-byte buffer. Finding
    // 2047 in a row but not 2048 pins the exact cut.
    EXPECT_TRUE(text.contains(QString(2047, 'x')));
    EXPECT_FALSE(text.contains(QString(2048, 'x')));
    manager.stop();
}

// The terminal started from another folder still reads its own "./config/log.ini" and writes
// into its own "./log/": relative names are the program folder's, not the current folder's.
TEST(Log4zManager, RelativeNamesAreTakenFromTheProgramFolder)
{
    testkit::TempFolder program;
    ASSERT_TRUE(QDir().mkpath(program.file("config")));
    writeConfig(program.file("config/log.ini"), ".", "INFO");
    // The program folder is shared by the whole process, so it is put back before the checks. The
    // sink is opened by the first line, so the new folder has to be in place until then.
    const QString before = win32::programFolder();
    win32::setProgramFolder(program.path());
    ILog4zManager& manager = ILog4zManager::getRef();
    EXPECT_TRUE(manager.config("./config/log.ini"));
    manager.start();
    tracelib::logf(manager.findLogger("market"), LOG_LEVEL_ERROR, "tag", 7, "行情账户登录 %d", 1);
    manager.flush();
    manager.stop();
    win32::setProgramFolder(before);
    EXPECT_TRUE(readAllLogs(program.path()).contains("ERROR tag:7 行情账户登录 1")) << readAllLogs(program.path()).toStdString();
    // The log folder under the current folder must not have received the line.
    EXPECT_FALSE(readAllLogs(QDir::currentPath() + "/log").contains("行情账户登录"));
}

TEST(Log4zManager, MissingConfigurationIsReportedAndDefaultsStay)
{
    ILog4zManager& manager = ILog4zManager::getRef();
    EXPECT_FALSE(manager.config("/nonexistent/log.ini"));
    // A failed read does not keep new loggers from being made.
    EXPECT_NE(manager.findLogger("other"), LOG4Z_INVALID_LOGGER_ID);
    // An id outside the vector is refused even at the highest level.
    EXPECT_FALSE(manager.prePushLog(LOG4Z_INVALID_LOGGER_ID, LOG_LEVEL_FATAL));
}

TEST(Log4zManager, CreatedLoggerKeepsItsIdPerKeyAcrossThreads)
{
    ILog4zManager* manager = ILog4zManager::getInstance();
    ASSERT_EQ(manager, &ILog4zManager::getRef());
    EXPECT_EQ(manager->createLogger(""), LOG4Z_INVALID_LOGGER_ID);
    EXPECT_EQ(manager->createLogger(nullptr), LOG4Z_INVALID_LOGGER_ID);
    // Module windows create the logger from their GUI and worker threads at once.
    std::vector<LoggerId> ids(8, LOG4Z_INVALID_LOGGER_ID);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the vector needs no lock; it is read after the
    // joins.
    for (std::size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&ids, i, manager] { ids[i] = manager->createLogger("etf"); });
    for (std::thread& t : threads)
        t.join();
    const LoggerId etf = ids[0];
    EXPECT_NE(etf, LOG4Z_INVALID_LOGGER_ID);
    for (LoggerId id : ids)
        EXPECT_EQ(id, etf);
    EXPECT_EQ(manager->findLogger("etf"), etf);
    // Keys are compared whole, so a shared beginning does not make them one logger.
    EXPECT_NE(manager->createLogger("etf2"), etf);
}
