/*
 * Requests index snapshots from the market-data side and reads them back, with the protocol
 * arguments fixed here. SendIndexRequest names the window and message for the answer, and
 * GetIndexData then fetches the data.
 */
#include "frame/status/IndexMarketCalls.h"

#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "quotefeed/TZDCMarketApi.h"

namespace {

// Shared by request and read, so that both mean the same data.
constexpr int kIndexSnapshot = 1102;

} // namespace

int IndexMarketCalls::GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count)
{
    return TZ_DCMarketGetServerAccoutInfo(infos, count, 0);
}

int IndexMarketCalls::SendIndexRequest(int serverId, HWND window, STTZ_SecurityCode* codes, int count)
{
    // Five parameter blocks are described but only the first is filled: 3 codes give counts {3, 0,
    // 0, 0, 0}.
    int counts[5] = {count, 0, 0, 0, 0};
    int sizes[5] = {int(sizeof(STTZ_SecurityCode)), 0, 0, 0, 0};
    return CTZ_MarketManager::SendMarketRequset(serverId, window, kIndexSnapshot, counts, 5, sizes, 5, 1,
                                                reinterpret_cast<char*>(codes), nullptr, nullptr, nullptr, nullptr,
                                                0, nullptr, WM_MARKET_ANSWER);
}

int IndexMarketCalls::GetIndexData(int serverId, char*& out, int& count, STTZ_SecurityCode* codes, int codeCount)
{
    return TZ_DCMarketGetMaintianData(serverId, kIndexSnapshot, out, count, 0, reinterpret_cast<char*>(codes),
                                      codeCount, TICKDATA_DEFAULT);
}

void IndexMarketCalls::ReleaseData(void*& p, bool isArray)
{
    TZ_MarketReleaseData(p, isArray);
}
