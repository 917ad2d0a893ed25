/*
 * Looks the logger up on the first call and reuses its id.
 */
#include "platform/listkeeper/ListKeeperLog.h"

zsummer::log4z::LoggerId ListKeeperLog::Id()
{
    static const zsummer::log4z::LoggerId id = zsummer::log4z::ILog4zManager::getRef().findLogger("listkeeper");
    return id;
}
