#include "platform/prefstore/PrefStore.h"

#include <atomic>

namespace {

std::atomic<bool> settingsLoaded{false};

} // namespace

int TZ_InitTrdSet()
{
    settingsLoaded = true;
    return 0;
}

bool TZ_IsTrdSetInit()
{
    return settingsLoaded;
}
