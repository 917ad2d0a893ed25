/*
 * Keeps a set of keyed loggers and writes their lines through spdlog, with settings from an INI
 * file. A line enters through logf or vlogf, is checked against its logger's level, formatted, and
 * handed to pushLog, which opens the logger's sink on the first line. config fills the settings,
 * start lets lines through and may launch a thread that re-reads the file, and stop ends that
 * thread and closes the sinks. The interval and the file name must be set before start for that
 * thread to run.
 */
#include "platform/tracelib/Log4zManager.h"

#include "platform/tracelib/LoggerSettings.h"

#include "platform/win32/ProgramFolder.h"
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tracelib {

// White space is dropped, inside the text too, and case is ignored: " INFO " becomes "INFO" and
// gives 2. A single digit up to 6 is the level itself, so "4" gives 4, while "7" or "10" gives the
// fallback.
int parseLevel(const std::string& text, int fallback)
{
    static const char* names[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "ALARM", "FATAL"};
    std::string upper;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < 7; ++i)
        if (upper == names[i])
            return i;
    if (upper.size() == 1 && upper[0] >= '0' && upper[0] <= '6')
        return upper[0] - '0';
    return fallback;
}

namespace {

using namespace zsummer::log4z;

const char* levelName(int level)
{
    // The position is the level number, so the order must match parseLevel's list and LogLevel.
    static const char* names[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "ALARM", "FATAL"};
    return level >= 0 && level <= 6 ? names[level] : "?";
}

std::string trim(const std::string& s)
{
    auto begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    auto end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

bool isTrue(const std::string& s)
{
    std::string v = trim(s);
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    return v == "true" || v == "1" || v == "yes";
}

// Reads "[key]" sections with "name=value" lines; ';' and '#' start comments.
std::map<std::string, LoggerSettings> readConfig(const std::string& path, bool& ok)
{
    std::map<std::string, LoggerSettings> result;
    std::ifstream in(path);
    ok = static_cast<bool>(in);
    std::string line, section;
    while (std::getline(in, line)) {
        // The cut is made at the first mark anywhere in the line, so a value such as a path cannot
        // hold ';' or '#'.
        auto comment = line.find_first_of(";#");
        if (comment != std::string::npos)
            line.erase(comment);
        line = trim(line);
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = trim(line.substr(1, line.size() - 2));
            // Indexing makes the entry even when no setting follows, so a bare section counts as
            // configured with the defaults.
            result[section];
            continue;
        }
        auto eq = line.find('=');
        if (section.empty() || eq == std::string::npos)
            continue;
        std::string name = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        // A repeated section or name adds to what was read before, so the last value wins; a level
        // that cannot be parsed leaves the earlier one.
        LoggerSettings& s = result[section];
        if (name == "path")
            s.path = value;
        else if (name == "level")
            s.level = parseLevel(value, s.level);
        else if (name == "display")
            s.display = isTrue(value);
        else if (name == "enable")
            s.enable = isTrue(value);
    }
    return result;
}

// level and enabled repeat the settings as atomics, so prePushLog tests them without m_mutex; code
// that replaces settings has to copy both over.
struct Logger
{
    std::string key;
    LoggerSettings settings;
    std::atomic<int> level{1};
    std::atomic<bool> enabled{true};
    std::shared_ptr<spdlog::logger> sink;   // made at start or on first line after start
};

class Manager final : public ILog4zManager
{
public:
    // The first logger gets index 0, which is LOG4Z_MAIN_LOGGER_ID, so this must come before any
    // other key.
    Manager() { logger("main"); }
    ~Manager() override { stop(); }

    bool config(const char* iniPath) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // relative names are the program folder's, not the current folder's
        m_configPath = iniPath && *iniPath ? win32::programFile(std::string(iniPath)) : std::string();
        // The name is kept even when the file cannot be read, so an updater started later tries it
        // again.
        return applyConfigLocked();
    }

    bool setAutoUpdate(int intervalMs) override
    {
        m_updateInterval = std::max(0, intervalMs);
        return true;
    }

    bool start() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started)
            return true;
        m_started = true;
        m_stopUpdater = false;
        // On a manager already started, setAutoUpdate only changes the wait of a running thread;
        // it does not launch one.
        if (m_updateInterval > 0 && !m_configPath.empty())
            m_updater = std::thread([this] { runUpdater(); });
        return true;
    }

    bool stop() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_started)
                return true;
            m_started = false;
            m_stopUpdater = true;
        }
        m_wake.notify_all();
        // The join is made with m_mutex released: the updater needs that mutex to return from its
        // wait and see m_stopUpdater, so joining under the lock would hang.
        if (m_updater.joinable())
            m_updater.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the sinks go. The loggers stay, so ids held by callers are good again after the
        // next start.
        for (auto& l : m_loggers)
            if (l->sink) {
                l->sink->flush();
                l->sink.reset();
            }
        return true;
    }

    LoggerId findLogger(const char* key) override
    {
        if (!key)
            return LOG4Z_INVALID_LOGGER_ID;
        std::lock_guard<std::mutex> lock(m_mutex);
        return logger(key);
    }

    LoggerId createLogger(const char* key) override
    {
        // findLogger would make a logger for an empty key, so that key is turned away here.
        return key && *key ? findLogger(key) : LOG4Z_INVALID_LOGGER_ID;
    }

    // With the logger at level 2 (INFO), a line of level 1 is refused and one of level 2 passes.
    // Whether the manager is started is not asked here but in pushLog.
    bool prePushLog(LoggerId id, int level) override
    {
        Logger* l = at(id);
        return l && l->enabled.load() && level >= l->level.load();
    }

    bool pushLog(LoggerId id, int level, const char* text, const char* tag, int line) override
    {
        if (!prePushLog(id, level))
            return false;
        // The shared pointer is copied so that the line is written with m_mutex released and the
        // sink outlives a stop or path change made meanwhile.
        std::shared_ptr<spdlog::logger> sink;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Logger* l = at(id);
            // Before start or after stop the line is dropped, not kept for later.
            if (!l || !m_started)
                return false;
            if (!l->sink)
                l->sink = makeSink(*l);
            sink = l->sink;
        }
        if (!sink)
            return false;
        // spdlog has no ALARM level, so every line goes out as info with its own level name in the
        // text. The caller's text is an argument, not a format, so braces in it are written as
        // they stand.
        sink->info("{} {}:{} {}", levelName(level), tag ? tag : "", line, text ? text : "");
        if (level >= LOG_LEVEL_ERROR)
            sink->flush();
        return true;
    }

    bool setLoggerLevel(LoggerId id, int level) override
    {
        Logger* l = at(id);
        if (!l)
            return false;
        // settings.level is left alone, so the next reload that names this logger brings the
        // file's level back.
        l->level = level;
        return true;
    }

    bool setLoggerPath(LoggerId id, const char* path) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Logger* l = at(id);
        if (!l || !path)
            return false;
        l->settings.path = path;
        // Dropping the sink makes the next line open a file in the new folder.
        l->sink.reset();
        return true;
    }

    void flush() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& l : m_loggers)
            if (l->sink)
                l->sink->flush();
    }

private:
    // Loggers are never removed, so an id indexes the vector for the whole run.
    Logger* at(LoggerId id)
    {
        std::lock_guard<std::mutex> lock(m_idMutex);
        return id >= 0 && id < static_cast<int>(m_loggers.size()) ? m_loggers[id].get() : nullptr;
    }

    LoggerId logger(const std::string& key)
    {
        // Search and append share one lock, so threads asking for the same new key get one id.
        std::lock_guard<std::mutex> lock(m_idMutex);
        for (size_t i = 0; i < m_loggers.size(); ++i)
            if (m_loggers[i]->key == key)
                return static_cast<LoggerId>(i);
        auto l = std::make_unique<Logger>();
        l->key = key;
        auto it = m_configured.find(key);
        if (it != m_configured.end())
            l->settings = it->second;
        l->level = l->settings.level;
        l->enabled = l->settings.enable;
        m_loggers.push_back(std::move(l));
        return static_cast<LoggerId>(m_loggers.size() - 1);
    }

    bool applyConfigLocked()
    {
        bool ok = false;
        auto configured = readConfig(m_configPath, ok);
        if (!ok)
            return false;
        m_configured = configured;
        // The file has been read by now, so level checks, which need this lock in at, do not wait
        // for the disk.
        std::lock_guard<std::mutex> lock(m_idMutex);
        for (auto& l : m_loggers) {
            auto it = m_configured.find(l->key);
            // A logger the file no longer names keeps its current settings; it does not fall back
            // to the defaults.
            if (it == m_configured.end())
                continue;
            // Only a new folder or display choice needs a new sink; a changed level keeps the open
            // file.
            if (it->second.path != l->settings.path || it->second.display != l->settings.display)
                l->sink.reset();
            l->settings = it->second;
            l->level = l->settings.level;
            l->enabled = l->settings.enable;
        }
        return true;
    }

    std::shared_ptr<spdlog::logger> makeSink(const Logger& l)
    {
        // The date is that of the sink's making, and the file name stays until the sink is
        // dropped.
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char date[16];
        std::strftime(date, sizeof date, "%Y%m%d", &local);
        std::string folder = win32::programFile(l.settings.path.empty() ? std::string("./log/") : l.settings.path);
        if (folder.back() != '/')
            folder += '/';
        std::vector<spdlog::sink_ptr> sinks;
        try {
            sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(folder + l.key + "_" + date + ".log"));
        } catch (const spdlog::spdlog_ex& e) {
            std::fprintf(stderr, "log %s: cannot open its file in %s: %s\n", l.key.c_str(), folder.c_str(), e.what());
        }
        if (l.settings.display)
            sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
        // With display on, lines still reach standard error when the file cannot be opened.
        // Otherwise the null result makes pushLog return false, and the next line tries again.
        if (sinks.empty())
            return nullptr;
        auto logger = std::make_shared<spdlog::logger>(l.key, sinks.begin(), sinks.end());
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] %v");
        logger->set_level(spdlog::level::trace);
        return logger;
    }

    void runUpdater()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopUpdater) {
            // The wait releases m_mutex, so logging and stop can go on. A wake without a stop
            // merely reloads early.
            m_wake.wait_for(lock, std::chrono::milliseconds(m_updateInterval.load()));
            if (!m_stopUpdater)
                applyConfigLocked();
        }
    }

    std::mutex m_mutex;        // configuration, sinks, start/stop
    std::mutex m_idMutex;      // the logger vector; taken after m_mutex, never before
    // Held by pointer so that a Logger keeps its address when the vector grows: at returns raw
    // pointers that are used after m_idMutex is released.
    std::vector<std::unique_ptr<Logger>> m_loggers;
    std::map<std::string, LoggerSettings> m_configured;
    std::string m_configPath;
    std::atomic<int> m_updateInterval{0};
    bool m_started = false;
    bool m_stopUpdater = false;
    std::condition_variable m_wake;
    std::thread m_updater;
};

} // namespace

void logf(LoggerId id, int level, const char* tag, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlogf(id, level, tag, line, format, args);
    va_end(args);
}

void vlogf(LoggerId id, int level, const char* tag, int line, const char* format, va_list args)
{
    ILog4zManager& manager = ILog4zManager::getRef();
    if (!manager.prePushLog(id, level))
        return;
    char text[2048];
    // The terminating null takes one byte, so at most 2047 bytes of text remain.
    std::vsnprintf(text, sizeof text, format, args);
    manager.pushLog(id, level, text, tag, line);
}

} // namespace tracelib

namespace zsummer {
namespace log4z {

ILog4zManager& ILog4zManager::getRef()
{
    static tracelib::Manager* manager = new tracelib::Manager();   // lives past static destructors
    return *manager;
}

ILog4zManager* ILog4zManager::getInstance()
{
    return &getRef();
}

} // namespace log4z
} // namespace zsummer
