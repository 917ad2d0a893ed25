#include "frame/startup/LibraryStartupServices.h"

#include "frame/startup/AppConfig.h"
#include "frame/startup/TradeBackEndLoader.h"
#include "platform/tradelink/TradeLink.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QCoreApplication>
#include <QDebug>

bool LibraryStartupServices::StartMarketData()
{
    return TZ_DCMarketStart();
}

void LibraryStartupServices::StartTrade()
{
    TZ_DCTradeStart();
    // the back end serves the logins, the funds that the holdings tabs read and the holdings,
    // orders and fills of the trading modules
    QString error;
    const QString adapter = TradeBackEndLoader::AdapterName();
    if (!TradeBackEndLoader::Install(QCoreApplication::applicationDirPath(), adapter, error))
        qWarning() << "trade back end" << adapter << "not installed:" << error;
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
