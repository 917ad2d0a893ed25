/*
 * Forwards the exported calls to the one MarketSingleton and returns its results unchanged, so
 * state, locking and argument checks belong to the objects behind it. The three speed-test calls
 * go one step further, to the tester that the singleton hands out. Only the release call does its
 * work here: it needs no singleton and frees whatever buffer it is given.
 */
#include "quotefeed/TZDCMarketApi.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"

namespace {

// No pointer is kept between calls. The result is dereferenced at once, so GetInstance has to
// return an object here.
MarketSingleton& market()
{
    return *MarketSingleton::GetInstance();
}

} // namespace

bool TZ_DCMarketStart()
{
    return market().Start();
}

void TZ_DCMarketStop()
{
    market().Stop();
}

int TZ_DCMarketCreateServer(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count, int start)
{
    return market().CreateServer(type, infos, count, start);
}

int TZ_DCMarketEndServer(int id)
{
    return market().EndServer(id);
}

int TZ_DCMarketGetLinkServer(int id, CTZDCMarketServerInfo& info)
{
    return market().GetLinkServer(id, info);
}

int TZ_DCMarketGetAllLinkServer(CTZDCMarketServerInfo*& infos, int*& states, int& count)
{
    return market().GetAllLinkServer(infos, states, count);
}

int TZ_DCMarketGetServerState(int id, int& state)
{
    return market().GetServerState(id, state);
}

int TZ_DCMarketGetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int id)
{
    return market().GetServerAccoutInfo(infos, count, id);
}

int TZ_DCMarketSendReqData(int id, char* head, char* codes, char* list2, char* list3, char* list4, char* list5)
{
    return market().SendReqData(id, head, codes, list2, list3, list4, list5);
}

int TZ_DCMarketGetMaintianData(int id, int dataType, char*& out, int& count, int reserved, char* codes,
                               int codeCount, TZ_ENUM_TICKDATA tick)
{
    return market().GetMaintianData(id, dataType, out, count, reserved, codes, codeCount, tick);
}

int TZ_DCMarketETFInfo(int id, char* code, int market, char*& head, char*& list, int reserved)
{
    return MarketSingleton::GetInstance()->ETFInfo(id, code, market, head, list, reserved);
}

int TZ_DCMarketAllETFInfo(int id, char*& out, int& count, int reserved)
{
    return market().AllETFInfo(id, out, count, reserved);
}

int TZ_DCMarketAddServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count)
{
    return market().AddServerInfo(type, infos, count);
}

int TZ_DCMarketDelServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* info)
{
    return market().DelServerInfo(type, info);
}

// The probes run on the tester's own API services, apart from the servers made through
// TZ_DCMarketCreateServer. Results are fetched later with TZ_DCMarketGetSpeedData, after the
// window named in head has been told.
int TZ_DCMarketSpeedServer(CTZDCMarketServerInfo* infos, int count, char* head)
{
    return market().SpeedTester().SpeedServer(infos, count, head);
}

int TZ_DCEndAllSpeedMarketServer()
{
    return market().SpeedTester().End();
}

int TZ_DCMarketGetSpeedData(char*& out, int& count)
{
    return market().SpeedTester().GetSpeedData(out, count);
}

int TZ_GetHKStockRoundLot(int market, std::string code)
{
    return MarketSingleton::GetInstance()->GetHKStockRoundLot(market, code);
}

// The flag is unnamed because it has no influence on how the buffer is freed. No destructors run,
// so a record type that owns memory must not be handed out this way.
void TZ_MarketReleaseData(void*& p, bool)
{
    if (!p)
        return;
    // Every buffer this library hands out is an array of plain records, the single server
    // record included, so the array release fits them all whatever the caller asks for.
    delete[] static_cast<char*>(p);
    // Clearing the caller's variable turns a second release through it into a no-op. Other copies
    // of the pointer are not cleared and must not be used again.
    p = nullptr;
}
