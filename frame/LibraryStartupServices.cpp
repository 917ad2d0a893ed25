#include "frame/LibraryStartupServices.h"

#include "platform/tradelink/TradeLink.h"
#include "quotefeed/TZDCMarketApi.h"

bool LibraryStartupServices::StartMarketData()
{
    return TZ_DCMarketStart();
}

void LibraryStartupServices::StartTrade()
{
    TZ_DCTradeStart();
}

void LibraryStartupServices::EndTradeSpeedTests()
{
    TZ_DCEndAllSpeedTradeServer();
}

void LibraryStartupServices::EndMarketSpeedTests()
{
    TZ_DCEndAllSpeedMarketServer();
}

void LibraryStartupServices::StopTrade()
{
    TZ_DCTradeStop();
}

void LibraryStartupServices::StopMarketData()
{
    TZ_DCMarketStop();
}
