/*
 * Sends printf-style lines to one logger and zeroes buffers on request.
 */
#include "platform/tradehub/TradeHubLog.h"

#include "platform/tracelib/Log4zManager.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tradehub {

void log(int level, const char* format, ...)
{
    // Looked up on the first call only, then reused.
    static const zsummer::log4z::LoggerId logger = zsummer::log4z::ILog4zManager::getRef().findLogger("trade");
    va_list args;
    va_start(args, format);
    tracelib::vlogf(logger, level, "tradehub", __LINE__, format, args);
    va_end(args);
}

void wipe(void* data, std::size_t size)
{
    // Unlike a memset, explicit_bzero is not optimised away as a dead store.
    if (data && size)
        explicit_bzero(data, size);
}

} // namespace tradehub
