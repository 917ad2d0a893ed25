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
#include "platform/log/CTZLogBook.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <cstring>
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

// A module window's workers over the simulated exchange and the demo trade site: 510050's
// basket shown at live prices, the demo account logged in.
class BasketOrderSendTest : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartDemoTrading(TestSites(), SITE_DELAY_MS, 93000000));
        ASSERT_TRUE(logFolder.isValid());
        CTZLogBook::instance().setFolder(logFolder.path().toStdString());
        for (unsigned index : {SwitchBasketConfirm, SwitchSelfTradeStop, SwitchBasketFundCheck, SwitchTaskMode})
            saved.push_back(ConfigManager::instance()->functionSwitch(index));
        MarketOperate::setTimersEnabled(false);
        // as the basket area registers it for the relay of new positions
        qRegisterMetaType<BasketBuySell>("BasketBuySell");
        LoginDemoNormalAccount([this](const std::function<bool()>& c) { return advanceUntil(c); });
        stock = LoggedIn(TZDCMARKET_STOCK);
        ASSERT_TRUE(stock);
        bridge = std::make_unique<DataManager>(&owner);
        market = bridge->marketOperate();
        trade = bridge->tradeOperate();
        store = bridge->uiDataManager();
        trade->m_pMainWidget = &owner;
        ASSERT_TRUE(testkit::processEventsUntil([&] { return market->initAttempts() > 0; }));
        inMarket([this] { market->reloadEtfList(); });
        ASSERT_TRUE(market->isEtfCode("510050"));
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
        CTZLogBook::instance().clear();
        TZ_DCTradeStop();
        SnapshotFixture::TearDown();
    }

    bool advanceUntil(const std::function<bool()>& condition, int maxMs = 8000)
    {
        return StepUntil([this](int ms) { Step(ms); }, condition, maxMs);
    }

    void inMarket(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(market, work, Qt::BlockingQueuedConnection);
    }
    void inTrade(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(trade, work, Qt::BlockingQueuedConnection);
    }

    void deliver()
    {
        for (int i = 0; i < 4; ++i) {
            Step(50);
            stock->OnFastTimer();
            ASSERT_TRUE(quotewire::testing::settle());
            testkit::processEvents();
        }
        inMarket([this] { market->getEtfMarketData(); });
    }

    // A trade button as the basket area sends it, run by the worker while this thread answers
    // its windows; true once the worker is done with it.
    bool press(int tradeType, const char* button)
    {
        std::atomic<bool> done{false};
        const QString name = QString::fromLatin1(button);
        QMetaObject::invokeMethod(trade, [&, tradeType, name] {
            trade->doTradeOperate(tradeType, name);
            done = true;
        }, Qt::QueuedConnection);
        return testkit::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(30));
    }

    std::vector<bool> saved;
    QTemporaryDir logFolder;
    CTZ_DCMarketServer* stock = nullptr;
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
    QStringList confirmations;
    ScriptedWindows<EntrustDialog> dialogs([](EntrustDialog* dialog) { pressCaption(dialog, "下单"); },
                                           [&](EntrustDialog* dialog) {
                                               if (auto* label = dialog->findChild<QLabel*>("label"))
                                                   confirmations << label->text();
                                           });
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

    // every order is answered with its entrust number; the window's list holds them all
    ASSERT_TRUE(advanceUntil([&] { return int(trade->windowEntrustNumbers().size()) >= sent; }, 30000));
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
    QStringList confirmations;
    ScriptedWindows<EntrustDialog> dialogs([](EntrustDialog* dialog) { pressCaption(dialog, "下单"); },
                                           [&](EntrustDialog* dialog) {
                                               if (auto* label = dialog->findChild<QLabel*>("label"))
                                                   confirmations << label->text();
                                           });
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
        QMetaObject::invokeMethod(worker, [&] {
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
        for (const TradeLogRecord& line : lines) {
            const std::string text(line.text);
            if (text.rfind(sent, 0) == 0) {
                EXPECT_NE(text.find(quantity), std::string::npos) << text;
                ++ordered;
            }
            skipped = skipped || text.find("[" + code + "]") != std::string::npos;
        }
        EXPECT_TRUE(skipped || ordered > 0) << code;
    }
    EXPECT_GT(ordered, 0);
    EXPECT_EQ(linesStartingWith(lines, "证券发送委托"), ordered) << "only the imported constituents";
}

} // namespace
