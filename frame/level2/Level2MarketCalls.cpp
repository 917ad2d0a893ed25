/*
 * Forwards each virtual call to the matching export of the market-data library and hands its
 * result straight back, keeping no state of its own.
 */
#include "frame/level2/Level2MarketCalls.h"

#include "quotefeed/TZDCMarketApi.h"

int Level2MarketCalls::GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int serverId)
{
    return TZ_DCMarketGetServerAccoutInfo(infos, count, serverId);
}

int Level2MarketCalls::SendReqData(int serverId, char* head, char* codes)
{
    // Callers cannot set the four trailing arguments; they go out as null.
    return TZ_DCMarketSendReqData(serverId, head, codes, nullptr, nullptr, nullptr, nullptr);
}

int Level2MarketCalls::GetMaintianData(int serverId, int dataType, char*& out, int& count, char* codes,
                                       int codeCount)
{
    return TZ_DCMarketGetMaintianData(serverId, dataType, out, count, 0, codes, codeCount, TICKDATA_DEFAULT);
}

void Level2MarketCalls::ReleaseData(void*& p, bool isArray)
{
    TZ_MarketReleaseData(p, isArray);
}
