/*
 * Tests how the trade worker asks for account data, handles order answers and keeps its lists,
 * with the worker mostly running in its own thread. Some tests open a real message bridge on the
 * simulated exchange and move exchange and clock by hand; others put fixture records in place of
 * the broker's and hand the worker bare answer heads. The test thread is the GUI thread: it blocks
 * on the worker for plain work, but queues a call and keeps processing events where the worker may
 * need a message box. Results come back through signals, the worker's copying getters and the
 * recorded boxes.
 */
#include "DemoTradingFixture.h"
#include "TradeWorkerSupport.h"
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "include/AnswerHead.h"
#include "platform/log/CTZLogBook.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/tests/MarketFixture.h"
#include "platform/win32/ThreadOrder.h"
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <map>

using namespace tradeworkertest;

namespace {

// Index of the switch that lets answers to single-panel orders open message boxes. With it off,
// the answers are still booked but no box appears.
constexpr unsigned SwitchSingleAnswerPrompt = 3;

// The order itself is the same in each answer, so a case differs only in outcome, message, number
// and trade type. The type matters for the redemption notes, which take 4 and 6 but not 3.
CTZStockAnsFun0200 orderAnswer(int result, const char* message, const char* entrustNo, int tradeType = 1)
{
    CTZStockAnsFun0200 a;
    std::memset(&a, 0, sizeof a);
    a.result = result;
    win32::copyGbk(a.message, sizeof a.message, QString::fromUtf8(message));
    std::strncpy(a.entrustNo, entrustNo, sizeof a.entrustNo - 1);
    std::strcpy(a.code, "510300");
    a.exchange = 2;
    a.tradeType = tradeType;
    a.priceType = 1;
    a.quantity = 100;
    a.price = 40000;
    return a;
}

// The three amounts are kept in the ratio 1:2:3, so 1000 gives 1000, 2000 and 3000 and a mix-up of
// the signal's arguments shows.
CTZStockAnsFun0301 fundRecord(char currency, double available)
{
    CTZStockAnsFun0301 f;
    std::memset(&f, 0, sizeof f);
    f.currency = currency;
    f.available = available;
    f.marketValue = available * 2;
    f.totalAssets = available * 3;
    return f;
}

CTZStockAnsFun0302 holdingRecord(const char* code, const char* holder, std::int64_t balance)
{
    CTZStockAnsFun0302 h;
    std::memset(&h, 0, sizeof h);
    std::strcpy(h.code, code);
    std::strcpy(h.holderId, holder);
    h.shareBalance = balance;
    return h;
}

// The arguments of one fundDataUpdated signal, in signal order. The default of -1 can't be
// mistaken for the 0 the worker reports when there is no RMB record.
struct FundFigures
{
    double usable = -1;
    double security = -1;
    double total = -1;
};

} // namespace

// The trade worker on the simulated exchange in deterministic mode with the demo trade site;
// the worker runs in its own thread, the test moves the exchange and the clock.
class TradeWorkerTest : public fundbaskettest::DemoTradingFixture<MarketFixture>
{
protected:
    void SetUp() override
    {
        // A failed base set-up ends this one as well, so no test goes on without its exchange.
        ASSERT_NO_FATAL_FAILURE(DemoTradingFixture::SetUp());
        // The switch lives in a process-wide manager and tests change it, so its value is kept
        // here and put back in TearDown.
        savedPrompt = ConfigManager::instance()->functionSwitch(SwitchSingleAnswerPrompt);
    }

    void TearDown() override
    {
        // The bridge goes first, so that its worker no longer runs when the switch is restored and
        // the base fixture takes the exchange down.
        bridge.reset();
        ConfigManager::instance()->setFunctionSwitch(SwitchSingleAnswerPrompt, savedPrompt);
        DemoTradingFixture::TearDown();
    }

    DemoAccountLogin login() { return loginDemoAccount(); }

    // A module window's bridge with its running worker thread; the trade answers that reach
    // it are noted by function id.
    void openWindow()
    {
        bridge = std::make_unique<DataManager>(&owner);
        trade = bridge->tradeOperate();
        // With owner as context the lambda runs in the GUI thread, where the tests read answers,
        // so that map needs no lock. A message that readAnswer turns down is not counted.
        QObject::connect(bridge.get(), &DataManager::newTradeMessage, &owner, [this](QByteArray copy) {
            AnswerHead head;
            if (DataManager::readAnswer(copy, head))
                ++answers[head.id];
        });
        QObject::connect(trade, &TradeOperate::fundDataUpdated, &owner, [this](double u, double s, double t) {
            funds.push_back({u, s, t});
        });
        QObject::connect(trade, &TradeOperate::stockHKrateUpdated, trade,
                         [this](CTZStockAnsFun0805* rates, int count) {
                             // the market worker's way: copied at once, in the worker thread
                             std::lock_guard<std::mutex> lock(rateLock);
                             this->rates.assign(rates, rates + count);
                         },
                         Qt::DirectConnection);
        // An empty blocking call returns once the worker's event loop has reached it, so the
        // worker thread is known to be running when openWindow returns.
        inWorker([] {});
    }

    // Blocks the caller until work has run in the worker thread. So work must not wait for the GUI
    // thread, and this must not be called from the worker itself; either would wait for ever.
    void inWorker(const std::function<void()>& work)
    {
        win32::invokeAcross(trade, work, Qt::BlockingQueuedConnection);
    }

    // Half a second of the replaceable clock, the timers of the worker thread that fell due,
    // and the answers that came meanwhile.
    void halfSecond()
    {
        // The order counts: the clock moves first, then the worker's due timers fire and send
        // their requests, then the exchange gets time to answer. The condition that never holds
        // makes advanceUntil use its whole limit. The last two steps let the worker finish what
        // reached it and the GUI thread receive the signals.
        Step(TradeOperate::RetryIntervalMs);
        inWorker([] { ClockTimer::fireDue(); });
        advanceUntil([] { return false; }, 200);
        inWorker([] {});
        testkit::processEvents();
    }

    std::map<int, int> accountAnswers() const
    {
        // Ids without an answer are entered as 0, so the whole map can be compared with an
        // expected one. find is used because operator[] would insert and is not allowed in a const
        // method.
        std::map<int, int> out;
        for (int id : {TRADE_FUNC_STOCK_FUNDS, TRADE_FUNC_STOCK_HOLD, TRADE_FUNC_STOCK_CANCELLABLE,
                       TRADE_FUNC_STOCK_FILLS, TRADE_FUNC_STOCK_EXCHANGE_RATE}) {
            const auto found = answers.find(id);
            out[id] = found == answers.end() ? 0 : found->second;
        }
        return out;
    }

    bool savedPrompt = false;
    // Declared before bridge and therefore destroyed after it, as the bridge is built on a pointer
    // to this widget.
    QWidget owner;
    std::unique_ptr<DataManager> bridge;
    TradeOperate* trade = nullptr;
    std::map<int, int> answers;
    std::vector<FundFigures> funds;
    // Guards rates, which the worker thread fills directly while the test thread reads it.
    std::mutex rateLock;
    std::vector<CTZStockAnsFun0805> rates;
};

TEST_F(TradeWorkerTest, LateAccountGetsEveryRequestOnTheFirstTickWithIt)
{
    // The window opens before any login, so its first requests find no account and the worker has
    // to try again on its timer.
    openWindow();
    halfSecond();
    halfSecond();
    const std::map<int, int> none = {{TRADE_FUNC_STOCK_FUNDS, 0}, {TRADE_FUNC_STOCK_HOLD, 0},
                                     {TRADE_FUNC_STOCK_CANCELLABLE, 0}, {TRADE_FUNC_STOCK_FILLS, 0},
                                     {TRADE_FUNC_STOCK_EXCHANGE_RATE, 0}};
    EXPECT_EQ(accountAnswers(), none) << "nothing asked without an account";
    EXPECT_EQ(trade->tradeServerId(), -1);

    const DemoAccountLogin account = login();
    // One tick after the login must be enough for the whole set of requests; the wait that follows
    // only gives the answers time to arrive.
    halfSecond();
    ASSERT_TRUE(advanceUntil([&] { return answers[TRADE_FUNC_STOCK_EXCHANGE_RATE] > 0 && !funds.empty(); }));
    const std::map<int, int> once = {{TRADE_FUNC_STOCK_FUNDS, 1}, {TRADE_FUNC_STOCK_HOLD, 1},
                                     {TRADE_FUNC_STOCK_CANCELLABLE, 1}, {TRADE_FUNC_STOCK_FILLS, 1},
                                     {TRADE_FUNC_STOCK_EXCHANGE_RATE, 1}};
    EXPECT_EQ(accountAnswers(), once);
    EXPECT_EQ(trade->tradeServerId(), account.serverId);
    {
        // the late exchange rates reach the market worker's side, so Hong Kong constituents
        // get a value
        std::lock_guard<std::mutex> lock(rateLock);
        ASSERT_FALSE(rates.empty());
        EXPECT_GT(double(rates.front().rate), 0.0);
    }
    // the retry has ended
    halfSecond();
    halfSecond();
    EXPECT_EQ(accountAnswers(), once);
}

TEST_F(TradeWorkerTest, FundFiguresAndLookupsAreTheDemoAccounts)
{
    login();
    openWindow();
    // The login came before the window here, so no clock tick is needed: the worker asks on its
    // own start.
    ASSERT_TRUE(advanceUntil([&] { return !funds.empty() && answers[TRADE_FUNC_STOCK_HOLD] > 0; }));
    CTZStockAnsFun0301 rmb;
    std::memset(&rmb, 0, sizeof rmb);
    ASSERT_TRUE(trade->findRmbFund(&rmb));   // from the GUI thread
    EXPECT_EQ(+rmb.currency, +'0');
    EXPECT_GT(double(rmb.available), 0.0);
    // The signal carries usable, security and total in this order, taken from the available,
    // marketValue and totalAssets fields of the RMB record.
    EXPECT_DOUBLE_EQ(funds.back().usable, double(rmb.available));
    EXPECT_DOUBLE_EQ(funds.back().security, double(rmb.marketValue));
    EXPECT_DOUBLE_EQ(funds.back().total, double(rmb.totalAssets));

    CTZStockAnsFun0302 holding;
    // The pattern 0x5A makes a write visible: a failed lookup that cleared or partly filled the
    // record would change the first byte.
    std::memset(&holding, 0x5A, sizeof holding);
    EXPECT_FALSE(trade->findHolding("999999", &holding));
    EXPECT_EQ(static_cast<unsigned char>(holding.code[0]), 0x5A) << "out unchanged";
}

// A single-panel order of two: one taken, one refused by the broker.
TEST_F(TradeWorkerTest, SinglePanelOrderAnswerShowsSuccessThenEachRefusal)
{
    login();
    openWindow();
    ConfigManager::instance()->setFunctionSwitch(SwitchSingleAnswerPrompt, true);
    sim::Instrument pufa;
    sim::Instrument moutai;
    ASSERT_TRUE(sim::SimExchange::instance().findInstrument("600000", 1, pufa));
    ASSERT_TRUE(sim::SimExchange::instance().findInstrument("600519", 1, moutai));
    // the shareholder accounts come with an answer of their own
    ASSERT_TRUE(advanceUntil([&] {
        // The sender needs the shareholder account of exchange 2. The lookup is repeated in the
        // worker thread until it returns 1, while advanceUntil moves the exchange on between
        // tries.
        int found = 0;
        inWorker([&] { found = trade->GetOperatorHolder(2); });
        return found == 1;
    }));
    ScriptedBoxes boxes;
    qint64 key = 0;
    int prepared = 0;
    inWorker([&] {
        // The worker owns this array and the old one is released with delete[], so its replacement
        // must come from array new. The brackets at the end zero both records, and count and
        // capacity must match the two elements.
        delete[] trade->m_pEntrustReq;
        trade->m_pEntrustReq = new CTZStockReqFun0200[2]();
        trade->m_nEntrustReqCount = trade->m_nEntrustReqCapacity = 2;
        prepared += trade->PrepareData0200(&trade->m_pEntrustReq[0], "600000", 2, 1, 1, pufa.limitUp, 100);
        // 100000 shares at the upper price limit cost more than the demo account has, so the
        // broker refuses this order, while the 100 shares above are taken.
        prepared += trade->PrepareData0200(&trade->m_pEntrustReq[1], "600519", 2, 1, 1, moutai.limitUp, 100000);
        trade->logEntrustRequests(trade->m_pEntrustReq, 2);
        key = trade->SendEntrustRequest(trade->replyWindow());
        // The key is noted in the same worker call that sends the request. The answer is handled
        // in this thread's event loop, which can't run before this call ends, so it can't arrive
        // ahead of its key.
        trade->addSingleEntrustRequestId(key);
        trade->addReEntrustRequestId(key);
    });
    ASSERT_EQ(prepared, 2);
    ASSERT_GT(key, 0);
    // the broker answers in simulated time; the window's worker handles the answer in real time
    // (it keeps each entrust number on the disk first), so its boxes are awaited in real time
    ASSERT_TRUE(advanceUntil([&] { return answers[TRADE_FUNC_STOCK_ENTRUST] > 0; }));
    ASSERT_TRUE(testkit::processEventsUntil([&] { return boxes.texts.size() >= 2; }, std::chrono::seconds(30)));
    // Extra time for a box too many to show up before the list is compared.
    advanceUntil([] { return false; }, 100);
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("股票委托成功！"), QStringLiteral("可用资金不足")}));

    const std::vector<std::string> numbers = trade->windowEntrustNumbers();
    // Two entries for two answers, as the refused order is entered too; only the first is known to
    // hold a number.
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_FALSE(numbers[0].empty());
    EXPECT_EQ(trade->autoEntrustNumbers(), numbers) << "the key counts for the automatic creation";
    EXPECT_FALSE(trade->takeSingleEntrustRequestId(key)) << "taken by the answer";
    const std::vector<TradeLogRecord> lines = trade->logRecords();
    // Two request lines and two answer lines, newest first: the refusal at 0, the success at 1 and
    // the requests at 2 and 3.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::string(lines[0].text), "委托失败,代码:600519,市场:SH,可用资金不足");
    // rfind from position 0 tests for a prefix. The text stops before the price, which depends on
    // the simulated instrument's limit.
    EXPECT_EQ(std::string(lines[1].text).rfind("证券委托成功，合同号:" + numbers[0] + " 买入,代码:600000,市场:SH,数量:100,价格:", 0),
              0u);
    EXPECT_EQ(lines[1].kind, 7);
    EXPECT_EQ(lines[3].kind, 2);

    // an answer head whose key the broker never answered repeats nothing of the last answer
    win32::invokeAcross(trade, [this] { trade->newTradeMessage(headCopy(TRADE_FUNC_STOCK_ENTRUST, 999999, 0)); },
                              Qt::QueuedConnection);
    // Calls to one thread run in the order they were queued, so when this empty one returns, the
    // answer queued above has been handled.
    inWorker([] {});
    EXPECT_EQ(trade->logRecords().size(), 4u);
    EXPECT_EQ(trade->windowEntrustNumbers().size(), 2u);
}

// Answers of the trade base replaced by fixtures, handed to a worker in its running thread.
TEST_F(TradeWorkerTest, OrderAnswerBookkeepingAndBoxes)
{
    QWidget mainWidget;
    WorkerInThread<FixtureTradeOperate> window(&mainWidget, nullptr);
    // Valid until window stops its thread, which deletes the worker.
    FixtureTradeOperate& worker = *window.worker;
    // queued, as the bridge delivers them: the worker may ask the GUI thread meanwhile
    std::atomic<int> handled{0};
    const auto deliver = [&](int functionId, qint64 key, int result) {
        // handled rises only after newTradeMessage has returned, so waiting for it to pass the old
        // value covers the whole handling of this answer. It also keeps the referenced locals
        // alive for the queued call.
        const int before = handled;
        win32::invokeAcross(&worker, [&, functionId, key, result] {
            worker.newTradeMessage(headCopy(functionId, key, result));
            ++handled;
        }, Qt::QueuedConnection);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return handled > before; }));
    };
    ConfigManager::instance()->setFunctionSwitch(SwitchSingleAnswerPrompt, true);

    struct Case
    {
        const char* what;
        bool fromPanel;
        bool promptOn;
        int headResult;
        std::vector<CTZStockAnsFun0200> answers;
        QStringList boxes;
    };
    // A successful head gives the success box and then one box for each refusal that has a
    // message; the blank refusal is skipped, so four answers make three boxes. A failed head gives
    // a single box with the first message, and none if there are no answers. With the switch off
    // or a key that is not the panel's, nothing is shown.
    const std::vector<Case> cases = {
        {"success with refusals", true, true, 0,
         {orderAnswer(0, "", "E1"), orderAnswer(-1, "数量不对", ""), orderAnswer(-1, "", ""), orderAnswer(-1, "价格不对", "")},
         {QStringLiteral("股票委托成功！"), QStringLiteral("数量不对"), QStringLiteral("价格不对")}},
        {"failure", true, true, -1,
         {orderAnswer(-1, "资金不足", ""), orderAnswer(-1, "", ""), orderAnswer(0, "", "E2")},
         {QStringLiteral("股票委托失败：资金不足")}},
        {"failure without answers", true, true, -1, {}, {}},
        {"switch off", true, false, 0, {orderAnswer(-1, "数量不对", "")}, {}},
        {"not from the panel", false, true, -1, {orderAnswer(-1, "数量不对", "")}, {}},
    };
    qint64 key = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own key, 101 to 105, so a key left over from one case can't help the
        // next.
        ++key;
        ConfigManager::instance()->setFunctionSwitch(SwitchSingleAnswerPrompt, c.promptOn);
        if (c.fromPanel)
            worker.addSingleEntrustRequestId(key);
        worker.orderAnswers = c.answers;
        const std::size_t numbersBefore = worker.windowEntrustNumbers().size();
        ScriptedBoxes boxes;
        deliver(TRADE_FUNC_STOCK_ENTRUST, key, c.headResult);
        testkit::processEvents();
        EXPECT_EQ(boxes.texts, c.boxes);
        // Each answer adds one entry, even a refusal without a number: the first case adds four
        // and the one without answers adds none.
        EXPECT_EQ(worker.windowEntrustNumbers().size(), numbersBefore + c.answers.size());
        EXPECT_FALSE(worker.takeSingleEntrustRequestId(key)) << "the key is taken in every case";
    }

    // entrust numbers count for the automatic creation only under its keys
    ConfigManager::instance()->setFunctionSwitch(SwitchSingleAnswerPrompt, false);
    worker.addReEntrustRequestId(7);
    worker.orderAnswers = std::vector<CTZStockAnsFun0200>{orderAnswer(0, "", "A1"), orderAnswer(0, "", "A2")};
    // Key 8 was never registered, so its numbers go to the window's list only. The same records
    // under key 7 then give A1 and A2.
    deliver(TRADE_FUNC_STOCK_ENTRUST, 8, 0);
    EXPECT_TRUE(worker.autoEntrustNumbers().empty());
    deliver(TRADE_FUNC_STOCK_ENTRUST, 7, 0);
    EXPECT_EQ(worker.autoEntrustNumbers(), (std::vector<std::string>{"A1", "A2"}));
    deliver(TRADE_FUNC_STOCK_ENTRUST, 7, -1);
    EXPECT_EQ(worker.autoEntrustNumbers().size(), 2u) << "a failed answer adds none";

    // redemptions (4, 6) are noted for the armed redeem-then-sell's own request only;
    // creations, refusals and failed answers are not
    worker.orderAnswers = std::vector<CTZStockAnsFun0200>{orderAnswer(0, "", "R1", 4), orderAnswer(0, "", "C1", 3),
                                                          orderAnswer(0, "", "R2", 6), orderAnswer(-1, "不足", "R3", 4)};
    deliver(TRADE_FUNC_STOCK_ENTRUST, 9, 0);
    EXPECT_TRUE(worker.redemptionEntrustNumbers().empty()) << "no redeem-then-sell armed";
    // The worker reads these flags in its own thread, so they are set there too. 12 becomes the
    // one key whose redemptions are noted.
    window.run([&] { worker.armRedeemSellFor(12); });
    deliver(TRADE_FUNC_STOCK_ENTRUST, 9, 0);
    EXPECT_TRUE(worker.redemptionEntrustNumbers().empty()) << "another request's redemption";
    deliver(TRADE_FUNC_STOCK_ENTRUST, 12, -1);
    // Of the four records only R1 (type 4) and R2 (type 6) qualify: C1 is a creation and R3 was
    // refused. The failed head sent just before, with the same key, has added nothing.
    deliver(TRADE_FUNC_STOCK_ENTRUST, 12, 0);
    EXPECT_EQ(worker.redemptionEntrustNumbers(), (std::vector<std::string>{"R1", "R2"}));
    // an empty answer array ends the handling
    worker.orderAnswers = std::vector<CTZStockAnsFun0200>{};
    const std::size_t lines = worker.logRecords().size();
    deliver(TRADE_FUNC_STOCK_ENTRUST, 11, 0);
    EXPECT_EQ(worker.logRecords().size(), lines);
}

TEST_F(TradeWorkerTest, FundAndHoldingLookups)
{
    QWidget mainWidget;
    WorkerInThread<FixtureTradeOperate> window(&mainWidget, nullptr);
    FixtureTradeOperate& worker = *window.worker;
    std::vector<FundFigures> figures;
    int recounts = 0;
    QObject::connect(&worker, &TradeOperate::fundDataUpdated, &mainWidget,
                     [&](double u, double s, double t) { figures.push_back({u, s, t}); });
    QObject::connect(&worker, &TradeOperate::singleCalCountSignal, &mainWidget, [&] { ++recounts; });
    const auto deliver = [&](int functionId, int result) {
        // A blocking call will do here because these answers open no box. The signals are queued
        // to the GUI thread, so events must be processed before the figures are read.
        window.run([&] { worker.newTradeMessage(headCopy(functionId, 1, result)); });
        testkit::processEvents();
    };

    // only Hong Kong dollars and US dollars: no RMB figures
    worker.funds = std::vector<CTZStockAnsFun0301>{fundRecord('2', 500), fundRecord('1', 700)};
    deliver(TRADE_FUNC_STOCK_FUNDS, 0);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].usable, 0.0);
    EXPECT_EQ(figures[0].security, 0.0);
    EXPECT_EQ(figures[0].total, 0.0);
    // Each successful fund or holding answer asks for one recount. The failed fund answer below
    // asks for none, so the count is 3 after the holdings.
    EXPECT_EQ(recounts, 1);
    CTZStockAnsFun0301 fund;
    EXPECT_FALSE(worker.findRmbFund(&fund));

    // Two RMB records with another currency ahead of them: the first RMB record decides, so 1000
    // counts and 9 is ignored.
    worker.funds = std::vector<CTZStockAnsFun0301>{fundRecord('2', 500), fundRecord('0', 1000), fundRecord('0', 9)};
    deliver(TRADE_FUNC_STOCK_FUNDS, 0);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[1].usable, 1000.0);
    EXPECT_EQ(figures[1].security, 2000.0);
    EXPECT_EQ(figures[1].total, 3000.0);
    ASSERT_TRUE(worker.findRmbFund(&fund));
    EXPECT_EQ(double(fund.available), 1000.0);
    deliver(TRADE_FUNC_STOCK_FUNDS, -1);
    EXPECT_EQ(figures.size(), 2u) << "a failed fund answer is ignored";

    // 510300 is held under two holders and the lookup returns the first match, A001 with 300,
    // without adding the 900 of B002.
    worker.holdings = std::vector<CTZStockAnsFun0302>{holdingRecord("600000", "A001", 100), holdingRecord("510300", "A001", 300),
                                                      holdingRecord("510300", "B002", 900)};
    deliver(TRADE_FUNC_STOCK_HOLD, 0);
    EXPECT_EQ(recounts, 3);
    CTZStockAnsFun0302 holding;
    ASSERT_TRUE(worker.findHolding("510300", &holding));
    EXPECT_STREQ(holding.holderId, "A001");
    EXPECT_EQ(static_cast<std::int64_t>(holding.shareBalance), 300);
    EXPECT_FALSE(worker.findHolding("51030", &holding)) << "the whole code must match";
    EXPECT_FALSE(worker.findHolding(nullptr, &holding));
    // No answer is delivered after this change, yet the lookup fails at once: it fetches the
    // holdings anew each time instead of relying on the array from the last answer.
    worker.holdings = std::vector<CTZStockAnsFun0302>{};
    EXPECT_FALSE(worker.findHolding("510300", &holding));
}

// The GUI thread copies the lists while the worker thread appends to them: every copy is a
// whole list as it was at some moment.
TEST_F(TradeWorkerTest, CopiesWhileTheWorkerAppends)
{
    QWidget mainWidget;
    WorkerInThread<FixtureTradeOperate> window(&mainWidget, nullptr);
    FixtureTradeOperate& worker = *window.worker;
    constexpr int Count = 1500;
    std::atomic<bool> done{false};
    win32::invokeAcross(&worker, [&] {
        // The lists grow one after the other within a turn, so copies taken at one moment may
        // differ in length. That is why each list is checked against its own indexes only.
        for (int i = 0; i < Count; ++i) {
            worker.addReEntrustRequestId(i);
            worker.addEntrustRequestId(i);
            worker.mergeSellHistory({{"600000", {i}}});
            worker.addArbPosIdentify(0, QString::number(i));
        }
        done = true;
    }, Qt::QueuedConnection);
    int copies = 0;
    // Runs at least five rounds even if the worker has already finished, and goes on as long as it
    // is still appending.
    while (!done || copies < 5) {
        const std::vector<qint64> keys = worker.autoEntrustRequestIds();
        for (std::size_t k = 0; k < keys.size(); ++k)
            ASSERT_EQ(keys[k], static_cast<qint64>(k));
        const std::map<std::string, std::vector<int>> history = worker.sellHistory();
        // The map has no entry before the first merge, and at() would throw then.
        if (!history.empty()) {
            const std::vector<int>& sold = history.at("600000");
            for (std::size_t k = 0; k < sold.size(); ++k)
                ASSERT_EQ(sold[k], static_cast<int>(k));
        }
        QStringList ids;
        worker.arbPosIdentifies(0, ids);
        for (int k = 0; k < ids.size(); ++k)
            ASSERT_EQ(ids[k], QString::number(k));
        ++copies;
    }
    EXPECT_EQ(worker.entrustRequestIds().size(), std::size_t(Count));
    EXPECT_EQ(worker.sellHistory().at("600000").size(), std::size_t(Count));
}

TEST_F(TradeWorkerTest, SellHistoryMergeAndPositionLists)
{
    TradeOperate worker(0);
    // A code that is new takes its whole list, so 600000 starts as 100, 5. For a known code a
    // merge appends only the first value, so 300, 7 adds 300 and gives 100, 5, 300. The empty list
    // of 000002 creates no entry.
    worker.mergeSellHistory({{"600000", {100, 5}}, {"000001", {200}}});
    worker.mergeSellHistory({{"600000", {300, 7}}, {"600519", {400}}, {"000002", {}}});
    const std::map<std::string, std::vector<int>> expected = {
        {"600000", {100, 5, 300}}, {"000001", {200}}, {"600519", {400}}};
    EXPECT_EQ(worker.sellHistory(), expected);
    worker.clearSellHistory();
    EXPECT_TRUE(worker.sellHistory().empty());

    // Keys are counted rather than kept as a set: added twice, key 5 can be taken twice, and the
    // third attempt fails.
    worker.addSingleEntrustRequestId(5);
    worker.addSingleEntrustRequestId(5);
    EXPECT_TRUE(worker.takeSingleEntrustRequestId(5));
    EXPECT_TRUE(worker.takeSingleEntrustRequestId(5));
    EXPECT_FALSE(worker.takeSingleEntrustRequestId(5));
}
