/*
 * Brings the market library up against the simulated exchange running by itself, lets a stock
 * server connect and log in through its own workers while the test merely waits, and then stops
 * the library and asks for the server's state once more. The exchange settings, the worker switch
 * and the server factory are shared by the whole process, so they are set before the server is
 * created.
 */
#include "platform/quotewire/MDApi.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"

#include <gtest/gtest.h>

#include <cstring>

// The library as the terminal runs it: the exchange live on its own thread, the real clock and
// the servers' own workers.
TEST(LiveExchange, StockServerConnectsAndLogsInOnItsOwn)
{
    sim::SimSettings settings;
    settings.log = [](const std::string&) {};
    sim::SimExchange::instance().reset(settings);
    CTZ_DCMarketServer::SetWorkersEnabled(true);
    CTZ_DCMarketServer* created = nullptr;
    MarketSingleton::SetServerFactory([&](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
        created = new CMarketServerStock(type, name);
        return created;
    });
    ASSERT_TRUE(TZ_DCMarketStart());

    CTZDCMarketServerInfo site;
    std::memset(&site, 0, sizeof(site));
    std::strcpy(site.address, "127.0.0.1");
    site.port = 7701;
    site.marketType = TZDCMARKET_STOCK;
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0), 0);
    ASSERT_NE(created, nullptr);
    // The handle is noted while the server exists, because the state query after the stop goes by
    // this number and not by the pointer.
    const int id = created->ServiceHandle();

    EXPECT_TRUE(testkit::processEventsUntil([&] { return created->IsLoggedIn(); }, std::chrono::seconds(10)));
    int state = 0;
    EXPECT_EQ(TZ_DCMarketGetServerState(id, state), 0);
    EXPECT_EQ(state, 1);

    TZ_DCMarketStop();
    // The same query that gave 0 before the stop now gives -1, so a stopped server's handle is no
    // longer answered for.
    EXPECT_EQ(TZ_DCMarketGetServerState(id, state), -1);
    MarketSingleton::SetServerFactory(nullptr);
    sim::SimExchange::instance().stop();
}
