#pragma once

#include <cstdarg>
#include <memory>
#include <string>

// The diagnostic log of the terminal: a log4z-style manager reached by getRef, with
// loggers by key ("main" is the default, the market-data library uses "market"). The
// configuration file is an INI file with one section per logger key:
//   [market]
//   path=./log/        ; folder of the logger's files, relative to the program folder
//   level=DEBUG        ; TRACE DEBUG INFO WARN ERROR ALARM FATAL
//   display=false      ; also to standard error
//   enable=true
// Lines are written with spdlog to "<path><key>_yyyyMMdd.log".
namespace zsummer {
namespace log4z {

using LoggerId = int;
constexpr LoggerId LOG4Z_INVALID_LOGGER_ID = -1;
constexpr LoggerId LOG4Z_MAIN_LOGGER_ID = 0;

enum LogLevel {
    LOG_LEVEL_TRACE = 0,
    LOG_LEVEL_DEBUG = 1,
    LOG_LEVEL_INFO = 2,
    LOG_LEVEL_WARN = 3,
    LOG_LEVEL_ERROR = 4,
    LOG_LEVEL_ALARM = 5,
    LOG_LEVEL_FATAL = 6,
};

class ILog4zManager
{
public:
    static ILog4zManager& getRef();
    // The same manager as a pointer, as modules that keep it reach it.
    static ILog4zManager* getInstance();

    // Reads the INI file (a relative name is the program folder's, win32::programFolder);
    // loggers named there take its settings, others keep the defaults (folder "./log/" of the
    // program folder, level DEBUG). False when the file cannot be read.
    virtual bool config(const char* iniPath) = 0;
    // Re-reads the configuration file every interval while started (levels only).
    virtual bool setAutoUpdate(int intervalMs) = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;

    // The logger of that key, created with the configured or default settings on first use.
    virtual LoggerId findLogger(const char* key) = 0;
    // Creates the logger of a key (a module's own diagnostic log): its id, the same one for
    // the same key however often it is asked; LOG4Z_INVALID_LOGGER_ID for an empty key.
    virtual LoggerId createLogger(const char* key) = 0;
    // True when a line of that level would be written, so callers format only then.
    virtual bool prePushLog(LoggerId id, int level) = 0;
    // Writes one line: level, source tag and line number, then the text.
    virtual bool pushLog(LoggerId id, int level, const char* text, const char* tag, int line) = 0;

    virtual bool setLoggerLevel(LoggerId id, int level) = 0;
    virtual bool setLoggerPath(LoggerId id, const char* path) = 0;
    // Writes buffered lines out now (tests read the files afterwards).
    virtual void flush() = 0;

protected:
    virtual ~ILog4zManager() = default;
};

} // namespace log4z
} // namespace zsummer

namespace tracelib {

// Formats into a 2048-byte buffer, and only when the logger takes the level.
void logf(zsummer::log4z::LoggerId id, int level, const char* tag, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// The same with the arguments of a caller's own variadic log function.
void vlogf(zsummer::log4z::LoggerId id, int level, const char* tag, int line, const char* format, va_list args)
    __attribute__((format(printf, 5, 0)));

} // namespace tracelib
