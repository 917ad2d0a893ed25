/*
 * Counts the open starts under one process-wide mutex; the environment is up exactly while that
 * count is above zero.
 */
#include "platform/linkenv/CTZ_NetEnvironment.h"

#include <mutex>

namespace {

std::mutex environmentLock;
int openStarts = 0;

} // namespace

bool CTZ_NetEnvironment::start_net_environment()
{
    std::lock_guard<std::mutex> lock(environmentLock);
    ++openStarts;
    return true;
}

bool CTZ_NetEnvironment::stop_net_environment()
{
    std::lock_guard<std::mutex> lock(environmentLock);
    // Going below zero would swallow the next start: from -1 it would only reach 0, and is_started
    // would stay false.
    if (openStarts == 0)
        return false;
    --openStarts;
    return true;
}

bool CTZ_NetEnvironment::is_started()
{
    std::lock_guard<std::mutex> lock(environmentLock);
    return openStarts > 0;
}
