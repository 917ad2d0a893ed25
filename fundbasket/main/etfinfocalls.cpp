/*
 * Passes the request for an ETF's list and the release of its buffers to the market-data library,
 * or to a replacement object while one is installed.
 */
#include "fundbasket/main/etfinfocalls.h"

#include "quotefeed/TZDCMarketApi.h"
#include <atomic>

namespace {

EtfInfoCalls libraryCalls;
std::atomic<EtfInfoCalls*> installed{nullptr};

} // namespace

EtfInfoCalls& EtfInfoCalls::current()
{
    // Loaded once, so the pointer tested is the pointer used.
    EtfInfoCalls* calls = installed.load();
    return calls ? *calls : libraryCalls;
}

void EtfInfoCalls::install(EtfInfoCalls* calls)
{
    installed.store(calls);
}

int EtfInfoCalls::etfInfo(int serverId, char* etfCode, int market, char*& head, char*& list)
{
    return TZ_DCMarketETFInfo(serverId, etfCode, market, head, list, 0);
}

void EtfInfoCalls::release(void*& buffer)
{
    TZ_MarketReleaseData(buffer, true);
}
