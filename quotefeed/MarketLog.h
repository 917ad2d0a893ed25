#pragma once

#include "platform/tracelib/Log4zManager.h"

#include <string>

// The market-data library's diagnostic log: logger "market", asked for once at the first start.
class MarketLog
{
public:
    // Asks the log manager for the "market" logger; later calls keep the first id.
    static void Attach();
    // The logger id; invalid (nothing written) before Attach.
    static zsummer::log4z::LoggerId Id();
    // A GBK text of the API or a record as UTF-8 for a log line; empty for null.
    static std::string Text(const char* gbk, int maxBytes = 254);
    // Whether a line of the level would be written.
    static bool Enabled(int level);
};

// Levels of the log manager: 0 trace, 1 debug, 2 info, 3 warn, 4 error, 5 alarm, 6 fatal.
// The line's arguments (record copies, texts) are built only when its level is on.
#define MARKET_LOG(level, tag, ...)                                                                                \
    do {                                                                                                           \
        const int marketLogLevel_ = (level);                                                                       \
        if (MarketLog::Enabled(marketLogLevel_))                                                                   \
            tracelib::logf(MarketLog::Id(), marketLogLevel_, (tag), __LINE__, __VA_ARGS__);                        \
    } while (0)

constexpr int MLOG_TRACE = 0;
constexpr int MLOG_DEBUG = 1;
constexpr int MLOG_INFO = 2;
constexpr int MLOG_WARN = 3;
constexpr int MLOG_ERROR = 4;
constexpr int MLOG_ALARM = 5;
constexpr int MLOG_FATAL = 6;
