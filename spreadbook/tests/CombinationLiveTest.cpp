#include "BasketTradeWorld.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradelink/TradeLinkSessions.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "quotefeed/tests/Watchdog.h"
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace comb;
using namespace combtest;

namespace {

// The module as a user runs it: the exchange live on its own thread with the real clock, the
// market server's workers on, the demo account logged in on the simulated broker, and the
// window's own timers (the position list's poll, the tabs' refreshes) left running: nothing
// here runs a turn by hand. The position manager takes the broker's pushes on the
// simulation's thread while the window reads it on its own.
class CombinationLiveTest : public BasketTradeWorld
{
protected:
    void SetUp() override
    {
        fundbaskettest::ModuleWorld::SetUp();
        ASSERT_NO_FATAL_FAILURE(startLiveExchange(site));
        server = site.server;
        CTradeFunctionRouter::instance().answers().clear();
        CTradeRefreshPublisher::instance().clear();
        CSimStockFunctions::install();
        login = LoginDemoNormalAccount(
            [](const std::function<bool()>& c) { return testkit::processEventsUntil(c, std::chrono::seconds(20)); });
        TZ_COMPOS_DeleteAllArbPosByType(comb::ARB_POS_TYPE, 0);
        CBasketKeeper::SetFolders(baskets.path(), testkit::sourceDir() + "/resources/Data/TZBasketDefault.txt");
        ASSERT_EQ(TZMGR_Init(), 0);
    }
    void TearDown() override
    {
        window.reset();
        for (const auto& [code, market] : held)
            sim::SimExchange::instance().holdPrice(code, market, false);
        stopLiveExchange(site);
        server = nullptr;
        CBasketKeeper::SetFolders(QString(), QString());
        CombWorld::TearDown();
    }

    void openLive()
    {
        // the market server's code table and ETF lists come some time after its login: the
        // window is opened once the library holds them, as the frame opens it after the market
        // came up
        CTZMarketStock library;
        ASSERT_TRUE(waitFor([&] {
            library.GetMarketAccountInfo();
            char etf[] = "510050";
            char* head = nullptr;
            char* list = nullptr;
            if (library.GetMarketCodeTable() <= 0 || library.IsValidCode(etf) < 0)
                return false;
            TZ_DCMarketETFInfo(library.currentMarketServerId(), etf, sim::kMarketShanghai, head, list, 0);
            const bool listed = head && list;
            for (char* buffer : {head, list}) {
                void* handed = buffer;
                if (handed)
                    TZ_MarketReleaseData(handed, true);
            }
            return listed;
        }));
        open();
        trade = static_cast<comb::TZ_BasketTrade*>(window->lowerArea()->tradeArea()->tab(0));
        testkit::processEvents();
    }

    // Types the ETF's code once the tab knows it, and waits for the priced items.
    void typeLiveEtf(const char* code)
    {
        ASSERT_TRUE(waitFor([&] { return trade->IsValidCode(code) >= 0; }));
        // a refused code shows a box: answered, so that the test fails instead of hanging
        LibraryBoxAnswerer refusals;
        codeField()->setFocus();
        codeField()->setText(QString::fromLatin1(code));
        ASSERT_TRUE(waitFor([this] { return label("labelPosCountValue") != "-"; }))
            << refusals.texts.join('|').toStdString();
        EXPECT_TRUE(refusals.texts.isEmpty()) << refusals.texts.join('|').toStdString();
    }

    // The ETF's constituents keep their prices, so that the orders at the book fill.
    void holdConstituents(const char* etf)
    {
        sim::EtfBasket listed;
        ASSERT_TRUE(sim::SimExchange::instance().findEtf(etf, sim::kMarketShanghai, listed));
        for (const sim::EtfComponent& component : listed.components)
            if (sim::SimExchange::instance().holdPrice(component.code, component.market, true))
                held.emplace_back(component.code, component.market);
    }

    static bool waitFor(const std::function<bool()>& condition, int seconds = 30)
    {
        return testkit::processEventsUntil(condition, std::chrono::seconds(seconds));
    }

    // The records the position list shows now, as its own poll last read them.
    std::vector<ArbPositionRecord> listed()
    {
        TZ_QListView* model = window->positionList()->model();
        std::vector<ArbPositionRecord> records;
        for (int row = 0; row < model->rowCount(); ++row) {
            ArbPositionRecord record;
            std::memcpy(&record, model->getItemData(row), sizeof record);
            records.push_back(record);
        }
        return records;
    }

    fundbaskettest::StockMarketSite site;
    DemoAccountLogin login;
    std::vector<std::pair<std::string, int>> held;
};

} // namespace

TEST_F(CombinationLiveTest, ABasketBoughtOnTheLiveMarketFillsThroughThePushesAndThePositionListFollowsTheManagerOnItsOwnPoll)
{
    holdConstituents("510050");
    ASSERT_NO_FATAL_FAILURE(openLive());
    ASSERT_NO_FATAL_FAILURE(typeLiveEtf("510050"));
    {
        LibraryBoxAnswerer answerer;
        trade->findChild<QPushButton*>("btnTrade")->click();
        EXPECT_FALSE(answerer.texts.isEmpty()) << "the suspended constituent is told as not sent";
    }
    const std::vector<ArbPositionRecord> made = positions();
    ASSERT_EQ(made.size(), 1u);
    const std::string id(made[0].id);

    // the broker's fills reach the manager as pushes: every component that was sent opens,
    // and the suspended one, never sent, keeps the position from being opened
    const auto sentAllOpened = [&] {
        char* records = nullptr;
        int count = 0;
        bool all = TZ_COMPOS_GetAllComTradeInfo_1(comb::ARB_POS_TYPE, id, &records, &count) && records && count > 0;
        bool waiting = false;
        for (int i = 0; all && i < count; ++i) {
            ComTradeInfoRecord row;
            std::memcpy(&row, records + std::size_t(i) * sizeof row, sizeof row);
            if (row.openOrderQty > 0)
                all = row.opened >= row.targetQty;
            else
                waiting = waiting || row.toOpen > 0;
        }
        TZ_COMPOS_ReleasePtr(&records, 1);
        return all && waiting;
    };
    ASSERT_TRUE(waitFor(sentAllOpened)) << "status " << int(positionRecord(id).status);
    EXPECT_EQ(int(positionRecord(id).status), ARBPOS_OPENING);
    // the list follows: its figures come from the manager's record
    ASSERT_TRUE(waitFor([&] {
        const std::vector<ArbPositionRecord> shown = listed();
        return shown.size() == 1 && shown[0].tradedAmount == positionRecord(id).tradedAmount;
    }));
    // the record is packed: its figures are read into aligned values
    const ArbPositionRecord shown = listed()[0];
    const double opened = shown.openProgress, traded = shown.tradedAmount;
    EXPECT_GT(opened, 0.0);
    EXPECT_LT(opened, 100.0);
    EXPECT_GT(traded, 0.0);

    // a change made in the manager alone reaches the list through its own poll
    ASSERT_TRUE(TZ_COMPOS_SetArbPosName(comb::ARB_POS_TYPE, id, "live-1"));
    ASSERT_TRUE(waitFor([&] {
        const std::vector<ArbPositionRecord> now = listed();
        return now.size() == 1 && std::string(now[0].name, strnlen(now[0].name, sizeof now[0].name)) == "live-1";
    }, 10));
}

// The window opened and closed again while its timers run, the exchange pushes the fills of the
// baskets it bought to the position manager, and the trade link drops with the refreshes of
// those orders in flight and is relinked by the link's own worker. It ends with no sanitizer
// report and nothing of a closed window touched afterwards; the watchdog turns a deadlock into
// a failure.
TEST_F(CombinationLiveTest, WindowsOpenAndCloseWhileTheManagerTakesPushesAndTheTradeLinkDropsAndRelinks)
{
    Watchdog watchdog("the combination module's open and close rounds", std::chrono::seconds(150));
    holdConstituents("510050");
    // kept as the login dialog keeps them, so that the server logs the account in again
    const tradelink::LoginCredentials credentials{"880001", "111111"};
    ASSERT_TRUE(tradelink::setLoggedIn(login.serverId, tradelink::sessionOf(login.serverId),
                                       reinterpret_cast<const char*>(&login.account), &credentials));
    const sim::SessionId firstSession = tradelink::sessionOf(login.serverId);
    ASSERT_NE(firstSession, 0u);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(openLive());
        ASSERT_NO_FATAL_FAILURE(typeLiveEtf("510050"));
        {
            LibraryBoxAnswerer answerer;
            trade->findChild<QPushButton*>("btnTrade")->click();
        }
        if (round == 1)
            sim::SimExchange::instance().dropLink(tradelink::linkOf(login.serverId));
        testkit::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        window.reset();
        trade = nullptr;
        testkit::processEvents();
    }
    // the link's worker logs in again; the manager keeps every position it made
    ASSERT_TRUE(waitFor([&] {
        const sim::LinkId link = tradelink::linkOf(login.serverId);
        const sim::SessionId session = tradelink::sessionOf(login.serverId);
        return link != 0 && sim::SimExchange::instance().linkAnswers(link) && session != firstSession
               && sim::SimExchange::instance().sessionAlive(session);
    }, 20));
    // a round whose window opened while the link was down was refused its orders
    const std::size_t made = positions().size();
    EXPECT_GE(made, 2u);
    // and a window opened afterwards shows them
    ASSERT_NO_FATAL_FAILURE(openLive());
    ASSERT_TRUE(waitFor([&] { return listed().size() == made; }, 10));
}
