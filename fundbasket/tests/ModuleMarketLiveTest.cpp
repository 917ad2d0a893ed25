#include "FundbasketTestSupport.h"

#include "fundbasket/main/fundbasket.h"
#include "fundbasket/workers/marketoperate.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QElapsedTimer>
#include <cstring>
#include <map>
#include <memory>

using namespace fundbaskettest;

// The terminal as a user runs it: the exchange live on its own thread with the real clock,
// the market-data servers' own workers, and the module opened through the window registry
// after a demo login; the worker's own 200 ms timer drives the cycle.
class ModuleMarketLiveTest : public ModuleWorld
{
protected:
    void SetUp() override
    {
        ModuleWorld::SetUp();
        win32::setClock(nullptr);
        sim::SimSettings settings = sim::SimExchange::instance().settings();
        settings.deterministic = false;
        settings.clock = nullptr;
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        ASSERT_TRUE(sim::SimExchange::instance().start());
        CTZ_DCMarketServer::SetWorkersEnabled(true);
        MarketSingleton::SetServerFactory([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
            server = new CMarketServerStock(type, name);
            return server;
        });
        ASSERT_TRUE(TZ_DCMarketStart());
        CTZDCMarketServerInfo site;
        std::memset(&site, 0, sizeof site);
        std::strcpy(site.address, "127.0.0.1");
        site.port = 7701;
        site.marketType = TZDCMARKET_STOCK;
        ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0), 0);
        ASSERT_TRUE(server);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return server->IsLoggedIn(); }, std::chrono::seconds(20)));
        logInNormalAccount();
    }

    void TearDown() override
    {
        window.reset();
        TZ_DCMarketEndServer(-1);
        quotewire::testing::settle();
        MarketSingleton::SetServerFactory(nullptr);
        sim::SimExchange::instance().stop();
        win32::setClock(&clock);
        ModuleWorld::TearDown();
    }

    CTZ_DCMarketServer* server = nullptr;
    QWidget tabHost;
    std::unique_ptr<fundbasket> window;
};

TEST_F(ModuleMarketLiveTest, TheEtfListsArriveEveryCycleAndMoveWithTheMarket)
{
    void* widget = nullptr;
    bool isNew = false;
    TZ_ActivaQtWidget(0, 20000, 20101, &tabHost, widget, isNew);
    window.reset(qobject_cast<fundbasket*>(static_cast<QWidget*>(widget)));
    ASSERT_TRUE(window);
    MarketOperate* market = window->dataManager().marketOperate();

    QObject receiver;
    std::vector<qint64> arrivals;
    std::vector<std::map<std::string, std::uint32_t>> prices;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(market, &MarketOperate::etfListDataUpdated, &receiver,
                     [&](QList<ETFMonitor> shenzhen, QList<ETFMonitor> shanghai) {
                         arrivals.push_back(elapsed.elapsed());
                         std::map<std::string, std::uint32_t> shown;
                         for (const QList<ETFMonitor>* list : {&shenzhen, &shanghai}) {
                             for (const ETFMonitor& row : *list)
                                 shown[std::string(row.code, strnlen(row.code, 24))] = row.lastPrice;
                         }
                         prices.push_back(shown);
                     });
    // prices move once a second: a few seconds of cycles
    ASSERT_TRUE(testkit::processEventsUntil([&] { return arrivals.size() >= 8 && elapsed.elapsed() > 3500; },
                                            std::chrono::seconds(30)));
    // one emission per cycle: never two within 200 ms
    for (size_t i = 1; i < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 150) << "emission " << i;
    ASSERT_FALSE(prices.front().empty());
    EXPECT_EQ(prices.front().count("510300"), 1u);
    bool moved = false;
    for (const auto& [code, price] : prices.back())
        moved = moved || (prices.front().count(code) && prices.front().at(code) != price);
    EXPECT_TRUE(moved) << "no ETF price changed between the first and the last list";
}
