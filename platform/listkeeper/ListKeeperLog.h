#pragma once

#include "platform/tracelib/Log4zManager.h"

// The basket manager's diagnostic log: logger "listkeeper" of the terminal's log manager.
class ListKeeperLog
{
public:
    static zsummer::log4z::LoggerId Id();
};

#define LISTKEEPER_LOG(level, ...) tracelib::logf(ListKeeperLog::Id(), (level), "listkeeper", __LINE__, __VA_ARGS__)

constexpr int LKLOG_INFO = zsummer::log4z::LOG_LEVEL_INFO;
constexpr int LKLOG_WARN = zsummer::log4z::LOG_LEVEL_WARN;
constexpr int LKLOG_ERROR = zsummer::log4z::LOG_LEVEL_ERROR;
