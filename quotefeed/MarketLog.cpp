/*
 * Keeps the logger id in an atomic that is filled once, so that until then the level check fails
 * and no line is built, and turns GBK texts into UTF-8.
 */
#include "quotefeed/MarketLog.h"

#include "platform/win32/CodePage.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {
std::atomic<zsummer::log4z::LoggerId> g_loggerId{zsummer::log4z::LOG4Z_INVALID_LOGGER_ID};
std::once_flag g_attachOnce;
} // namespace

void MarketLog::Attach()
{
    std::call_once(g_attachOnce, [] {
        g_loggerId = zsummer::log4z::ILog4zManager::getRef().findLogger("market");
    });
}

zsummer::log4z::LoggerId MarketLog::Id()
{
    return g_loggerId.load();
}

bool MarketLog::Enabled(int level)
{
    const zsummer::log4z::LoggerId id = g_loggerId.load(std::memory_order_relaxed);
    return id != zsummer::log4z::LOG4Z_INVALID_LOGGER_ID && zsummer::log4z::ILog4zManager::getRef().prePushLog(id, level);
}

std::string MarketLog::Text(const char* gbk, int maxBytes)
{
    if (!gbk)
        return std::string();
    // Bounded, since a record's field may lack a final zero; a maxBytes of 0 or less gives an
    // empty text.
    const size_t length = strnlen(gbk, maxBytes > 0 ? static_cast<size_t>(maxBytes) : 0);
    return win32::gbkToUtf8(std::string(gbk, length));
}
