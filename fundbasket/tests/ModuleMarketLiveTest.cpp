#include "FundbasketTestSupport.h"

#include "fundbasket/main/fundbasket.h"
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/tradeoperate.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QElapsedTimer>
#include <QMetaObject>
#include <QVariantList>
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

    // The module's window as the frame opens it from the T0 menu.
    void openModule()
    {
        void* widget = nullptr;
        bool isNew = false;
        TZ_ActivaQtWidget(0, 20000, 20101, &tabHost, widget, isNew);
        window.reset(qobject_cast<fundbasket*>(static_cast<QWidget*>(widget)));
        ASSERT_TRUE(window);
    }

    CTZ_DCMarketServer* server = nullptr;
    QWidget tabHost;
    std::unique_ptr<fundbasket> window;
};

TEST_F(ModuleMarketLiveTest, TheEtfListsArriveEveryCycleAndMoveWithTheMarket)
{
    ASSERT_NO_FATAL_FAILURE(openModule());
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

TEST_F(ModuleMarketLiveTest, ChoosingAnEtfShowsItsConstituentsHoldingsAndFundFiguresThatMoveWithTheMarket)
{
    ASSERT_NO_FATAL_FAILURE(openModule());
    MarketOperate* market = window->dataManager().marketOperate();
    TradeOperate* trade = window->dataManager().tradeOperate();

    QObject receiver;
    int lists = 0;
    QList<BasketListInfo> rows;
    std::vector<QVariantList> benefits;
    QObject::connect(market, &MarketOperate::etfListDataUpdated, &receiver,
                     [&](QList<ETFMonitor>, QList<ETFMonitor>) { ++lists; });
    QObject::connect(market, &MarketOperate::basketDataUpdated, &receiver,
                     [&](QList<BasketListInfo> basket) { rows = basket; });
    QObject::connect(market, &MarketOperate::benefitInfoUpdated, &receiver,
                     [&](QVariantList benefit) { benefits.push_back(benefit); });
    ASSERT_TRUE(testkit::processEventsUntil([&] { return lists > 0; }, std::chrono::seconds(20)));

    // the account's holdings as the trade base holds them
    QMetaObject::invokeMethod(trade, [trade] { trade->ReqHoldData(trade->replyWindow()); }, Qt::BlockingQueuedConnection);

    QByteArray code(24, '\0');
    std::memcpy(code.data(), "510050", 6);
    QMetaObject::invokeMethod(market, "updateBasketDataCode", Qt::QueuedConnection, Q_ARG(QByteArray, code));
    auto priced = [&] {
        int withPrice = 0;
        for (const BasketListInfo& row : rows)
            withPrice += row.lastPrice > 0 ? 1 : 0;
        return !rows.isEmpty() && withPrice == rows.size();
    };
    ASSERT_TRUE(testkit::processEventsUntil(priced, std::chrono::seconds(20)));

    EtfFullInfo info;
    ASSERT_TRUE(market->getEtfInfo("510050", &info.head, info.components));
    ASSERT_EQ(rows.size(), int(info.components.size()));
    std::map<std::string, CTZStockAnsFun0302> held;
    QMetaObject::invokeMethod(
        trade,
        [&] {
            trade->GetHoldData();
            for (int i = 0; trade->GetAnsFun0302Ptr() && i < trade->GetAnsFun0302Num(); ++i)
                held[std::string(trade->GetAnsFun0302Ptr()[i].code)] = trade->GetAnsFun0302Ptr()[i];
        },
        Qt::BlockingQueuedConnection);
    for (int i = 0; i < rows.size(); ++i) {
        const BasketListInfo row = rows[i];
        SCOPED_TRACE(row.code);
        EXPECT_EQ(std::string(row.code), std::string(info.components[size_t(i)].code));
        CTZDCM_struStockMarketData snapshot;
        ASSERT_TRUE(market->findSnapshot(row.code, &snapshot));
        const std::int64_t low = snapshot.limitDown, high = snapshot.limitUp;
        for (std::int64_t price : {std::int64_t(row.lastPrice), std::int64_t(row.buyPrice), std::int64_t(row.sellPrice)}) {
            if (price == 0)
                continue;
            if (low > 0)
                EXPECT_GE(price, low);
            if (high > 0)
                EXPECT_LE(price, high);
        }
        const auto found = held.find(row.code);
        EXPECT_EQ(std::int64_t(row.holdQty), found == held.end() ? 0 : std::int64_t(found->second.shareBalance));
        EXPECT_EQ(std::int64_t(row.redeemableQty), found == held.end() ? 0 : std::int64_t(found->second.redeemable));
    }

    // the fund figures of every computation, over a few seconds of market
    benefits.clear();
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(testkit::processEventsUntil([&] { return elapsed.elapsed() > 4000 && benefits.size() >= 4; },
                                            std::chrono::seconds(30)));
    ASSERT_EQ(benefits.front().size(), 14);
    EXPECT_GT(benefits.front()[1].toDouble(), 0) << "IOPV";
    EXPECT_GT(benefits.front()[2].toDouble(), 0) << "DIOPV";
    bool iopvMoved = false, diopvMoved = false;
    for (const QVariantList& later : benefits) {
        iopvMoved = iopvMoved || later[1].toDouble() != benefits.front()[1].toDouble();
        diopvMoved = diopvMoved || later[2].toDouble() != benefits.front()[2].toDouble();
    }
    EXPECT_TRUE(iopvMoved);
    EXPECT_TRUE(diopvMoved);
}
