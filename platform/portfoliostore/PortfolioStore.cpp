#include "platform/portfoliostore/PortfolioStore.h"

#include <atomic>

namespace {

std::atomic<bool> managerOpen{false};

} // namespace

int TZ_COMPOS_Init()
{
    managerOpen = true;
    return 0;
}

int TZ_COMPOS_UnInit()
{
    return managerOpen.exchange(false) ? 0 : -1;
}

bool TZ_COMPOS_IsInit()
{
    return managerOpen;
}
