#include "signon/LoginLog.h"

#include "platform/tracelib/Log4zManager.h"
#include <cstdarg>
#include <cstdio>

namespace login {

void log(int level, const char* format, ...)
{
    auto& logs = zsummer::log4z::ILog4zManager::getRef();
    static const zsummer::log4z::LoggerId logger = logs.findLogger("login");
    if (!logs.prePushLog(logger, level))
        return;
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    logs.pushLog(logger, level, text, "signon", __LINE__);
}

} // namespace login
