#include "frame/LibraryStartupServices.h"

#include "platform/tradehub/CSimFundFunctions.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"
#include "platform/tradelink/TradeLink.h"
#include "quotefeed/TZDCMarketApi.h"

bool LibraryStartupServices::StartMarketData()
{
    return TZ_DCMarketStart();
}

void LibraryStartupServices::StartTrade()
{
    TZ_DCTradeStart();
    // the holdings tabs read the funds that the connection's refresh keeps up to date, the
    // trading modules the holdings, orders and fills
    CSimFundFunctions::install();
    CSimStockFunctions::install();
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
