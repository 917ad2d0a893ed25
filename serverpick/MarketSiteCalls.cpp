/*
 * Each method passes its arguments unchanged to one export of the market-data library, and those
 * with a result return the library's own code. The methods keep no state and check nothing, so the
 * library's rules for arguments and buffers apply directly to the callers.
 */
#include "serverpick/MarketSiteCalls.h"

#include "quotefeed/TZDCMarketApi.h"

namespace serverpick {

int MarketSiteCalls::GetAllLinkServer(CTZDCMarketServerInfo*& infos, int*& states, int& count)
{
    return TZ_DCMarketGetAllLinkServer(infos, states, count);
}

int MarketSiteCalls::GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int serverId)
{
    return TZ_DCMarketGetServerAccoutInfo(infos, count, serverId);
}

int MarketSiteCalls::EndServer(int serverId)
{
    return TZ_DCMarketEndServer(serverId);
}

int MarketSiteCalls::CreateServer(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count, int start)
{
    return TZ_DCMarketCreateServer(type, infos, count, start);
}

int MarketSiteCalls::AddServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count)
{
    return TZ_DCMarketAddServerInfo(type, infos, count);
}

int MarketSiteCalls::DelServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* info)
{
    return TZ_DCMarketDelServerInfo(type, info);
}

int MarketSiteCalls::SpeedServer(CTZDCMarketServerInfo* infos, int count, char* head)
{
    return TZ_DCMarketSpeedServer(infos, count, head);
}

int MarketSiteCalls::GetSpeedData(char*& data, int& count)
{
    return TZ_DCMarketGetSpeedData(data, count);
}

// Takes the pointer by reference, so the library works on the caller's own variable; a typed
// pointer must first be put into a void* variable to bind here.
void MarketSiteCalls::ReleaseData(void*& p, bool isArray)
{
    TZ_MarketReleaseData(p, isArray);
}

} // namespace serverpick
