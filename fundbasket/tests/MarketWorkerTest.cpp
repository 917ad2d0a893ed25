#include "FundbasketTestSupport.h"
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/tradesetparams.h"
#include "platform/prefstore/PrefStore.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "include/MarketTypes.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/ThreadOrder.h"
#include "platform/win32/WindowMessages.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>

namespace {

using fundbaskettest::codeField;
using fundbaskettest::codeOf;

// An order panel's window: keeps a copy of every snapshot the market worker posts.
class PanelStandIn : public QWidget
{
public:
    std::vector<CTZDCM_struStockMarketData> snapshots;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        if (eventType == "windows_generic_MSG" && msg && msg->message == WM_STOCK_SNAPSHOT && msg->wParam) {
            CTZDCM_struStockMarketData copy;
            std::memcpy(&copy, reinterpret_cast<const void*>(msg->wParam), sizeof copy);
            snapshots.push_back(copy);
            return true;
        }
        return QWidget::nativeEvent(eventType, message, result);
    }
};

// Fee values of the trade settings: by default Shanghai p0 .. p12 as 0.10 .. 0.22, Shenzhen as
// 1.0 .. 2.2.
class FixtureFees : public TradeSetParams
{
public:
    FixtureFees()
    {
        for (int i = 0; i < TRADESET_FEE_VALUES; ++i) {
            block.shanghai[i] = 0.10 + 0.01 * i;
            block.shenzhen[i] = 1.0 + 0.1 * i;
        }
        install(this);
        ConfigManager::instance()->reloadFeeRates();
    }
    explicit FixtureFees(const TradeSetFeeBlock& fees)
        : block(fees)
    {
        install(this);
        ConfigManager::instance()->reloadFeeRates();
    }
    ~FixtureFees() override
    {
        install(nullptr);
        ConfigManager::instance()->reloadFeeRates();
    }
    QByteArray param(int parameter) override
    {
        if (parameter != TRADESET_PARAM_FEES)
            return TradeSetParams::param(parameter);
        return QByteArray(reinterpret_cast<const char*>(&block), sizeof block);
    }

    TradeSetFeeBlock block{};
};

} // namespace

// The market worker in the worker thread of a real message bridge, over the market-data
// library on the simulated exchange in deterministic mode. The 200 ms timer is off: the test
// runs the cycle's ticks itself, and moves the exchange and the clock in between.
class MarketWorkerTest : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        MarketOperate::setTimersEnabled(false);
    }

    void TearDown() override
    {
        closeWindow();
        MarketOperate::setTimersEnabled(true);
        SnapshotFixture::TearDown();
    }

    void openWindow()
    {
        bridge = std::make_unique<DataManager>(&owner);
        market = bridge->marketOperate();
        QObject::connect(market, &MarketOperate::etfListDataUpdated, &receiver,
                         [this](QList<ETFMonitor> shenzhen, QList<ETFMonitor> shanghai) {
                             lists.push_back({shenzhen, shanghai});
                         });
        ASSERT_TRUE(testkit::processEventsUntil([&] { return market->initAttempts() > 0; }));
        noteState();
    }

    void closeWindow()
    {
        bridge.reset();
        market = nullptr;
    }

    // Runs work in the worker thread and waits for it.
    void inWorker(const std::function<void()>& work)
    {
        win32::invokeAcross(market, work, Qt::BlockingQueuedConnection);
    }

    // Moves the exchange and the clock on, lets the servers answer and the answers reach the
    // bridge and the worker.
    void pump(int ms)
    {
        Step(ms);
        if (stock) {
            stock->OnFastTimer();
            ASSERT_TRUE(quotewire::testing::settle());
        }
        testkit::processEvents();
        inWorker([] {});
        testkit::processEvents();
    }

    void tick()
    {
        inWorker([this] { market->cycleTick(); });
        noteState();
    }

    void noteState()
    {
        const int state = market->cycleState();
        if (states.empty() || states.back() != state)
            states.push_back(state);
    }

    // Ticks every 200 ms until the condition holds; false after maxTicks.
    bool cycleUntil(const std::function<bool()>& condition, int maxTicks = 400)
    {
        for (int i = 0; i < maxTicks; ++i) {
            if (condition())
                return true;
            tick();
            for (int part = 0; part < 4; ++part) {
                pump(50);
                noteState();
            }
        }
        return condition();
    }

    void logInStock() { stock = LoggedIn(TZDCMARKET_STOCK); }

    // A market answer head of a data type, as the library posts it to the bridge.
    void postAnswer(int dataType)
    {
        AnswerHead head;
        std::memset(&head, 0, sizeof head);
        head.size = ANSWER_HEAD_SIZE;
        head.id = dataType;
        SendMessage(win32::handleOf(bridge.get()), WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&head), 0);
        inWorker([] {});
    }

    std::vector<std::string> listedEtfs(int market)
    {
        char* heads = nullptr;
        int count = 0;
        std::vector<std::string> codes;
        if (TZ_DCMarketAllETFInfo(stock->ServiceHandle(), heads, count, 0) == 0) {
            const auto* records = reinterpret_cast<const CTZMD_struETFRedemptionHead*>(heads);
            for (int i = 0; i < count; ++i) {
                if (records[i].market == market)
                    codes.push_back(codeOf(records[i].code));
            }
        }
        void* block = heads;
        TZ_MarketReleaseData(block, true);
        return codes;
    }

    CTZ_DCMarketServer* stock = nullptr;
    QWidget owner;
    QObject receiver;
    std::unique_ptr<DataManager> bridge;
    MarketOperate* market = nullptr;
    std::vector<std::pair<QList<ETFMonitor>, QList<ETFMonitor>>> lists;
    std::vector<int> states;
};

TEST_F(MarketWorkerTest, TheCycleRunsItsFiveStatesAndEmitsBothListsOncePerCycle)
{
    FixtureFees fees;
    logInStock();
    openWindow();
    ASSERT_TRUE(cycleUntil([&] { return lists.size() >= 2; }));
    // two whole cycles: 0 1 2 3 4, twice, one emission each
    ASSERT_GE(states.size(), 10u);
    EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + 10), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
    EXPECT_EQ(+lists.size(), 2u);

    const auto& [shenzhen, shanghai] = lists.back();
    std::set<std::string> shown;
    for (const ETFMonitor& row : shenzhen) {
        EXPECT_EQ(+row.market, 0);
        shown.insert(codeOf(row.code));
    }
    for (const ETFMonitor& row : shanghai) {
        EXPECT_EQ(+row.market, 1);
        shown.insert(codeOf(row.code));
    }
    for (int m : {0, 1}) {
        for (const std::string& code : listedEtfs(m)) {
            SCOPED_TRACE(code);
            const bool moneyFund = code.rfind("5116", 0) == 0 || code.rfind("5117", 0) == 0 || code.rfind("5119", 0) == 0;
            EXPECT_EQ(shown.count(code), moneyFund ? 0u : 1u);
        }
    }
    // the money fund has its row but is not shown
    const std::vector<ETFMonitor> rows = market->etfRows();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const ETFMonitor& r) { return codeOf(r.code) == "511990"; }));
    EXPECT_EQ(shown.count("511990"), 0u);

    for (const ETFMonitor& row : shenzhen) {
        if (codeOf(row.code) == "159967") {
            // Shenzhen stocks and the cash line: not arbitraged here
            EXPECT_EQ(+row.arbitrageable, 0);
            EXPECT_EQ(+row.premiumProfit, 0.0);
            EXPECT_EQ(+row.discountProfit, 0.0);
        }
        if (codeOf(row.code) == "159925") {
            EXPECT_EQ(+row.arbitrageable, 1);
        }
    }
    // fees by the trade settings' values: the ETF sell rate p6 and component buy rate p0 on the
    // premium side, the ETF buy rate p5 and the component sell rates p2 and p4 on the discount side
    auto expectFees = [](const ETFMonitor& row, double p0, double p2, double p4, double p5, double p6) {
        const double premiumFee = row.etfPremiumBookValue * p6 / 1000 + row.stockPremiumBookValue * p0 / 1000;
        const double discountFee = row.etfDiscountBookValue * p5 / 1000 + row.stockDiscountBookValue * (p2 + p4) / 1000;
        EXPECT_NEAR(+row.premiumFee, premiumFee, 1e-9);
        EXPECT_NEAR(+row.discountFee, discountFee, 1e-9);
        if (row.arbitrageable) {
            EXPECT_NEAR(+row.premiumProfit, row.etfPremiumBookValue - row.stockPremiumBookValue - premiumFee, 1e-9);
            EXPECT_NEAR(+row.discountProfit, row.stockDiscountBookValue - row.etfDiscountBookValue - discountFee, 1e-9);
        }
    };
    for (const ETFMonitor& row : shenzhen)
        expectFees(row, 1.0, 1.2, 1.4, 1.5, 1.6);
    for (const ETFMonitor& row : shanghai)
        expectFees(row, 0.10, 0.12, 0.14, 0.15, 0.16);
    for (const ETFMonitor& row : shanghai) {
        if (codeOf(row.code) == "510300") {
            EXPECT_GT(+row.lastPrice, 0u);
            EXPECT_GT(+row.iopv, 0);
            EXPECT_GT(+row.minCreationValue, 0.0);
            EXPECT_NE(+row.etfPremiumBookValue, 0.0);
        }
    }
    // the settings store got both lists of all ETFs
    EXPECT_FALSE(ConfigManager::instance()->szEtfCodes().empty());
    EXPECT_FALSE(ConfigManager::instance()->shEtfCodes().empty());
}

TEST_F(MarketWorkerTest, ASnapshotAnswerOutsideItsWaitRefreshesWithoutChangingTheState)
{
    logInStock();
    openWindow();
    for (int state : {2, 3, 4, 0}) {
        SCOPED_TRACE(state);
        // state 3 lasts only until the monitor answer is delivered: a tick in state 2 with
        // nothing delivered after it
        ASSERT_TRUE(cycleUntil([&] { return market->cycleState() == (state == 3 ? 2 : state); }));
        if (state == 3)
            tick();
        postAnswer(1101);
        EXPECT_EQ(market->cycleState(), state);
        EXPECT_GT(market->etfSnapshotCount(), 0);
    }
    // in state 1 the same answer moves the cycle on
    ASSERT_TRUE(cycleUntil([&] { return market->cycleState() == 0; }));
    tick();
    ASSERT_EQ(market->cycleState(), 1);
    postAnswer(1101);
    EXPECT_EQ(market->cycleState(), 2);
    // a failed answer and an unknown type are dropped
    AnswerHead failed;
    std::memset(&failed, 0, sizeof failed);
    failed.size = ANSWER_HEAD_SIZE;
    failed.id = 6302;
    failed.result = -1;
    tick();
    ASSERT_EQ(market->cycleState(), 3);
    SendMessage(win32::handleOf(bridge.get()), WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&failed), 0);
    postAnswer(4242);
    EXPECT_EQ(market->cycleState(), 3);
}

TEST_F(MarketWorkerTest, WithTheStockServerDownTheMarketIsAskedAgainEvery400MsAndTheCycleWaits)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    for (int i = 0; i < 3; ++i)
        SetSiteUp(i, false);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    openWindow();
    EXPECT_EQ(market->initAttempts(), 1);
    for (int i = 0; i < 10; ++i) {
        m_clock.advance(200);
        tick();
    }
    // 2000 ms: five more attempts, none of which found the market
    EXPECT_EQ(market->initAttempts(), 6);
    EXPECT_EQ(states, std::vector<int>{0});
    EXPECT_TRUE(lists.empty());
    STTZ_SecurityCode found;
    EXPECT_FALSE(market->findStockCode("600000", &found));
}

TEST_F(MarketWorkerTest, AWindowOpenedBeforeTheListsCameShowsThemOnceTheyDo)
{
    openWindow();
    for (int i = 0; i < 5; ++i) {
        m_clock.advance(200);
        tick();
    }
    EXPECT_EQ(market->cycleState(), 0);
    logInStock();
    ASSERT_TRUE(cycleUntil([&] { return !lists.empty(); }));
    EXPECT_FALSE(lists.back().second.isEmpty());
    EXPECT_TRUE(market->findStockCode("600000", nullptr));
    EXPECT_TRUE(market->isEtfCode("510300"));
    EXPECT_FALSE(market->isEtfCode("600000"));
}

TEST_F(MarketWorkerTest, AWaitWithoutAnswerAsksAgainAfterFiveSeconds)
{
    logInStock();
    openWindow();
    ASSERT_TRUE(cycleUntil([&] { return market->cycleState() == 2; }));
    tick();
    ASSERT_EQ(market->cycleState(), 3);
    // no answer is delivered while the clock moves on
    m_clock.advance(4800);
    tick();
    EXPECT_EQ(market->cycleState(), 3);
    m_clock.advance(300);
    tick();
    EXPECT_EQ(market->cycleState(), 2);
}

TEST_F(MarketWorkerTest, LookupsFollowTheCodeTableAndALaterRecordOfACodeWins)
{
    logInStock();
    // a code in both exchanges of the code table
    MarketSingleton::CodeLists lists;
    for (const sim::Instrument& i : sim::SimExchange::instance().instruments()) {
        if (i.market == 0 || i.market == 1)
            lists[i.market].push_back(ItemOf(i));
    }
    MarketCodeItem twin;
    std::memset(&twin, 0, sizeof twin);
    std::strcpy(twin.code, "600000");
    std::strcpy(twin.name, "twin");
    twin.market = 0;
    twin.kind = 16;   // a traded share, as 600000 is
    lists[0].push_back(twin);
    MarketSingleton::GetInstance()->SetStockCodeTable(lists);
    openWindow();

    char* table = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCMarketGetMaintianData(stock->ServiceHandle(), 1010, table, count, 0, nullptr, 0, TZ_ENUM_TICKDATA(0)), 0);
    int later = -1;
    const auto* records = reinterpret_cast<const STTZ_SecurityCode*>(table);
    for (int i = 0; i < count; ++i) {
        if (codeOf(records[i].code) == "600000")
            later = records[i].market;
    }
    void* block = table;
    TZ_MarketReleaseData(block, true);
    ASSERT_NE(later, -1);

    STTZ_SecurityCode found;
    ASSERT_TRUE(market->findStockCode("600000", &found));
    EXPECT_EQ(+found.market, later);
    EXPECT_FALSE(market->stockName("600000").isEmpty());
    EXPECT_TRUE(market->stockName("XQ9999").isEmpty());
    std::vector<STTZ_SecurityCode> all;
    ASSERT_TRUE(market->stockCodeTable(all));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const STTZ_SecurityCode& a, const STTZ_SecurityCode& b) {
        return codeOf(a.code) < codeOf(b.code);
    }));
    STTZ_SecurityCode fund;
    std::memset(&fund, 0, sizeof fund);
    fund.kind = 0x31;
    EXPECT_TRUE(MarketOperate::isFundCodeRecord(fund));
    fund.kind = 0x48;
    EXPECT_TRUE(MarketOperate::isFundCodeRecord(fund));
    fund.kind = 0x10;
    EXPECT_FALSE(MarketOperate::isFundCodeRecord(fund));
}

// Shanghai's 000001 (the composite index) comes after Shenzhen's 000001 (平安银行) in the code
// table: the basket of a Shenzhen ETF holding 平安银行 must be priced at the share, not at the
// index, and an order of 000001 is one of the share.
TEST_F(MarketWorkerTest, ACodeOfAShareAndOfAnIndexMeansTheShare)
{
    logInStock();
    openWindow();
    STTZ_SecurityCode found;
    ASSERT_TRUE(market->findStockCode("000001", &found));
    EXPECT_EQ(+found.market, 0);
    EXPECT_GE(+found.kind, 16);
    EXPECT_EQ(market->stockName("000001"), QStringLiteral("平安银行"));
}

TEST_F(MarketWorkerTest, ABasketOpensWithWholeCodesAndThePanelGetsTheSnapshotOfTheCurrentStock)
{
    logInStock();
    openWindow();
    ASSERT_TRUE(cycleUntil([&] { return market->isEtfCode("510300"); }));
    UiDataManager* store = bridge->uiDataManager();
    int infoChanges = 0;
    QObject::connect(store, &UiDataManager::currentEtfInfoChanged, &receiver, [&] { ++infoChanges; });

    // without a panel the snapshot goes nowhere and no copy stays taken
    inWorker([this] { market->loadBasket(codeField("510300"), false); });
    for (int i = 0; i < 4; ++i)
        pump(50);
    testkit::processEvents();
    EXPECT_EQ(infoChanges, 1);
    EXPECT_EQ(market->snapshotCopiesInUse(), 0);
    const EtfFullInfo info = store->currentEtfInfo();
    EXPECT_EQ(codeOf(info.head.code), "510300");
    EXPECT_FALSE(info.components.empty());
    EXPECT_EQ(market->componentCodeList().size(), info.components.size());
    CTZDCM_struStockMarketData component;
    EXPECT_TRUE(market->findSnapshot(info.components[0].code, &component));

    PanelStandIn panel;
    market->registerPanelWindow(win32::handleOf(&panel), 1);
    EXPECT_EQ(market->panelIndexOf(win32::handleOf(&panel)), 1);
    postAnswer(1101);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return !panel.snapshots.empty(); }));
    EXPECT_EQ(codeOf(panel.snapshots.back().code), "510300");
    EXPECT_GT(+panel.snapshots.back().last, 0u);
    EXPECT_TRUE(testkit::processEventsUntil([&] { return market->snapshotCopiesInUse() == 0; }));

    // a code that is not the whole 24-byte field changes nothing
    inWorker([this] { market->loadBasket(QByteArray("510050"), false); });
    inWorker([this] { market->loadBasket(codeField("510050").left(23), false); });
    testkit::processEvents();
    EXPECT_EQ(infoChanges, 1);
    // an ETF without a list empties the current information; the trade worker's box says so
    // on the GUI thread while the worker waits, so the call is queued, not blocking
    fundbaskettest::BoxAnswerer boxes;
    std::atomic<bool> loaded{false};
    win32::invokeAcross(market, [&] {
        market->loadBasket(QByteArray(24, '\0'), false);
        loaded = true;
    }, Qt::QueuedConnection);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return loaded.load(); }));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("未获取到ETF信息！")});
    testkit::processEvents();
    EXPECT_EQ(infoChanges, 2);
    EXPECT_TRUE(store->currentEtfInfo().components.empty());
}

TEST_F(MarketWorkerTest, TheManualRefreshWaitsOnTheClockAndEmits)
{
    logInStock();
    openWindow();
    ASSERT_TRUE(cycleUntil([&] { return !market->etfRows().empty(); }));
    lists.clear();
    QMetaObject::invokeMethod(market, "manualGetEtfListData", Qt::QueuedConnection);
    // the worker waits for 300 and 200 ms of the clock, which the exchange's steps move
    // (the worker notices each step on its own thread, so the steps give it a moment)
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lists.empty() && std::chrono::steady_clock::now() < giveUp) {
        Step(10);
        stock->OnFastTimer();
        ASSERT_TRUE(quotewire::testing::settle());
        testkit::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_FALSE(lists[0].second.isEmpty());
}

TEST_F(MarketWorkerTest, AnEmptyMonitorAnswerEmptiesTheRowsAndTheCycleAsksAgain)
{
    logInStock();
    openWindow();
    ASSERT_TRUE(cycleUntil([&] { return !lists.empty() && market->cycleState() == 2; }));
    tick();
    ASSERT_EQ(market->cycleState(), 3);
    // the server goes before its monitor answer is fetched: the answer brings nothing
    TZ_DCMarketEndServer(-1);
    ASSERT_TRUE(quotewire::testing::settle());
    stock = nullptr;
    postAnswer(6302);
    EXPECT_TRUE(market->etfRows().empty());
    EXPECT_EQ(market->cycleState(), 2);
    const size_t emitted = lists.size();
    for (int i = 0; i < 5; ++i) {
        m_clock.advance(200);
        tick();
    }
    // nothing to emit and nobody to ask: the cycle keeps asking from state 2
    EXPECT_EQ(market->cycleState(), 2);
    EXPECT_EQ(lists.size(), emitted);
}

// Another thread looks codes up while the worker replaces the tables and the ETF list every
// cycle (run under the thread checker's build too).
TEST_F(MarketWorkerTest, LookupsFromAnotherThreadWhileTheWorkerReloads)
{
    logInStock();
    openWindow();
    std::atomic<bool> stop{false};
    std::atomic<int> etfsSeen{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (market->isEtfCode("510300"))
                ++etfsSeen;
            market->stockName("600000");
            STTZ_SecurityCode code;
            market->findStockCode("510050", &code);
            CTZDCM_struStockMarketData snapshot;
            market->findSnapshot("600000", &snapshot);
        }
    });
    const bool done = cycleUntil([&] { return lists.size() >= 3; });
    for (int i = 0; i < 5; ++i)
        inWorker([this] { market->initMarket(); });
    stop = true;
    reader.join();
    EXPECT_TRUE(done);
    EXPECT_GT(+etfsSeen.load(), 0);
}

// The worker keeps its published ETF list while the library's list stays the same: a list that
// empties and comes back must reach the lookups, the code list and the rows each time.
TEST_F(MarketWorkerTest, AnEtfListThatEmptiesAndComesBackReachesTheLookupsAndTheRows)
{
    logInStock();
    openWindow();
    ASSERT_TRUE(cycleUntil([&] { return lists.size() >= 2; }));
    const size_t listed = market->etfCodeList().size();
    ASSERT_GT(listed, 0u);
    ASSERT_TRUE(market->isEtfCode("510300"));

    CTZ_MarketMaintian* etfList = stock->FindMaintian(DATATYPE_ETF_LIST);
    ASSERT_NE(etfList, nullptr);
    inWorker([&] { etfList->ClearCache(); });
    bool sent = true;
    inWorker([&] { sent = market->reloadEtfList(); });
    EXPECT_FALSE(sent);
    EXPECT_TRUE(market->etfCodeList().empty());
    EXPECT_FALSE(market->isEtfCode("510300"));

    inWorker([&] { etfList->ReUpdate(); });
    for (int i = 0; i < 200 && listedEtfs(1).empty(); ++i)
        pump(250);
    ASSERT_FALSE(listedEtfs(1).empty());
    const size_t emitted = lists.size();
    ASSERT_TRUE(cycleUntil([&] { return lists.size() >= emitted + 1; }));
    EXPECT_EQ(market->etfCodeList().size(), listed);
    EXPECT_TRUE(market->isEtfCode("510300"));
    const auto& shanghai = lists.back().second;
    EXPECT_TRUE(std::any_of(shanghai.begin(), shanghai.end(), [](const ETFMonitor& r) { return codeOf(r.code) == "510300"; }));
}

TEST_F(MarketWorkerTest, TheBasketSlotsRecomputeTheRowsWithTheMarksSettingsAndHoldingsOfTheChosenEtf)
{
    logInStock();
    // holdings of every constituent through the worker's trade seam
    std::atomic<int> holdingLookups{0};
    MarketOperate::TradeSource source;
    source.findHolding = [&](const char*, CTZStockAnsFun0302* out) {
        ++holdingLookups;
        std::memset(out, 0, sizeof *out);
        out->shareBalance = 900;
        out->sellable = 700;
        out->redeemable = 250;
        return true;
    };
    source.sellHistory = [] { return std::map<std::string, std::vector<int>>{}; };
    openWindow();
    inWorker([&] { market->setTradeSource(source); });
    ASSERT_TRUE(cycleUntil([&] { return market->isEtfCode("510300"); }));

    std::vector<QList<BasketListInfo>> baskets;
    std::vector<QVariantList> benefits;
    int balances = 0;
    QObject::connect(market, &MarketOperate::basketDataUpdated, &receiver,
                     [&](QList<BasketListInfo> rows) { baskets.push_back(rows); });
    QObject::connect(market, &MarketOperate::balanceInfoUpdated, &receiver, [&](double, double, double) { ++balances; });
    QObject::connect(market, &MarketOperate::benefitInfoUpdated, &receiver,
                     [&](QVariantList benefit) { benefits.push_back(benefit); });

    const QByteArray etf = codeField("510300");
    inWorker([&] { market->updateBasketDataCode(etf); });
    for (int i = 0; i < 4; ++i)
        pump(50);
    inWorker([&] { market->computeBasket(); });
    testkit::processEvents();
    ASSERT_FALSE(baskets.empty());
    const QList<BasketListInfo> rows = baskets.back();
    const EtfFullInfo info = bridge->uiDataManager()->currentEtfInfo();
    ASSERT_EQ(rows.size(), int(info.components.size()));
    ASSERT_GE(rows.size(), 2);
    EXPECT_GT(holdingLookups.load(), 0);
    EXPECT_GE(balances, 1);
    ASSERT_FALSE(benefits.empty());
    EXPECT_EQ(benefits.back().size(), 14);
    EXPECT_GT(benefits.back()[2].toDouble(), 0) << "DIOPV";
    const BasketListInfo first = rows[0];
    EXPECT_EQ(+first.holdQty, 900);
    EXPECT_EQ(+first.usableQty, 700);
    EXPECT_EQ(+first.redeemableQty, 250);
    EXPECT_GT(+first.lastPrice, 0);
    EXPECT_EQ(+first.untraded, 0);

    // the single-order side asks for the estimate from its own thread while the worker
    // refreshes the snapshots and recomputes the basket
    std::atomic<bool> stop{false};
    std::atomic<int> estimates{0};
    std::atomic<bool> finite{true};
    std::thread asker([&] {
        const FeeRateSet fees;
        while (!stop.load()) {
            double prices[2] = {4.0, 4.01};
            double premium = -1, discount = -1, premiumCost = 0, discountCost = 0, details[24] = {};
            market->calculateArbitrage(1, info, prices, fees, fees, &premium, &discount, false, false, &premiumCost,
                                       &discountCost, details);
            finite = finite && std::isfinite(premium) && std::isfinite(discount) && std::isfinite(premiumCost);
            ++estimates;
        }
    });
    for (int i = 0; i < 20; ++i) {
        inWorker([&] {
            market->getEtfMarketData();
            market->computeBasket();
        });
        pump(50);
    }
    ASSERT_TRUE(testkit::processEventsUntil([&] { return estimates.load() > 5; }));
    stop.store(true);
    asker.join();
    EXPECT_TRUE(finite.load());

    // "使用库存" with two units: the 250 shares available lower every buy
    UiBasketSet set;
    set.units = 2;
    set.useStock = 1;
    inWorker([&] { market->updateBasketDataSet(set, false); });
    testkit::processEvents();
    const auto sides = bridge->uiDataManager()->stockTradeSets();
    ASSERT_EQ(sides.count(0), 1u);
    EXPECT_EQ(sides.at(0).useStock, 1);
    EXPECT_EQ(sides.at(1).roundUp, 1);
    for (const BasketListInfo& row : baskets.back()) {
        if (row.cashFlag != '0' && row.cashFlag != '1')
            continue;
        if (row.priceStatus == 3)
            continue;
        std::int64_t expected = std::max<std::int64_t>(std::int64_t(row.componentQty) * 2 - 250, 0);
        if (expected % 100)
            expected = (expected / 100 + 1) * 100;
        EXPECT_EQ(+row.buyQty, expected) << row.code;
        EXPECT_EQ(+row.stockUsedQty, 250) << row.code;
    }

    // one code marked not traded, then every code, then none
    const QByteArray marked(rows[0].code);
    inWorker([&] { market->updateBasketUntradeItem(marked, true); });
    testkit::processEvents();
    EXPECT_EQ(+baskets.back()[0].untraded, 1);
    EXPECT_EQ(+baskets.back()[0].buyQty, 0);
    EXPECT_EQ(+baskets.back()[0].keepQty, std::int64_t(rows[0].componentQty) * 2);
    EXPECT_EQ(+baskets.back()[1].untraded, 0);
    EXPECT_TRUE(bridge->uiDataManager()->hasUntradedCodeString(marked.toStdString()));
    QByteArrayList all;
    for (const BasketListInfo& row : rows)
        all.append(QByteArray(row.code));
    inWorker([&] { market->updateBasketUntradeAll(all, true); });
    testkit::processEvents();
    for (const BasketListInfo& row : baskets.back())
        EXPECT_EQ(+row.untraded, 1) << row.code;
    inWorker([&] { market->updateBasketUntradeAll({}, false); });
    testkit::processEvents();
    for (const BasketListInfo& row : baskets.back())
        EXPECT_EQ(+row.untraded, 0) << row.code;

    // choosing the ETF again clears the marks
    inWorker([&] { market->updateBasketUntradeItem(marked, true); });
    inWorker([&] { market->updateBasketDataCode(etf); });
    testkit::processEvents();
    EXPECT_EQ(+baskets.back()[0].untraded, 0);

    // an ETF without constituents: an empty basket and no balance or fund figures
    const size_t benefitCount = benefits.size();
    const int balanceCount = balances;
    // the trade worker's box says there is no list on the GUI thread while the worker waits,
    // so the call is queued, not blocking
    fundbaskettest::BoxAnswerer boxes;
    std::atomic<bool> chosen{false};
    win32::invokeAcross(market, [&] {
        market->updateBasketDataCode(codeField("999999"));
        chosen = true;
    }, Qt::QueuedConnection);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return chosen.load(); }));
    testkit::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("未获取到ETF信息！")});
    EXPECT_TRUE(baskets.back().isEmpty());
    EXPECT_EQ(benefits.size(), benefitCount);
    EXPECT_EQ(balances, balanceCount);
}

namespace {

// The estimate of the basket pane as a trader works it out by hand from one instant's quotes
// and the fee file (p0 .. p12 of each exchange), for u creation units.
struct HandEstimate
{
    bool priced = true;            // every constituent that is bought or sold has a quote
    double buyBasketPrice = 0;     // per ETF share
    double sellBasketPrice = 0;
    double diopv = 0;
    double premium = 0;            // buy the basket, create, sell u x cu ETF shares at the bid
    double discount = 0;           // buy u x cu ETF shares at the ask, redeem, sell the basket
};

struct QuotedComponent
{
    CTZMD_struETFRedemptionCodeList line;
    bool quoted = false;
    CTZDCM_struStockMarketData snapshot{};
    bool fund = false;             // a Shanghai fund: ten times its price and quantity
};

HandEstimate estimateByHand(const CTZMD_struETFRedemptionHead& head, const std::vector<QuotedComponent>& basket,
                            const CTZDCM_struStockMarketData& etf, const TradeSetFeeBlock& fees, int u)
{
    HandEstimate e;
    const double* own = head.market == 0 ? fees.shenzhen : fees.shanghai;
    const double cu = head.unit;
    const double cash = head.estimateCash;
    const double bid = etf.bidPrice[0] / 10000.0;
    const double ask = etf.askPrice[0] / 10000.0;
    bool shanghaiStock = false;
    bool shenzhenOrUnknownStock = false;
    for (const QuotedComponent& c : basket) {
        if (!c.quoted || c.snapshot.market == 0)
            shenzhenOrUnknownStock = true;
        if (c.quoted && c.snapshot.market == 1)
            shanghaiStock = true;
    }
    // the first commission of the other exchange's stocks is not charged in a cross-market list
    const bool shenzhenEtf = head.market == 0;
    double buyRate[2], sellRate[2];   // per mille, Shenzhen then Shanghai
    for (int m = 0; m < 2; ++m) {
        const double* p = m == 0 ? fees.shenzhen : fees.shanghai;
        const bool waived = m == 1 ? (shenzhenEtf && shanghaiStock) : (!shenzhenEtf && shenzhenOrUnknownStock);
        buyRate[m] = (waived ? 0 : p[0]) + p[7];
        sellRate[m] = (waived ? 0 : p[2]) + p[4] + p[8];
    }
    double buyValue = 0, sellValue = 0, nav = 0, shares = 0, buyFees = 0, sellFees = 0;
    for (const QuotedComponent& c : basket) {
        const CTZMD_struETFRedemptionCodeList& line = c.line;
        const bool cashLine = codeOf(line.code) == "159900";
        const char flag = line.cashFlag;
        const bool substituted = flag == '2' || flag == '4' || flag == '6' || flag == '8';
        const bool atLast = flag == '3' || flag == '5' || flag == '7';
        const double scale = c.fund ? 10.0 / 10000 : 1.0 / 10000;
        const double q = double(line.quantity);
        const CTZDCM_struStockMarketData& s = c.snapshot;
        if (line.quantity <= 0 || substituted) {
            if (!cashLine) {
                buyValue += line.creationAmount;
                sellValue += line.redemptionAmount;
                nav += line.creationAmount;
            }
            continue;
        }
        if (cashLine)
            continue;
        if (!c.quoted || (s.last == 0 && s.preClose == 0))
            e.priced = false;
        if (flag == '0' || flag == '1') {
            buyValue += s.askPrice[0] * q * scale;
            sellValue += s.bidPrice[0] * q * scale;
        } else if (atLast) {
            buyValue += s.last * q * scale;
            sellValue += s.last * q * scale;
        }
        nav += q * (s.last ? s.last : s.preClose) * scale;
        shares += q * u;
        // what the order books ask for u units, at the price level that covers them
        const std::int64_t wanted = std::int64_t(line.quantity) * u;
        if (c.quoted && (s.market == 0 || s.market == 1)) {
            buyFees += CTZ_MarketManager::GetStockMarketPrice(&s, 23, 0, 1, wanted, 0, 0) * double(wanted) * scale
                * buyRate[s.market] / 1000;
            sellFees += CTZ_MarketManager::GetStockMarketPrice(&s, 23, 0, 2, wanted, 0, 0) * double(wanted) * scale
                * sellRate[s.market] / 1000;
        }
    }
    // must-cash lines count their shares too, as the exchange charges them
    for (const QuotedComponent& c : basket) {
        const char flag = c.line.cashFlag;
        const bool substituted = flag == '2' || flag == '4' || flag == '6' || flag == '8';
        if (codeOf(c.line.code) != "159900" && (c.line.quantity <= 0 || substituted))
            shares += double(c.line.quantity) * u;
    }
    e.buyBasketPrice = (buyValue + cash) / cu;
    e.sellBasketPrice = (sellValue + cash) / cu;
    e.diopv = (nav + cash) / cu;
    const double etfShares = u * cu;
    const double premiumCost = etfShares * own[9] / 1000 + buyFees + own[11] * shares / 1000
        + own[6] * (bid + 0.00000005) * etfShares / 1000;
    const double discountCost = etfShares * own[10] / 1000 + own[5] * (ask + 0.00000005) * etfShares / 1000
        + own[12] * shares / 1000 + sellFees;
    if (bid > 0)
        e.premium = etfShares * bid - (buyValue + cash) * u - premiumCost;
    if (ask > 0)
        e.discount = (sellValue + cash) * u - etfShares * ask - discountCost;
    return e;
}

} // namespace

TEST_F(MarketWorkerTest, TheEstimatesOfEverySimulatedEtfAtOneAndTwoUnitsAreThoseWorkedOutByHand)
{
    // a fee file as a broker fills it: commissions, stamp duty on sells, transfer fees and
    // the creation and redemption fees
    TradeSetFeeBlock file{};
    const double shanghai[TRADESET_FEE_VALUES] = {0.25, 0, 0.25, 0, 0.5, 0.2, 0.3, 0.02, 0.02, 0.5, 0.5, 0.01, 0.01};
    const double shenzhen[TRADESET_FEE_VALUES] = {0.3, 0, 0.3, 0, 0.5, 0.25, 0.25, 0, 0, 0.4, 0.4, 0.02, 0.02};
    std::copy(std::begin(shanghai), std::end(shanghai), file.shanghai);
    std::copy(std::begin(shenzhen), std::end(shenzhen), file.shenzhen);
    FixtureFees fees(file);
    logInStock();
    openWindow();
    ASSERT_TRUE(cycleUntil([&] { return market->isEtfCode("510300"); }));
    std::vector<QVariantList> benefits;
    QObject::connect(market, &MarketOperate::benefitInfoUpdated, &receiver,
                     [&](QVariantList benefit) { benefits.push_back(benefit); });

    std::vector<std::string> etfs = listedEtfs(0);
    for (const std::string& code : listedEtfs(1))
        etfs.push_back(code);
    ASSERT_GE(etfs.size(), 10u);
    int compared = 0;
    int listCompared = 0;
    double maxGap = 0;
    std::set<std::string> unpriced;
    std::set<std::string> withRefundLines;
    for (const std::string& etf : etfs) {
        SCOPED_TRACE(etf);
        inWorker([&] { market->updateBasketDataCode(codeField(etf.c_str())); });
        for (int i = 0; i < 6; ++i)
            pump(50);
        for (int u : {1, 2}) {
            SCOPED_TRACE(u);
            UiBasketSet set;
            set.units = u;
            inWorker([&] { market->updateBasketDataSet(set, false); });
            // the figures and the quotes they came from, at one instant of the worker
            const size_t before = benefits.size();
            EtfFullInfo info;
            std::vector<QuotedComponent> basket;
            CTZDCM_struStockMarketData etfQuote{};
            bool crossMarketBasket = false;
            std::vector<ETFMonitor> listRows;
            if (u == 1) {
                ASSERT_TRUE(cycleUntil([&, seen = lists.size()] { return lists.size() > seen; }));
            }
            inWorker([&] {
                listRows = market->etfRows();
                market->computeBasket();
                info = bridge->uiDataManager()->currentEtfInfo();
                crossMarketBasket = market->isCrossMarketBasket(info);
                market->findSnapshot(info.head.code, &etfQuote);
                for (const auto& line : info.components) {
                    QuotedComponent c;
                    c.line = line;
                    c.quoted = market->findSnapshot(line.code, &c.snapshot);
                    c.fund = c.quoted && market->isFundCode(line.code, c.snapshot.market);
                    basket.push_back(c);
                }
            });
            testkit::processEvents();
            if (info.components.empty())
                continue;   // an ETF without a list shows nothing
            ASSERT_GT(benefits.size(), before);
            const QVariantList shown = benefits.back();
            if (crossMarketBasket) {
                EXPECT_EQ(shown.size(), 4);
                continue;
            }
            ASSERT_EQ(shown.size(), 14);
            const HandEstimate hand = estimateByHand(info.head, basket, etfQuote, file, u);
            for (const QuotedComponent& c : basket)
                if (c.line.cashFlag == '3' || c.line.cashFlag == '5' || c.line.cashFlag == '7')
                    withRefundLines.insert(etf);
            if (!hand.priced) {
                unpriced.insert(etf);
                for (int position : {2, 6, 8, 11, 13})
                    EXPECT_FALSE(shown[position].isValid()) << "position " << position << " of an unpriced basket";
                continue;
            }
            EXPECT_NEAR(shown[2].toDouble(), hand.diopv, 0.00005) << "DIOPV";
            EXPECT_NEAR(shown[6].toDouble(), hand.buyBasketPrice, 0.00005) << "篮子买入价";
            EXPECT_NEAR(shown[11].toDouble(), hand.sellBasketPrice, 0.00005) << "篮子卖出价";
            EXPECT_NEAR(shown[8].toDouble(), hand.premium, 0.01) << "预估溢价套利";
            EXPECT_NEAR(shown[13].toDouble(), hand.discount, 0.01) << "预估折价套利";
            ++compared;
            // the list's "E溢价利润" of one unit walks the books and leaves some fees out, but it
            // sets the same basket against the same ETF: within 1 % of the basket's value
            const auto listed = std::find_if(listRows.begin(), listRows.end(),
                                             [&](const ETFMonitor& row) { return codeOf(row.code) == etf; });
            if (u == 1 && listed != listRows.end()) {
                EXPECT_NEAR(listed->premiumProfit, hand.premium, 0.01 * hand.buyBasketPrice * info.head.unit)
                    << "the list's premium profit";
                maxGap = std::max(maxGap, std::fabs(listed->premiumProfit - hand.premium));
                ++listCompared;
            }
        }
    }
    EXPECT_GE(compared, 16) << "most ETFs at both unit counts";
    EXPECT_EQ(unpriced.count("159920"), 1u) << "Hong Kong constituents without quotes or a rate";
    EXPECT_FALSE(withRefundLines.empty()) << "a list with refund-type lines";
    EXPECT_GE(listCompared, 8);
    RecordProperty("largestGapOfListAndFooter", QString::number(maxGap, 'f', 2).toStdString());
}
