/*
 * Forwards printf-style arguments as a va_list to the shared trace writer, looking up the logger
 * id once, on the first call.
 */
#include "signon/LoginLog.h"

#include "platform/tracelib/Log4zManager.h"
#include <cstdarg>
#include <cstdio>

namespace login {

void log(int level, const char* format, ...)
{
    static const zsummer::log4z::LoggerId logger = zsummer::log4z::ILog4zManager::getRef().findLogger("login");
    va_list args;
    va_start(args, format);
    tracelib::vlogf(logger, level, "signon", __LINE__, format, args);
    va_end(args);
}

} // namespace login
