#include "DemoTradingFixture.h"
#include "FundbasketTestSupport.h"
#include "TradeWorkerSupport.h"
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/dialogs/entrustdialog.h"
#include "fundbasket/dialogs/selfbusinessdialog.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "platform/log/CTZLogBook.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include "platform/win32/ThreadOrder.h"
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace tradeworkertest;
using fundbaskettest::codeField;

namespace {

constexpr unsigned SwitchBasketConfirm = 0;
constexpr unsigned SwitchSelfTradeStop = 5;
constexpr unsigned SwitchBasketFundCheck = 8;
constexpr unsigned SwitchTaskMode = 15;

void pressCaption(QWidget* dialog, const char* caption)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8(caption)) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption;
}

int linesStartingWith(const std::vector<TradeLogRecord>& lines, const std::string& start)
{
    int count = 0;
    for (const TradeLogRecord& line : lines)
        count += std::string(line.text).rfind(start, 0) == 0 ? 1 : 0;
    return count;
}

// Confirms every order confirmation that shows while it lives with "下单" and keeps what each
// one said.
class Confirmations
{
public:
    Confirmations()
        : m_dialogs([](EntrustDialog* dialog) { pressCaption(dialog, "下单"); },
                    [this](EntrustDialog* dialog) {
                        if (auto* label = dialog->findChild<QLabel*>("label"))
                            m_texts << label->text();
                    })
    {
    }
    int size() const { return m_texts.size(); }
    bool isEmpty() const { return m_texts.isEmpty(); }
    const QString& operator[](int i) const { return m_texts[i]; }
    const QString& back() const { return m_texts.back(); }

private:
    QStringList m_texts;
    ScriptedWindows<EntrustDialog> m_dialogs;
};

// The operation log's lines of this process (UTF-8), oldest first.
std::vector<std::string> operationLogLines()
{
    std::vector<std::string> lines;
    for (const TZ_struLog& entry : CTZLogBook::instance().newest(0))
        lines.insert(lines.begin(), win32::gbkToUtf8(std::string(entry.message)));
    return lines;
}

// The amount a confirmation shows ("委托金额：x").
double confirmedAmount(const QString& text)
{
    static const QRegularExpression amount(QStringLiteral("委托金额：([0-9.]+)"));
    const QRegularExpressionMatch match = amount.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// The trade worker with the account's pending orders and its RMB funds as a test sets them
// (empty: the broker's), keeping every batch it sends to the broker.
class FixtureAccountTradeOperate : public TradeOperate
{
public:
    using TradeOperate::TradeOperate;

    std::optional<std::vector<CTZStockAnsFun0304>> pending;
    std::optional<double> usable;
    // No fund record kept until the worker asks; the answer then brings answeredFunds.
    std::atomic<bool> fundsUnknown{false};
    std::optional<double> answeredFunds;
    std::atomic<int> fundRequests{0};

    std::int64_t ReqFundData(HWND window) override
    {
        ++fundRequests;
        if (!answeredFunds)
            return TradeOperate::ReqFundData(window);
        usable = answeredFunds;
        fundsUnknown = false;
        // the answer comes as the bridge delivers answers: queued to the worker
        QMetaObject::invokeMethod(this, [this] { newTradeMessage(headCopy(TRADE_FUNC_STOCK_FUNDS, 0, 0)); },
                                  Qt::QueuedConnection);
        return 0;
    }

    std::vector<std::vector<CTZStockReqFun0200>> batches() const
    {
        std::lock_guard<std::mutex> lock(m_sentLock);
        return m_batches;
    }

    std::int64_t SendEntrustRequest(HWND window) override
    {
        {
            std::lock_guard<std::mutex> lock(m_sentLock);
            m_batches.emplace_back(m_pEntrustReq, m_pEntrustReq + m_nEntrustReqCount);
        }
        return TradeOperate::SendEntrustRequest(window);
    }
    int GetCancelData() override
    {
        if (!pending)
            return TradeOperate::GetCancelData();
        return installRecords(*pending, m_pCancelData, m_nCancelDataCount);
    }
    int GetFundData() override
    {
        if (fundsUnknown)
            return installRecords(std::vector<CTZStockAnsFun0301>{}, m_pFundData, m_nFundDataCount);
        if (!usable)
            return TradeOperate::GetFundData();
        CTZStockAnsFun0301 rmb;
        std::memset(&rmb, 0, sizeof rmb);
        rmb.currency = '0';
        rmb.available = *usable;
        return installRecords(std::vector<CTZStockAnsFun0301>{rmb}, m_pFundData, m_nFundDataCount);
    }

private:
    mutable std::mutex m_sentLock;
    std::vector<std::vector<CTZStockReqFun0200>> m_batches;
};

CTZStockAnsFun0304 pendingOrder(const char* code, int tradeType, std::int64_t price)
{
    CTZStockAnsFun0304 order;
    std::memset(&order, 0, sizeof order);
    std::strncpy(order.code, code, sizeof order.code - 1);
    order.status = '2';
    order.tradeType = tradeType;
    order.priceType = 1;
    order.quantity = 100;
    order.price = price;
    return order;
}

// A module window's workers over the simulated exchange and the demo trade site: 510050's
// basket shown at live prices, the demo account logged in.
class BasketOrderSendTest : public fundbaskettest::DemoTradingFixture<SnapshotFixture>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoTradingFixture::SetUp());
        for (unsigned index : {SwitchBasketConfirm, SwitchSelfTradeStop, SwitchBasketFundCheck, SwitchTaskMode})
            saved.push_back(ConfigManager::instance()->functionSwitch(index));
        MarketOperate::setTimersEnabled(false);
        // as the basket area registers it for the relay of new positions
        qRegisterMetaType<BasketBuySell>("BasketBuySell");
        stock = loginDemoAccountThenStock();
        ASSERT_TRUE(stock);
        // the market worker learns the servers when it starts
        if (withHongKong()) {
            hk = LoggedIn(TZDCMARKET_HKSTOCK);
            ASSERT_TRUE(hk);
        }
        openBridge(bridge, &owner, market, trade, store, true);
        QObject::connect(bridge.get(), &DataManager::newTradeMessage, &owner, [this](QByteArray copy) {
            AnswerHead head;
            if (DataManager::readAnswer(copy, head) && head.id == TRADE_FUNC_STOCK_ENTRUST)
                ++entrustAnswers;
        });
        ASSERT_NO_FATAL_FAILURE(loadEtfList(market));
        inMarket([this] { market->updateBasketDataCode(codeField("510050")); });
        deliver();
        ASSERT_FALSE(store->currentEtfInfo().components.empty());
        // the shareholder accounts come with an answer of their own
        ASSERT_TRUE(advanceUntil([&] {
            int found = 0;
            inTrade([&] { found = trade->GetOperatorHolder(2); });
            return found == 1;
        }));
    }

    void TearDown() override
    {
        bridge.reset();
        const unsigned indexes[] = {SwitchBasketConfirm, SwitchSelfTradeStop, SwitchBasketFundCheck, SwitchTaskMode};
        for (std::size_t i = 0; i < saved.size(); ++i)
            ConfigManager::instance()->setFunctionSwitch(indexes[i], saved[i]);
        MarketOperate::setTimersEnabled(true);
        DemoTradingFixture::TearDown();
    }

    void inMarket(const std::function<void()>& work)
    {
        win32::invokeAcross(market, work, Qt::BlockingQueuedConnection);
    }
    void inTrade(const std::function<void()>& work)
    {
        win32::invokeAcross(trade, work, Qt::BlockingQueuedConnection);
    }
    virtual bool withHongKong() const { return false; }

    void deliver()
    {
        ASSERT_NO_FATAL_FAILURE(stepQuotes(stock));
        inMarket([this] { market->getEtfMarketData(); });
    }

    // A trade button as the basket area sends it, run by the worker while this thread answers
    // its windows; true once the worker is done with it.
    bool press(int tradeType, const char* button, TradeOperate* worker = nullptr)
    {
        worker = worker ? worker : trade;
        std::atomic<bool> done{false};
        const QString name = QString::fromLatin1(button);
        win32::invokeAcross(worker, [&, worker, tradeType, name] {
            worker->doTradeOperate(tradeType, name);
            done = true;
        }, Qt::QueuedConnection);
        return testkit::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(30));
    }

    // A second window's worker of type T on the same account, running in its thread once the
    // account's shareholder ids came; null when they did not.
    template <typename T>
    std::unique_ptr<WorkerInThread<T>> startWorker()
    {
        auto window = std::make_unique<WorkerInThread<T>>(&owner, store, false);
        window->worker->m_pMarketOperate = market;
        window->thread.start();
        T* worker = window->worker;
        const bool ready = advanceUntil([&] {
            int found = 0;
            window->run([&] { found = worker->GetOperatorHolder(2); });
            return found == 1;
        });
        return ready ? std::move(window) : nullptr;
    }

    // Makes another ETF the shown one, its basket at live prices.
    void showEtf(const char* code)
    {
        ASSERT_TRUE(market->isEtfCode(code));
        inMarket([this, code] { market->updateBasketDataCode(codeField(code)); });
        deliver();
        ASSERT_EQ(std::string(store->currentEtfInfo().head.code), code);
    }

    std::vector<bool> saved;
    int entrustAnswers = 0;   // order answers that reached the window
    CTZ_DCMarketServer* stock = nullptr;
    CTZ_DCMarketServer* hk = nullptr;   // with the Hong Kong server only
    QWidget owner;
    std::unique_ptr<DataManager> bridge;
    MarketOperate* market = nullptr;
    TradeOperate* trade = nullptr;
    UiDataManager* store = nullptr;
};

TEST_F(BasketOrderSendTest, AConfirmedBasketBuyGoesOutAsOneBatchAndFills)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, true);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, false);
    Confirmations confirmations;
    ScriptedBoxes boxes;
    const EtfFullInfo etf = store->currentEtfInfo();
    std::map<std::string, std::int64_t> before;
    for (const auto& item : etf.components) {
        CTZStockAnsFun0302 held{};
        before[std::string(item.code)] = trade->findHolding(item.code, &held) ? held.shareBalance : 0;
    }

    ASSERT_TRUE(press(1, "btnBuyBasket"));
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(confirmations[0].contains(QStringLiteral("买入品种数：")));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    ASSERT_EQ(trade->entrustRequestIds().size(), 1u) << "one batch, one key";
    std::vector<TradeLogRecord> lines = trade->logRecords();
    const int sent = linesStartingWith(lines, "证券发送委托:买入,");
    EXPECT_GT(sent, 0);

    // every order is answered with its entrust number; the window's list holds them all. The
    // broker answers in simulated time; the worker handles the answer in real time (it keeps
    // each number on the disk first), so that part is awaited in real time
    ASSERT_TRUE(advanceUntil([&] { return entrustAnswers > 0; }, 30000));
    ASSERT_TRUE(testkit::processEventsUntil([&] { return int(trade->windowEntrustNumbers().size()) >= sent; },
                                            std::chrono::seconds(30)));
    lines = trade->logRecords();
    EXPECT_EQ(linesStartingWith(lines, "证券委托成功"), sent);
    // the marketable orders fill: the account holds more of the basket
    int asked = 0;
    ASSERT_TRUE(advanceUntil([&] {
        // the holdings as the broker answers them again
        if (asked++ % 40 == 0)
            inTrade([&] { trade->ReqHoldData(trade->replyWindow()); });
        int grown = 0;
        for (const auto& item : etf.components) {
            CTZStockAnsFun0302 held{};
            if (trade->findHolding(item.code, &held) && held.shareBalance > before[std::string(item.code)])
                ++grown;
        }
        return grown > 0;
    }, 20000));
}

TEST_F(BasketOrderSendTest, ABasketWithEveryConstituentSkippedSendsNothingAndSaysWhy)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, true);
    std::vector<std::string> all;
    for (const auto& item : store->currentEtfInfo().components)
        all.emplace_back(item.code);
    store->setUntradedCodeStrings(all);
    Confirmations confirmations;
    ASSERT_TRUE(press(1, "btnBuyBasket"));
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(confirmations[0].contains(QStringLiteral("买入品种数：0"))) << confirmations[0].toStdString();
    EXPECT_TRUE(trade->entrustRequestIds().empty());
    const std::vector<TradeLogRecord> lines = trade->logRecords();
    EXPECT_EQ(linesStartingWith(lines, "证券发送委托"), 0);
    int skipped = 0;
    for (const TradeLogRecord& line : lines)
        skipped += std::string(line.text).find("勾选不交易按钮！") != std::string::npos ? 1 : 0;
    EXPECT_GT(skipped, 0);
}

TEST_F(BasketOrderSendTest, InTaskModeTheBasketOpensAPositionWhoseOrdersComeBackWithTheirNumbers)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, true);
    QObject receiver;
    QStringList positions;
    std::vector<BasketBuySell> labels;
    QObject::connect(trade, &TradeOperate::basketTaskReq, &receiver, [&](QString id, BasketBuySell label) {
        positions << id;
        labels.push_back(label);
    });
    ScriptedBoxes boxes;
    ASSERT_TRUE(press(1, "btnBuyBasket"));
    ASSERT_TRUE(testkit::processEventsUntil([&] { return !positions.isEmpty(); }, std::chrono::seconds(2)))
        << boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_TRUE(trade->entrustRequestIds().empty()) << "the store sends the orders itself";
    EXPECT_EQ(std::string(labels.at(0).name), "买510050×1");
    EXPECT_EQ(+labels.at(0).side, 0);
    QStringList kept;
    trade->arbPosIdentifies(trade->replyWindow(), kept);
    EXPECT_EQ(kept, positions);

    // the position's orders are answered with their contract numbers
    const std::string transaction = OemSetManager::etfTransactionId();
    const std::string position = positions.at(0).toStdString();
    int numbered = 0;
    int orders = 0;
    ASSERT_TRUE(advanceUntil([&] {
        ComTradeOrderRecord* records = nullptr;
        int count = 0;
        if (!TZ_COMPOS_GetAllComTradeEntrustInfo_1(transaction, position, reinterpret_cast<char**>(&records), &count))
            return false;
        numbered = 0;
        for (int i = 0; i < count; ++i)
            numbered += records[i].contractNo[0] ? 1 : 0;
        orders = count;
        TZ_COMPOS_ReleasePtr(&records, 1);
        return count > 0 && numbered == count;
    }, 20000)) << numbered << " of " << orders;
}

// The trade worker whose batch the business core refuses to send.
class RefusedSendTradeOperate : public TradeOperate
{
public:
    using TradeOperate::TradeOperate;
    std::int64_t SendEntrustRequest(HWND) override { return -1; }
};

TEST_F(BasketOrderSendTest, ABuyThenCreateWhoseSendFailsSaysSoAndStaysUnarmed)
{
    constexpr unsigned SwitchBatchUnitsToOne = 4;
    const bool savedUnits = ConfigManager::instance()->functionSwitch(SwitchBatchUnitsToOne);
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchBatchUnitsToOne, true);
    ScriptedBoxes boxes;
    {
        WorkerInThread<RefusedSendTradeOperate> refused(&owner, store, false);
        refused.worker->m_pMarketOperate = market;
        refused.thread.start();
        RefusedSendTradeOperate* worker = refused.worker;
        ASSERT_TRUE(advanceUntil([&] {
            int found = 0;
            refused.run([&] { found = worker->GetOperatorHolder(2); });
            return found == 1;
        }));
        std::atomic<bool> done{false};
        win32::invokeAcross(worker, [&] {
            worker->doTradeOperate(1, QStringLiteral("btnBuyAndPurchaseBasket"));
            done = true;
        }, Qt::QueuedConnection);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(boxes.texts.contains(QStringLiteral("买入篮子发送委托失败！"))) << boxes.texts.join('|').toStdString();
        const std::vector<TradeLogRecord> lines = worker->logRecords();
        EXPECT_EQ(linesStartingWith(lines, "证券发送委托"), 0);
        EXPECT_EQ(linesStartingWith(lines, "买入篮子发送委托失败！"), 1);
        EXPECT_EQ(linesStartingWith(lines, "界面操作：买 + 申"), 1);
        EXPECT_TRUE(worker->entrustRequestIds().empty());
        EXPECT_TRUE(worker->autoEntrustRequestIds().empty()) << "the automatic creation is not armed";
    }
    EXPECT_FALSE(ConfigManager::instance()->functionSwitch(SwitchBatchUnitsToOne));
    ConfigManager::instance()->setFunctionSwitch(SwitchBatchUnitsToOne, savedUnits);
}

TEST_F(BasketOrderSendTest, AnImportedBasketIsOrderedAtItsImportedQuantities)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, false);
    // two constituents of the shown list at quantities of their own, as an import leaves them
    EtfFullInfo imported = store->currentEtfInfo();
    ASSERT_GE(imported.components.size(), 2u);
    imported.components.resize(2);
    imported.components[0].quantity = 300;
    imported.components[1].quantity = 1200;
    imported.head.componentCount = 2;
    store->setCurrentEtfInfo(imported, true);
    ScriptedBoxes boxes;
    ASSERT_TRUE(press(1, "btnBuyBasket"));
    const std::vector<TradeLogRecord> lines = trade->logRecords();
    int ordered = 0;
    for (const auto& item : imported.components) {
        const std::string code(item.code);
        const std::string sent = "证券发送委托:买入,代码:" + code + ",";
        const std::string quantity = ",数量:" + std::to_string(item.quantity) + ",";
        bool skipped = false;
        int orderedOfItem = 0;   // each constituent answers for itself, not for the one before
        for (const TradeLogRecord& line : lines) {
            const std::string text(line.text);
            if (text.rfind(sent, 0) == 0) {
                EXPECT_NE(text.find(quantity), std::string::npos) << text;
                ++orderedOfItem;
            }
            skipped = skipped || text.find("[" + code + "]") != std::string::npos;
        }
        EXPECT_TRUE(skipped || orderedOfItem > 0) << code;
        ordered += orderedOfItem;
    }
    EXPECT_GT(ordered, 0);
    EXPECT_EQ(linesStartingWith(lines, "证券发送委托"), ordered) << "only the imported constituents";
}


// An own pending sell at or below a buy's price stops the whole basket: the warning names the
// order, the operation log has its line, nothing goes out. A sell above the price, or an own
// buy, lets the basket go.
TEST_F(BasketOrderSendTest, AnOwnSellAtTheBuyPriceStopsTheWholeBasketWithTheWarning)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketFundCheck, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchSelfTradeStop, true);
    ScriptedBoxes boxes;
    QStringList warnings;
    ScriptedWindows<SelfBusinessDialog> dialogs([&](SelfBusinessDialog* dialog) {
        if (auto* browser = dialog->findChild<QTextBrowser*>("textBrowser"))
            warnings << browser->toPlainText();
        pressCaption(dialog, "确定");
    });
    const auto window = startWorker<FixtureAccountTradeOperate>();
    ASSERT_TRUE(window);
    FixtureAccountTradeOperate* worker = window->worker;

    // nothing pending: the basket goes out; its first order is the one the cases trade against
    worker->pending = std::vector<CTZStockAnsFun0304>{};
    ASSERT_TRUE(press(1, "btnBuyBasket", worker));
    ASSERT_EQ(worker->batches().size(), 1u) << boxes.texts.join('|').toStdString();
    const CTZStockReqFun0200 first = worker->batches()[0].at(0);
    const std::string code(first.code);
    const std::int64_t price = first.price;

    struct Case
    {
        const char* what;
        CTZStockAnsFun0304 own;
        bool stopped;
    };
    const Case cases[] = {
        {"own sell at the buy price", pendingOrder(code.c_str(), 2, price), true},
        {"own sell below it", pendingOrder(code.c_str(), 2, price - 100), true},
        {"own sell a tick above it", pendingOrder(code.c_str(), 2, price + 10), false},
        {"own buy at the price", pendingOrder(code.c_str(), 1, price), false},
        {"own sell of another code", pendingOrder("999999", 2, 1), false},
    };
    const std::string riskLine = "自成交风险单, 不委托, 代码:" + code + ", 委托价格:"
        + QString::number(double(price) / 10000.0, 'f', 4).toStdString() + ",委托数量:" + std::to_string(first.quantity);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        worker->pending = std::vector<CTZStockAnsFun0304>{c.own};
        const std::size_t sentBefore = worker->batches().size();
        const int warnedBefore = warnings.size();
        const std::size_t logBefore = operationLogLines().size();
        const int keysBefore = static_cast<int>(worker->entrustRequestIds().size());
        ASSERT_TRUE(press(1, "btnBuyBasket", worker));
        const std::vector<std::string> log = operationLogLines();
        const int riskLines = static_cast<int>(
            std::count(log.begin() + static_cast<std::ptrdiff_t>(std::min(logBefore, log.size())), log.end(), riskLine));
        if (c.stopped) {
            EXPECT_EQ(worker->batches().size(), sentBefore) << "nothing of the basket goes out";
            EXPECT_EQ(static_cast<int>(worker->entrustRequestIds().size()), keysBefore);
            ASSERT_EQ(warnings.size(), warnedBefore + 1);
            EXPECT_EQ(warnings.back(), QString::fromStdString(code) + QLatin1Char(' ') + market->stockName(code.c_str()));
            EXPECT_EQ(riskLines, 1) << riskLine;
        } else {
            EXPECT_EQ(worker->batches().size(), sentBefore + 1);
            EXPECT_EQ(warnings.size(), warnedBefore);
            EXPECT_EQ(riskLines, 0);
        }
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

// The fund check of a buy counts the orders, the cash component and the cash that replaces
// what is not bought: with the Shenzhen cross-market mode the "159900" cash part instead of
// the skipped Shanghai constituents, else the must-cash amounts of those constituents.
TEST_F(BasketOrderSendTest, TheFundCheckCountsTheCashPartsAndStopsABuyBeyondTheUsableFunds)
{
    constexpr unsigned SwitchSzCrossMarket = 14;
    const bool savedCross = ConfigManager::instance()->functionSwitch(SwitchSzCrossMarket);
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, true);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchSelfTradeStop, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketFundCheck, true);
    ASSERT_NO_FATAL_FAILURE(showEtf("159925"));
    const EtfFullInfo etf = store->currentEtfInfo();
    double shanghaiMustCash = 0;
    double cashPart = -1;
    for (const auto& item : etf.components) {
        if (std::string(item.code) == "159900")
            cashPart = item.creationAmount;
        else if (item.code[0] == '6')   // the Shanghai constituents, each one must be paid in cash
            shanghaiMustCash += item.creationAmount;
    }
    ASSERT_GT(cashPart, 0) << "the list has its cash line";
    ASSERT_GT(shanghaiMustCash, 0) << "the list has Shanghai constituents";
    const std::int64_t units = store->basketSet().units;
    ASSERT_GT(units, 0);

    Confirmations confirmations;
    ScriptedBoxes boxes;
    const auto window = startWorker<FixtureAccountTradeOperate>();
    ASSERT_TRUE(window);
    FixtureAccountTradeOperate* worker = window->worker;
    static const QRegularExpression refusal(
        QStringLiteral("^批量委托可用资金不足！可用资金：([0-9.]+)  买入预计总金额：([0-9.]+), 不进行委托$"));

    struct Case
    {
        const char* what;
        bool crossMarket;
        double extra;   // beyond the orders
    };
    const Case cases[] = {
        {"cross-market: the cash part", true, double(units) * cashPart + etf.head.cashComponent},
        {"otherwise: the Shanghai must-cash amounts", false, double(units) * shanghaiMustCash + etf.head.cashComponent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigManager::instance()->setFunctionSwitch(SwitchSzCrossMarket, c.crossMarket);
        // funds of a yuan: the buy is stopped and the log says what it needed
        worker->usable = 1.0;
        const std::size_t sentBefore = worker->batches().size();
        const int boxesBefore = boxes.texts.size();
        const std::size_t linesBefore = worker->logRecords().size();
        ASSERT_TRUE(press(1, "btnBuyBasket", worker));
        ASSERT_FALSE(confirmations.isEmpty());
        const double ordered = confirmedAmount(confirmations.back());
        ASSERT_GT(ordered, 0);
        EXPECT_EQ(boxes.texts.mid(boxesBefore), QStringList{QStringLiteral("批量委托可用资金不足！")});
        EXPECT_EQ(worker->batches().size(), sentBefore);
        const std::vector<TradeLogRecord> lines = worker->logRecords();
        double needed = -1;
        for (std::size_t i = 0; i + linesBefore < lines.size(); ++i) {   // newest first
            const QRegularExpressionMatch match = refusal.match(QString::fromUtf8(lines[i].text));
            if (match.hasMatch()) {
                EXPECT_EQ(match.captured(1), QStringLiteral("1.00"));
                needed = match.captured(2).toDouble();
            }
        }
        ASSERT_GT(needed, 0) << "the refusal is logged";
        EXPECT_NEAR(needed, ordered + c.extra, 0.02);

        // just enough funds: the basket goes out; a cent short of it: stopped again
        worker->usable = needed + 0.01;
        ASSERT_TRUE(press(1, "btnBuyBasket", worker));
        EXPECT_EQ(worker->batches().size(), sentBefore + 1) << boxes.texts.join('|').toStdString();
        worker->usable = needed - 0.01;
        const int shortBefore = boxes.texts.size();
        ASSERT_TRUE(press(1, "btnBuyBasket", worker));
        EXPECT_EQ(worker->batches().size(), sentBefore + 1);
        EXPECT_EQ(boxes.texts.mid(shortBefore), QStringList{QStringLiteral("批量委托可用资金不足！")});
    }
    ConfigManager::instance()->setFunctionSwitch(SwitchSzCrossMarket, savedCross);
}

// The fund check decides on known funds: none usable stops the buy, and funds not known yet
// are asked for and the answer decides.
TEST_F(BasketOrderSendTest, TheFundCheckStopsABuyWithNoFundsAndAsksForUnknownOnes)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchSelfTradeStop, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketFundCheck, true);
    ScriptedBoxes boxes;
    const auto window = startWorker<FixtureAccountTradeOperate>();
    ASSERT_TRUE(window);
    FixtureAccountTradeOperate* worker = window->worker;
    const QStringList refused{QStringLiteral("批量委托可用资金不足！")};

    worker->usable = 0.0;
    ASSERT_TRUE(press(1, "btnBuyBasket", worker));
    EXPECT_EQ(boxes.texts, refused);
    EXPECT_TRUE(worker->batches().empty()) << "no funds, no basket";

    struct Case
    {
        const char* what;
        double answered;
        bool sent;
    };
    const Case cases[] = {
        {"the answer brings a yuan", 1.0, false},
        {"the answer brings plenty", 1e12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        worker->usable.reset();
        worker->fundsUnknown = true;
        worker->answeredFunds = c.answered;
        const int asked = worker->fundRequests;
        const std::size_t sentBefore = worker->batches().size();
        const int boxesBefore = boxes.texts.size();
        ASSERT_TRUE(press(1, "btnBuyBasket", worker));
        EXPECT_GE(worker->fundRequests - asked, 1) << "the funds are asked for";
        EXPECT_EQ(worker->batches().size(), sentBefore + (c.sent ? 1 : 0));
        EXPECT_EQ(boxes.texts.mid(boxesBefore), c.sent ? QStringList() : refused);
    }
    EXPECT_EQ(linesStartingWith(worker->logRecords(), "批量委托可用资金不足！可用资金：1.00"), 1);
}

// The Hong Kong constituents of 159920 are priced in Hong Kong dollars: the confirmation and the
// fund check count them in yuan at the connect's rate, and with no rate known keep them apart.
// The same over the stock and the Hong Kong servers.
class BasketOrderSendHongKongTest : public BasketOrderSendTest
{
protected:
    bool withHongKong() const override { return true; }
};

TEST_F(BasketOrderSendHongKongTest, HongKongOrdersAreCountedInYuanAtTheRateOrShownApartInHongKongDollars)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, true);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchSelfTradeStop, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketFundCheck, true);
    ASSERT_NO_FATAL_FAILURE(showEtf("159920"));
    // its Hong Kong lines are cash-substituted in the list: as a basket of the user's own they
    // are bought
    EtfFullInfo imported = store->currentEtfInfo();
    for (auto& item : imported.components)
        if (std::strlen(item.code) == 5)
            item.cashFlag = '1';
    store->setCurrentEtfInfo(imported, true);
    inMarket([&] { market->buildComponentCodes(imported.head, imported.components.data()); });
    ASSERT_NO_FATAL_FAILURE(stepQuotes(hk));
    deliver();
    Confirmations confirmations;
    ScriptedBoxes boxes;
    const auto window = startWorker<FixtureAccountTradeOperate>();
    ASSERT_TRUE(window);
    FixtureAccountTradeOperate* worker = window->worker;
    worker->usable = 1e12;

    struct Case
    {
        const char* what;
        double rate;   // yuan per Hong Kong dollar of the Shenzhen connect; 0: none known
    };
    const Case cases[] = {{"at the connect's rate", 0.9}, {"no rate known", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTZStockAnsFun0805 rate{};
        std::strcpy(rate.currency, "HKD");
        rate.rate = c.rate;
        rate.exchange = TRADE_EXCHANGE_SZ_HK;
        inMarket([&] { market->stockHKrateQuery(&rate, 1); });
        const std::size_t sentBefore = worker->batches().size();
        const int confirmedBefore = confirmations.size();
        ASSERT_TRUE(press(1, "btnBuyBasket", worker));
        std::string said;
        for (const TradeLogRecord& line : worker->logRecords())
            said += std::string(line.text) + "|";
        ASSERT_EQ(worker->batches().size(), sentBefore + 1) << boxes.texts.join('|').toStdString() << said;
        ASSERT_EQ(confirmations.size(), confirmedBefore + 1);
        double yuan = 0;
        double hkd = 0;
        const std::vector<CTZStockReqFun0200> batch = worker->batches().back();
        for (const CTZStockReqFun0200& request : batch) {
            const double value = double(request.price) * double(request.quantity) / 10000.0;
            (request.exchange == TRADE_EXCHANGE_SH_HK || request.exchange == TRADE_EXCHANGE_SZ_HK ? hkd : yuan) += value;
        }
        ASSERT_GT(hkd, 0) << "Hong Kong constituents are ordered";
        const QString shown = confirmations.back();
        static const QRegularExpression hkLine(QStringLiteral("港股委托金额：([0-9.]+)港币"));
        const QRegularExpressionMatch hkShown = hkLine.match(shown);
        if (c.rate > 0) {
            EXPECT_NEAR(confirmedAmount(shown), yuan + hkd * c.rate, 0.05) << shown.toStdString();
            EXPECT_FALSE(hkShown.hasMatch()) << shown.toStdString();
        } else {
            EXPECT_NEAR(confirmedAmount(shown), yuan, 0.05) << shown.toStdString();
            ASSERT_TRUE(hkShown.hasMatch()) << shown.toStdString();
            EXPECT_NEAR(hkShown.captured(1).toDouble(), hkd, 0.05);
            EXPECT_EQ(linesStartingWith(worker->logRecords(), "未获取到港股汇率，港股部分"), 1);
        }
    }
}

// While a basket buy waits for the funds, the worker runs none of its other work: a press that
// comes meanwhile is not run inside the order, and the buttons' claim is refused until it is done.
TEST_F(BasketOrderSendTest, TheFundWaitRunsNothingElseOfTheWorkerAndRefusesAnotherPress)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchSelfTradeStop, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketFundCheck, true);
    ScriptedBoxes boxes;
    const auto window = startWorker<FixtureAccountTradeOperate>();
    ASSERT_TRUE(window);
    FixtureAccountTradeOperate* worker = window->worker;
    worker->fundsUnknown = true;
    const int asked = worker->fundRequests;

    ASSERT_TRUE(worker->claimPress()) << "the first press claims the worker";
    std::atomic<bool> firstDone{false};
    win32::invokeAcross(worker, [&] {
        worker->doTradeOperate(1, QStringLiteral("btnBuyBasket"));
        firstDone = true;
    }, Qt::QueuedConnection);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return worker->fundRequests > asked; }));
    // the worker waits for the funds: a second press is refused at the button, and queued work
    // waits for the order to end
    EXPECT_FALSE(worker->claimPress());
    std::atomic<bool> queuedRan{false};
    std::atomic<bool> ranAfterTheOrder{false};
    win32::invokeAcross(worker, [&] {
        ranAfterTheOrder = firstDone.load();
        queuedRan = true;
    }, Qt::QueuedConnection);
    // the answer is kept: the order goes on
    worker->usable = 1e12;
    worker->fundsUnknown = false;
    ASSERT_TRUE(testkit::processEventsUntil([&] { return queuedRan.load(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(firstDone.load());
    EXPECT_TRUE(ranAfterTheOrder.load()) << "nothing of the worker ran inside the order";
    EXPECT_EQ(worker->batches().size(), 1u) << boxes.texts.join('|').toStdString();
    EXPECT_FALSE(worker->pressUnderWay()) << "the claim is given back";
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

// A Shanghai fund constituent is ordered in tenths of its lots: 1,000 shares go out as
// 10,000 and count so in the amount the confirmation shows.
TEST_F(BasketOrderSendTest, AShanghaiFundConstituentIsOrderedAndCountedTenfold)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, true);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchSelfTradeStop, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketFundCheck, false);
    EtfFullInfo imported = store->currentEtfInfo();
    ASSERT_GE(imported.components.size(), 2u);
    imported.components.resize(2);
    std::memset(imported.components[0].code, 0, sizeof imported.components[0].code);
    std::strcpy(imported.components[0].code, "510300");
    std::memset(imported.components[0].name, 0, sizeof imported.components[0].name);
    imported.components[0].quantity = 1000;
    imported.components[0].cashFlag = '1';
    imported.components[1].quantity = 100;
    imported.head.componentCount = 2;
    store->setCurrentEtfInfo(imported, true);
    // the imported constituents at live prices, as the import asks for them
    inMarket([&] { market->buildComponentCodes(imported.head, imported.components.data()); });
    deliver();
    Confirmations confirmations;
    ScriptedBoxes boxes;
    const auto window = startWorker<FixtureAccountTradeOperate>();
    ASSERT_TRUE(window);
    FixtureAccountTradeOperate* worker = window->worker;
    ASSERT_TRUE(press(1, "btnBuyBasket", worker));
    ASSERT_EQ(worker->batches().size(), 1u) << boxes.texts.join('|').toStdString();
    const std::vector<CTZStockReqFun0200> batch = worker->batches()[0];
    double amount = 0;
    std::map<std::string, std::int64_t> quantities;
    for (const CTZStockReqFun0200& request : batch) {
        quantities[request.code] += request.quantity;
        amount += double(request.price) * double(request.quantity) / 10000.0;
    }
    std::string said;
    for (const TradeLogRecord& line : worker->logRecords())
        said += std::string(line.text).find("510300") != std::string::npos ? std::string(line.text) + "|" : "";
    EXPECT_EQ(quantities["510300"], 10000) << said;
    EXPECT_EQ(quantities[imported.components[1].code], 100) << "a stock is ordered as it is";
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_NEAR(confirmedAmount(confirmations[0]), amount, 0.01);
    EXPECT_EQ(linesStartingWith(worker->logRecords(), "证券发送委托:买入,代码:510300,市场:SH,数量:10000,"), 1);

    // 150,000 shares are 1,500,000 in the order: split after the conversion, no piece above a million
    imported.components[0].quantity = 150000;
    store->setCurrentEtfInfo(imported, true);
    ASSERT_TRUE(press(1, "btnBuyBasket", worker));
    ASSERT_EQ(worker->batches().size(), 2u) << boxes.texts.join('|').toStdString();
    std::int64_t fundTotal = 0;
    const std::vector<CTZStockReqFun0200> second = worker->batches()[1];
    for (const CTZStockReqFun0200& request : second) {
        if (std::string(request.code) != "510300")
            continue;
        EXPECT_LE(+request.quantity, 1000000);
        fundTotal += request.quantity;
    }
    EXPECT_EQ(fundTotal, 1500000);
}

} // namespace
