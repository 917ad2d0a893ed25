/*
 * Tests how the trade worker sends creations and redemptions, and how it follows up a
 * buy-then-create or a redeem-then-sell. Some tests press a button's route on the bridge's own
 * worker and wait for the demo broker. Others use a second worker that records its requests and
 * takes keys, fills and answers from the test. Both share one market worker and one store, so what
 * a test shows or sets there reaches either. The work runs in the worker's thread while the test
 * thread processes events, which lets the test answer dialogs and boxes the worker waits for.
 */
#include "CreationTestSupport.h"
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
#include "platform/log/CTZLogBook.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/tracelib/Log4zManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include "platform/win32/ThreadOrder.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace creationtest;
using namespace tradeworkertest;
using fundbaskettest::codeField;
using fundbaskettest::codeOf;

namespace {

// The trade worker whose sending a test may take over: the requests it would send are kept,
// and a set key answers in place of the business core. Fixture fills, the ETF's phase and
// security kind, and a missing shareholder account are there to set too.
class CreationTradeOperate : public TradeOperate
{
public:
    using TradeOperate::TradeOperate;
    using TradeOperate::entrustPurchaseRedem;

    // Without a value the request really goes to the base class. A value is returned as the result
    // of the send: 7 in these tests plays a success, -1 a failure.
    std::optional<std::int64_t> sendKey;
    // No value means the real fills; a value holding an empty vector means that the account has no
    // fill at all. The two lead to different paths in the checks.
    std::optional<std::vector<CTZStockAnsFun0306>> fills;
    // These are atomic because a test sets them from its own thread while the worker reads them in
    // its thread. The phase 'S' plays a suspended ETF, 'T' one that trades.
    std::atomic<char> etfPhase{'T'};
    std::atomic<int> etfKind{0x30};
    std::atomic<bool> noHolder{false};
    // Counts the basket sales started after a redemption, whether or not an order came out of
    // them.
    std::atomic<int> sales{0};
    std::optional<std::vector<CTZStockAnsFun0304>> cancellable;   // the account's resting orders

    // A set list is put where the worker looks for its cancellable orders, m_pCancelData with its
    // count, and the base class is not asked.
    int GetCancelData() override
    {
        if (!cancellable)
            return TradeOperate::GetCancelData();
        return installRecords(*cancellable, m_pCancelData, m_nCancelDataCount);
    }
    // A basket order as its button sends it (worker thread).
    void sendBasket(int tradeType) { entrustBasket(tradeType, {}, false, false); }

    // Hands out a copy made under the lock, because the worker's thread may be appending while the
    // test reads.
    std::vector<CTZStockReqFun0200> sent() const
    {
        std::lock_guard<std::mutex> lock(m_sentLock);
        return m_sent;
    }

    // The requests are recorded before the result is decided, so a send that is made to fail still
    // appears in sent(). A failure test therefore expects one entry there together with no log
    // line of a sent order.
    std::int64_t SendEntrustRequest(HWND window) override
    {
        {
            std::lock_guard<std::mutex> lock(m_sentLock);
            // The pointer is tested in the loop condition, so a worker without a request array
            // records nothing.
            for (int i = 0; GetReqFun0200Ptr() && i < m_nEntrustReqCount; ++i)
                m_sent.push_back(GetReqFun0200Ptr()[i]);
            if (countKeys)
                return ++m_lastKey;
        }
        // The inner block has released the lock by now. The mutex is not recursive and
        // GetEntrustAns takes it too, so it must not be held while the base class sends.
        return sendKey ? *sendKey : TradeOperate::SendEntrustRequest(window);
    }
    // Each send gets a key of its own (1, 2, ...) in place of sendKey.
    std::atomic<bool> countKeys{false};
    // The answer records of a key, as the business core would hand them out.
    void setOrderAnswers(std::int64_t key, std::vector<CTZStockAnsFun0200> answers)
    {
        std::lock_guard<std::mutex> lock(m_sentLock);
        // Answers set earlier for the same key are replaced. They have to be in place before the
        // worker is told that the key was answered.
        m_answers[key] = std::move(answers);
    }
    // Runs when the worker collects the answer to a key. A key the test has not set falls through
    // to the base class; otherwise the records land in m_pEntrustAns with their count.
    int GetEntrustAns(std::int64_t key) override
    {
        std::lock_guard<std::mutex> lock(m_sentLock);
        const auto found = m_answers.find(key);
        if (found == m_answers.end())
            return TradeOperate::GetEntrustAns(key);
        return installRecords(found->second, m_pEntrustAns, m_nEntrustAnsCount);
    }
    // A buy-then-create of the shown basket, as its button sends it (worker thread).
    void sendBuyAndCreate() { entrustBasket(1, {}, false, true); }
    QStringList autoPurchasePositions() const
    {
        // The worker changes its lists under this same mutex, so the copy is taken whole.
        std::lock_guard<std::recursive_mutex> lock(m_mtxLists);
        return m_vAutoPurchasePosId;
    }
    // Arms a basket bought in task mode by the given position.
    void armTaskCreation(const EtfFullInfo& etf, const QString& position)
    {
        m_bFlagAutoPurchase = true;
        // False says that no orders went out for this basket, so the check does not wait for
        // entrust numbers.
        m_bFlagEntrustState = false;
        addAutoPurchasePosition(m_hWnd, position);
        // The basket is described completely before armAutoPurchase is called, since that call
        // arms what stands in m_nextAutoPurchase. Its position is the one just added to the
        // worker's list, so the basket can later take off its own entry.
        m_nextAutoPurchase = ArmedBasket{etf, false, 1};
        m_nextAutoPurchase.positions = QStringList{position};
        armAutoPurchase(codeOf(etf.head.code), true);
    }
    int PrepareData0200(CTZStockReqFun0200* request, const char* code, int exchange, int tradeType, int priceType,
                        std::int64_t price, std::int64_t quantity) override
    {
        // A result of 0 plays the missing shareholder account; the worker then refuses the order
        // with a box.
        if (noHolder)
            return 0;
        return TradeOperate::PrepareData0200(request, code, exchange, tradeType, priceType, price, quantity);
    }
    int GetBusinessData(bool flag) override
    {
        if (!fills)
            return TradeOperate::GetBusinessData(flag);
        // The array belongs to the worker and is released with delete[], so the replacement has to
        // come from new[]. On the first call the pointer may be null, which delete[] accepts.
        delete[] m_pBusinessData;
        // With an empty list the pointer is null and the count 0, and the copy of an empty range
        // does not touch the pointer.
        m_pBusinessData = fills->empty() ? nullptr : new CTZStockAnsFun0306[fills->size()];
        std::copy(fills->begin(), fills->end(), m_pBusinessData);
        m_nBusinessDataCount = static_cast<int>(fills->size());
        return m_nBusinessDataCount;
    }

    // Arms the automatic creation of a basket as a sent buy-then-create does.
    void armCreation(const EtfFullInfo& etf, int units, bool ordersSent)
    {
        // Tests run this in the worker's thread, because arming starts the worker's check timer
        // and a QObject timer can only be started in its object's own thread.
        m_bFlagAutoPurchase = true;
        m_bFlagEntrustState = ordersSent;
        m_nextAutoPurchase = ArmedBasket{etf, false, units};
        // With ordersSent true the check first waits for entrust numbers and then for fills under
        // those numbers; with false it goes straight to its other conditions.
        m_nextAutoPurchase.ordersSent = ordersSent;
        armAutoPurchase(codeOf(etf.head.code), true);
    }
    void addRedemptionNumber(const std::string& number)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxLists);
        m_vRedemEntrustNo.push_back(number);
    }
    // As the answer of the last armed basket's orders brings it.
    void addAutoEntrustNumber(const std::string& number)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxLists);
        m_vAutoEntrustNo.push_back(number);
        // The number goes into the worker's common list and into the basket's own. The second is
        // what ties a fill to one basket when several are armed; with none armed, only the common
        // list grows.
        if (!m_vAutoPurchaseBaskets.empty())
            m_vAutoPurchaseBaskets.back().entrustNumbers.push_back(number);
    }
    // These three ids are 0 while no timer runs, which is how the tests see that something was
    // armed or ended.
    int autoPurchaseTimer() const { return m_nAutoPurchaseTimer; }
    int redeemSellTimer() const { return m_nRedeemSellTimer; }
    int redeemSellTimeoutTimer() const { return m_nRedeemSellTimeoutTimer; }
    bool autoPurchaseFlag() const { return m_bFlagAutoPurchase; }

protected:
    bool etfSnapshot(const char* code, CTZDCM_struStockMarketData* out) override
    {
        // When there is no real snapshot the record is cleared, so the fields not set below have
        // defined values. The worker is told in either case that a snapshot exists.
        if (!TradeOperate::etfSnapshot(code, out))
            std::memset(out, 0, sizeof *out);
        out->status = etfPhase;
        out->kind = etfKind;
        return true;
    }
    void entrustBasket(int tradeType, const std::map<std::string, CTZStockAnsFun0306>& delivered, bool afterRedeem,
                       bool buyAndCreate) override
    {
        // Counted before the base class runs, so a sale that is stopped on its way is counted too.
        if (afterRedeem)
            ++sales;
        TradeOperate::entrustBasket(tradeType, delivered, afterRedeem, buyAndCreate);
    }

private:
    // Guards the three members below, which the test thread and the worker's thread both use. It
    // is mutable so that sent() can be const.
    mutable std::mutex m_sentLock;
    std::vector<CTZStockReqFun0200> m_sent;
    // Raised before it is handed out, so the first key is 1.
    std::int64_t m_lastKey = 0;
    std::map<std::int64_t, std::vector<CTZStockAnsFun0200>> m_answers;
};

// The "etf" diagnostic log, written into a folder of the program's own while a test reads it;
// each reader sees the lines written since it was made.
class EtfLogFile
{
public:
    // m_start is set before the body runs. The first call of all() chooses the log folder, so the
    // folder is in place when the logger starts, and the length read then marks where this reader
    // begins.
    EtfLogFile() : m_start(all().size()) { zsummer::log4z::ILog4zManager::getRef().start(); }
    QString text() const { return all().mid(m_start); }
    bool has(const char* line) const { return text().contains(QString::fromUtf8(line)); }
    // The terminal's diagnostic log is not running in these tests but while one reads it.
    static void stop() { zsummer::log4z::ILog4zManager::getRef().stop(); }

private:
    static QString all()
    {
        // Static, so one folder serves all readers in the process and is removed when the program
        // ends. The path is likewise set once, by the static below.
        static QTemporaryDir folder;
        static const bool placed = zsummer::log4z::ILog4zManager::getRef().setLoggerPath(
            OemSetManager::etfLoggerId(), (folder.path() + QLatin1Char('/')).toLocal8Bit().constData());
        (void)placed;
        // Lines still held in the logger's buffer would otherwise be missing from what is read
        // next.
        zsummer::log4z::ILog4zManager::getRef().flush();
        QString text;
        for (const QString& name : QDir(folder.path()).entryList({QStringLiteral("etf*")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    // Counts characters of the decoded text and not bytes of the file, which matters because the
    // log has Chinese text; mid() in text() counts the same way.
    int m_start;
};

// A module window's workers over the simulated exchange and the demo trade site, 510050's
// basket shown; the demo account holds two units of it and of its constituents.
class CreationOrderSendTest : public fundbaskettest::DemoTradingFixture<SnapshotFixture>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoTradingFixture::SetUp());
        for (unsigned index : SavedSwitches)
            saved.push_back(ConfigManager::instance()->functionSwitch(index));
        savedRatios = {ConfigManager::instance()->percentSetting1(), ConfigManager::instance()->percentSetting2()};
        // Each test starts with these switches off and turns on what it needs, so settings left in
        // the configuration cannot change a result.
        for (unsigned index : SavedSwitches)
            ConfigManager::instance()->setFunctionSwitch(index, false);
        // The setting is static and is made before the bridge creates its market worker. Prices
        // then come when show() asks for them, not at a moment of the timer's choosing.
        MarketOperate::setTimersEnabled(false);
        // A type has to be registered before Qt can carry it through a queued signal from one
        // thread to another.
        qRegisterMetaType<BasketBuySell>("BasketBuySell");
        stock = loginDemoAccountThenStock();
        ASSERT_TRUE(stock);
        openBridge(bridge, &owner, market, trade, store, true);
        ASSERT_NO_FATAL_FAILURE(loadEtfList(market));
        ASSERT_NO_FATAL_FAILURE(show("510050"));
        // A copy of 510050's basket as loaded. Tests change what the store shows and still need
        // the original to arm, to fill and to compare with.
        shown = store->currentEtfInfo();
        ASSERT_FALSE(shown.components.empty());
        // An order needs the shareholder account, and its answer may come later than the login;
        // starting without it would end in a refusal.
        ASSERT_TRUE(holdersKnown(trade));
    }

    void TearDown() override
    {
        // The second worker uses the bridge's store and market worker, so it has to end before the
        // bridge does.
        worker.reset();
        EtfLogFile::stop();
        bridge.reset();
        for (std::size_t i = 0; i < saved.size(); ++i)
            ConfigManager::instance()->setFunctionSwitch(SavedSwitches[i], saved[i]);
        ConfigManager::instance()->setPercentSetting1(savedRatios.first);
        ConfigManager::instance()->setPercentSetting2(savedRatios.second);
        // Being static, the setting would otherwise stay off for the tests that follow in the same
        // process.
        MarketOperate::setTimersEnabled(true);
        DemoTradingFixture::TearDown();
    }
    // Opens an ETF's basket in the market worker, its constituents priced.
    void show(const char* etf)
    {
        // The order matters: the basket is chosen first, then the quotes move on so that its
        // constituents get prices, and last the market worker fetches those prices.
        inMarket([this, etf] { market->updateBasketDataCode(codeField(etf)); });
        ASSERT_NO_FATAL_FAILURE(stepQuotes(stock));
        inMarket([this] { market->getEtfMarketData(); });
    }
    void inMarket(const std::function<void()>& work)
    {
        win32::invokeAcross(market, work, Qt::BlockingQueuedConnection);
    }
    void inTrade(const std::function<void()>& work)
    {
        // This thread stands still until the work is done. Work that opens a dialog or box the
        // test must answer has to go through runAnswering, or the two threads would wait for each
        // other.
        win32::invokeAcross(trade, work, Qt::BlockingQueuedConnection);
    }
    // The shareholder accounts come with an answer of their own.
    bool holdersKnown(TradeOperate* of)
    {
        // Asked anew in each pass, because the accounts appear only once their answer has been
        // handled.
        return advanceUntil([&] {
            int found = 0;
            win32::invokeAcross(of, [&] { found = of->GetOperatorHolder(2); }, Qt::BlockingQueuedConnection);
            return found == 1;
        });
    }
    // Runs work in the worker's thread while this thread answers its windows.
    bool runAnswering(QObject* in, const std::function<void()>& work)
    {
        // The work is queued and this thread goes on processing events, so a window the worker
        // opens can be shown and answered. Callers assert the result: false means that the work
        // was not done within 30 seconds.
        std::atomic<bool> done{false};
        win32::invokeAcross(in, [&] {
            work();
            done = true;
        }, Qt::QueuedConnection);
        return testkit::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(30));
    }
    bool press(int tradeType, const char* button)
    {
        const QString name = QString::fromLatin1(button);
        // Takes the route of a button in the window, with its name. True says only that the call
        // came back, not that an order went out.
        return runAnswering(trade, [&] { trade->doTradeOperate(tradeType, name); });
    }
    // A second worker of the window, on the same market worker and store, whose sending the
    // test takes over.
    CreationTradeOperate* fixtureWorker(std::optional<std::int64_t> key)
    {
        worker = std::make_unique<WorkerInThread<CreationTradeOperate>>(&owner, store, false);
        // The market worker and the key are set before the thread starts, so the worker has them
        // from its first step. The pointer returned stays owned by the fixture's worker member.
        worker->worker->m_pMarketOperate = market;
        worker->worker->sendKey = key;
        worker->thread.start();
        // An ASSERT cannot be used in a function that returns a value, so this one records the
        // failure and goes on.
        EXPECT_TRUE(holdersKnown(worker->worker));
        return worker->worker;
    }
    std::int64_t held(TradeOperate* of, const char* code)
    {
        CTZStockAnsFun0302 holding{};
        return of->findHolding(code, &holding) ? holding.shareBalance : 0;
    }
    // Waits until the broker's holdings of a code reach a quantity, asking for them again.
    bool holdingReaches(const char* code, std::int64_t quantity, int maxMs = 20000)
    {
        int asked = 0;
        return advanceUntil([&] {
            // Asks in the first pass and then in each twentieth (1, 21, 41), while the kept
            // holdings are looked at in all of them.
            if (asked++ % 20 == 0)
                inTrade([&] { trade->ReqHoldData(trade->replyWindow()); });
            return held(trade, code) >= quantity;
        }, maxMs);
    }
    EtfFullInfo listOf(const char* code)
    {
        EtfFullInfo info;
        // The list comes from the market worker and need not be the one shown, so a test can arm
        // or show another ETF without opening it first. A missing list fails here with its code.
        EXPECT_TRUE(market->getEtfInfo(code, &info.head, info.components)) << code;
        return info;
    }

    std::vector<bool> saved;
    // First is percentSetting1, second percentSetting2.
    std::pair<double, double> savedRatios;
    CTZ_DCMarketServer* stock = nullptr;
    // Declared before the bridge and the second worker, which are opened on it, and so destroyed
    // after both.
    QWidget owner;
    std::unique_ptr<DataManager> bridge;
    std::unique_ptr<WorkerInThread<CreationTradeOperate>> worker;
    MarketOperate* market = nullptr;
    TradeOperate* trade = nullptr;
    UiDataManager* store = nullptr;
    EtfFullInfo shown;
};

TEST_F(CreationOrderSendTest, TheCreateButtonCreatesTheChosenUnitsOnTheBroker)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchCreationConfirm, true);
    // The set is read, changed in one field and written back, so the other choices of the user
    // keep their values.
    UiBasketSet units = store->basketSet();
    units.units = 2;
    store->setBasketSet(units, false);
    QStringList confirmations;
    ScriptedWindows<EntrustDialog> dialogs([](EntrustDialog* dialog) { pressCaption(dialog, "下单"); },
                                           [&](EntrustDialog* dialog) {
                                               if (auto* label = dialog->findChild<QLabel*>("label"))
                                                   confirmations << label->text();
                                           });
    ScriptedBoxes boxes;
    const std::int64_t before = held(trade, "510050");

    // In these calls 3 asks for a creation and 4 for a redemption.
    ASSERT_TRUE(press(3, "btnApplyEtf"));
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(confirmations[0].contains(QStringLiteral("申购代码：510051"))) << confirmations[0].toStdString();
    // Two units of 900000 shares each.
    EXPECT_TRUE(confirmations[0].contains(QStringLiteral("基金份额数量：1800000"))) << confirmations[0].toStdString();
    // the creation code has no name of its own: the ETF's is shown
    const QString etfName = market->stockName("510050");
    // An empty name would let the next check pass on the caption alone.
    ASSERT_FALSE(etfName.isEmpty());
    EXPECT_TRUE(confirmations[0].contains(QStringLiteral("申购品种：") + etfName)) << confirmations[0].toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    ASSERT_EQ(trade->entrustRequestIds().size(), 1u);
    const std::vector<TradeLogRecord> lines = trade->logRecords();
    EXPECT_EQ(linesWith(lines, "证券发送委托"), 1);
    EXPECT_EQ(linesWith(lines, "510051"), 1);
    EXPECT_TRUE(trade->sellHistory().empty());
    // the broker answers with the order's number and the account holds two more units
    ASSERT_TRUE(advanceUntil([&] { return !trade->windowEntrustNumbers().empty(); }, 20000));
    ASSERT_TRUE(holdingReaches("510050", before + 1800000)) << held(trade, "510050");
}

TEST_F(CreationOrderSendTest, TheConfirmationOfAFullyHeldBasketNeedsNoCashAndDecliningSendsNothing)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchCreationConfirm, true);
    // three constituents the account holds in full, none of them cash-substituted
    EtfFullInfo basket = shown;
    basket.components.clear();
    for (const auto& item : shown.components) {
        CTZStockAnsFun0302 holding{};
        // The holding has to cover the constituent's quantity for a whole unit; with less, part of
        // it would need cash and the expected 0.00 would be wrong.
        if (item.cashFlag == '1' && trade->findHolding(item.code, &holding) && holding.holding >= item.quantity)
            basket.components.push_back(item);
        if (basket.components.size() == 3)
            break;
    }
    // Makes sure that the account fits the test before anything is concluded from the
    // confirmation.
    ASSERT_EQ(basket.components.size(), 3u);
    // The head carries the number of constituents as well, and it has to agree with the shortened
    // list.
    basket.head.componentCount = 3;
    store->setCurrentEtfInfo(basket, true);
    QStringList confirmations;
    ScriptedWindows<EntrustDialog> dialogs([](EntrustDialog* dialog) { pressCaption(dialog, "取消"); },
                                           [&](EntrustDialog* dialog) {
                                               if (auto* label = dialog->findChild<QLabel*>("label"))
                                                   confirmations << label->text();
                                           });
    ASSERT_TRUE(press(3, "btnApplyEtf"));
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(confirmations[0].contains(QStringLiteral("现金替代比例：0.00%"))) << confirmations[0].toStdString();
    EXPECT_TRUE(confirmations[0].contains(QStringLiteral("申购所需资金：0.00"))) << confirmations[0].toStdString();
    // The dialog was shown, so the missing request is the effect of declining and not of an
    // earlier refusal.
    EXPECT_TRUE(trade->entrustRequestIds().empty());
    EXPECT_EQ(linesWith(trade->logRecords(), "证券发送委托"), 0);

    // the redemption asks with its own confirmation
    confirmations.clear();
    ASSERT_TRUE(press(4, "btnRedeemBasket"));
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_TRUE(confirmations[0].contains(QStringLiteral("赎回代码：510051"))) << confirmations[0].toStdString();
    EXPECT_TRUE(confirmations[0].contains(QStringLiteral("赎回品种：") + market->stockName("510050")))
        << confirmations[0].toStdString();
    EXPECT_TRUE(trade->entrustRequestIds().empty());
}

TEST_F(CreationOrderSendTest, TheOrderTakesTheTradeTypePriceTypeAndSettlementOfItsList)
{
    // The key 7 lets each send succeed without the broker, so the requests can be compared field
    // by field.
    CreationTradeOperate* fixture = fixtureWorker(7);
    struct Case
    {
        const char* name;
        EtfFullInfo etf;
        int units;
        bool szCrossMarket;
        int kind;            // the ETF snapshot's security kind
        int creationType;
        int redemptionType;
        std::int64_t shares;
    };
    // A list kind of 0 leaves the decision to the constituents. With one Shenzhen stock added to
    // 510050's list the types become 5 and 6, or 9 and 10 when the fund's snapshot has the kind
    // 0x22.
    EtfFullInfo bothMarkets = listOf("510050");
    bothMarkets.head.fundKind = 0;
    bothMarkets.components.push_back(listOf("159915").components.at(0));   // a Shenzhen stock
    EtfFullInfo millionUnit = listOf("588000");
    const std::vector<Case> cases = {
        {"a single-market list", listOf("510050"), 1, false, 0x30, 3, 4, 900000},
        {"3 units of a 1,000,000-share unit", millionUnit, 3, false, 0x30, 3, 4, 3000000},
        {"a cross-market list", listOf("510300"), 1, false, 0x30, 5, 6, 900000},
        {"a cross-border list", listOf("159920"), 1, false, 0x30, 50, 51, 900000},
        {"list kind 0 with constituents in both exchanges", bothMarkets, 1, false, 0x30, 5, 6, 900000},
        {"... whose fund has the kind byte 0x22", bothMarkets, 1, false, 0x22, 9, 10, 900000},
        {"the cross-market switch", listOf("510050"), 2, true, 0x30, 3, 4, 1800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigManager::instance()->setFunctionSwitch(SwitchSzCrossMarket, c.szCrossMarket);
        store->setCurrentEtfInfo(c.etf, false);
        UiBasketSet units = store->basketSet();
        units.units = c.units;
        store->setBasketSet(units, false);
        fixture->etfKind = c.kind;
        // The recorded orders pile up over the cases; this marks where the two of the current case
        // begin.
        const std::size_t before = fixture->sent().size();
        // The creation goes first, so below index 0 is the creation and index 1 the redemption.
        for (int tradeType : {3, 4})
            ASSERT_TRUE(runAnswering(fixture, [&] { fixture->entrustPurchaseRedem(tradeType, false, false); }));
        const std::vector<CTZStockReqFun0200> sent = fixture->sent();
        ASSERT_EQ(sent.size(), before + 2);
        for (int i = 0; i < 2; ++i) {
            const CTZStockReqFun0200& request = sent[before + i];
            // The order carries the creation/redemption code of the list, 510051 for 510050, and
            // not the code the fund trades under.
            EXPECT_EQ(codeOf(request.code), codeOf(c.etf.head.redemptionCode));
            // The unary plus hands the assertion a plain copy of the field instead of a reference
            // into the record, and prints a char field as a number.
            EXPECT_EQ(+request.tradeType, i == 0 ? c.creationType : c.redemptionType);
            // Units times the list's unit size: 3 x 1000000 = 3000000 for 588000, and 2 x 900000 =
            // 1800000 for the last case.
            EXPECT_EQ(+request.quantity, c.shares);
            EXPECT_EQ(+request.price, 10000);
            // The switch changes price type and settlement together: 1 with '1' when on, 14 with
            // '2' when off. The trade type stays 3 or 4.
            EXPECT_EQ(+request.priceType, c.szCrossMarket ? 1 : 14);
            EXPECT_EQ(+request.settleFlag, c.szCrossMarket ? '1' : '2');
            EXPECT_EQ(+request.exchange, CTZ_TradeManager::MarketExchangeToTradeExchange(c.etf.head.market));
        }
    }
    // One log line for each request: 7 cases with two orders each make 14.
    EXPECT_EQ(linesWith(fixture->logRecords(), "证券发送委托"), int(fixture->sent().size()));
}

TEST_F(CreationOrderSendTest, EachRefusalShowsItsTextAndSendsNothing)
{
    CreationTradeOperate* fixture = fixtureWorker(7);
    // The highest share of cash allowed, one half; the third case and the check after the loop are
    // measured against it.
    ConfigManager::instance()->setPercentSetting1(0.5);
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"no creation/redemption code",
         [&] {
             EtfFullInfo nameless = shown;
             std::memset(nameless.head.redemptionCode, 0, sizeof nameless.head.redemptionCode);
             store->setCurrentEtfInfo(nameless, false);
         },
         "找不到ETF申赎代码！"},
        {"the ETF suspended", [&] { fixture->etfPhase = 'S'; }, "停牌股票，不允许发单！"},
        {"more units than the account holds, no cash substitution allowed",
         [&] {
             ConfigManager::instance()->setFunctionSwitch(SwitchCreationHoldingsCheck, true);
             UiBasketSet units = store->basketSet();
             // The account holds two units, so 18 of the 20 would have to come as cash, far more
             // than one half.
             units.units = 20;
             store->setBasketSet(units, false);
         },
         "超过预先设置最高现金替代比例！"},
        {"no shareholder account", [&] { fixture->noHolder = true; }, "获取股东代码失败！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before arranged. The 20 units of the third case stay for the
        // fourth, where the holdings check is off and they do not matter.
        store->setCurrentEtfInfo(shown, false);
        fixture->etfPhase = 'T';
        fixture->noHolder = false;
        ConfigManager::instance()->setFunctionSwitch(SwitchCreationHoldingsCheck, false);
        c.arrange();
        ScriptedBoxes boxes;
        EtfLogFile etfLog;
        ASSERT_TRUE(runAnswering(fixture, [&] { fixture->entrustPurchaseRedem(3, false, false); }));
        // Exactly one box, so a refusal ends the order and no second message follows.
        EXPECT_EQ(boxes.texts, QStringList{QString::fromUtf8(c.text)}) << etfLog.text().toStdString();
        // The worker is the same in all cases, so this also shows that none of the earlier ones
        // sent anything.
        EXPECT_TRUE(fixture->sent().empty());
        EXPECT_TRUE(fixture->entrustRequestIds().empty());
    }
    // two units are held but for the must-cash constituent: the same check lets them pass
    fixture->noHolder = false;
    // The check that refused 20 units is on again. It has to let two units through, which shows
    // that it weighs the holdings and does not refuse outright.
    ConfigManager::instance()->setFunctionSwitch(SwitchCreationHoldingsCheck, true);
    UiBasketSet units = store->basketSet();
    units.units = 2;
    store->setBasketSet(units, false);
    ScriptedBoxes boxes;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->entrustPurchaseRedem(3, false, false); }));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(fixture->sent().size(), 1u);
}

TEST_F(CreationOrderSendTest, AFailedSendSaysSoAndArmsNothing)
{
    // The key -1 makes each send fail after its request has been recorded.
    CreationTradeOperate* fixture = fixtureWorker(-1);
    store->setCurrentEtfInfo(listOf("510300"), false);   // cross-market: trade type 5
    ScriptedBoxes boxes;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->entrustPurchaseRedem(3, false, false); }));
    // The attempt is recorded although it failed; the log lines below tell that nothing went out.
    ASSERT_EQ(fixture->sent().size(), 1u);
    EXPECT_EQ(+fixture->sent()[0].tradeType, 5);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("发送申购委托失败！")});
    std::vector<TradeLogRecord> lines = fixture->logRecords();
    EXPECT_EQ(linesWith(lines, "证券发送委托"), 0) << "nothing went out";
    EXPECT_EQ(linesWith(lines, "发送申购委托失败！"), 1);
    EXPECT_TRUE(fixture->entrustRequestIds().empty());

    // a redeem-then-sell whose redemption could not be sent says what was asked, arms nothing
    store->setCurrentEtfInfo(shown, false);
    // The last argument asks for the sale after the redemption.
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->entrustPurchaseRedem(4, false, true); }));
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("发送赎回委托失败！"));
    lines = fixture->logRecords();
    // The operation is logged for what the user asked, even when its order could not be sent.
    EXPECT_EQ(linesWith(lines, "界面操作：赎 + 卖"), 1);
    EXPECT_EQ(linesWith(lines, "证券发送委托"), 0);
    // Nothing was redeemed, so nothing may wait to be sold; both timers stay at 0 as well.
    EXPECT_FALSE(fixture->redeemSellArmed());
    EXPECT_EQ(fixture->redeemSellTimer(), 0);
    EXPECT_EQ(fixture->redeemSellTimeoutTimer(), 0);
}

// A fill record of the trade base.
CTZStockAnsFun0306 fillOf(const char* code, const char* number, std::int64_t quantity, char status = '0')
{
    // The record starts zeroed and strncpy leaves the last byte alone, so a text that is too long
    // is cut but stays terminated. The status '0' stands for a normal fill; a test passes '2' for
    // one that was refused.
    CTZStockAnsFun0306 f{};
    std::strncpy(f.code, code, sizeof f.code - 1);
    std::strncpy(f.contractNo, number, sizeof f.contractNo - 1);
    f.status = status;
    f.fillQty = quantity;
    return f;
}

TEST_F(CreationOrderSendTest, TheAutomaticCreationUsesTheArmedBasketAndNeverAsks)
{
    CreationTradeOperate* fixture = fixtureWorker(7);
    EtfLogFile etfLog;
    ConfigManager::instance()->setFunctionSwitch(SwitchCreationConfirm, true);   // not for automatic ones
    // "使用库存": the demo account's holdings of 510050's constituents decide at once
    std::map<int, BasketSideSet> sides = store->stockTradeSets();
    sides[0].useStock = 1;
    store->setStockTradeSets(sides);
    // A fill that has nothing to do with the basket. It is needed because a check that finds no
    // fill at all ends before it looks at the holdings.
    fixture->fills = std::vector<CTZStockAnsFun0306>{fillOf("000001", "1", 100)};
    int dialogsShown = 0;
    ScriptedWindows<EntrustDialog> dialogs([&](EntrustDialog* dialog) {
        ++dialogsShown;
        pressCaption(dialog, "下单");
    });
    // two baskets armed: 510050 with 2 units, then 510300, whose constituents are not all
    // priced while 510050 is watched
    ASSERT_TRUE(runAnswering(fixture, [&] {
        // Both are armed as if no orders had gone out, so the check need not wait for entrust
        // numbers.
        fixture->armCreation(shown, 2, false);
        fixture->armCreation(listOf("510300"), 1, false);
    }));
    EXPECT_NE(fixture->autoPurchaseTimer(), 0);
    // the shown ETF and the unit box change after the arming
    store->setCurrentEtfInfo(listOf("159915"), false);
    UiBasketSet units = store->basketSet();
    units.units = 1;
    store->setBasketSet(units, false);

    // Starts as true so that the false expected below must come from the check: one basket fired,
    // the other still waits.
    bool disarmed = true;
    ASSERT_TRUE(runAnswering(fixture, [&] { disarmed = fixture->checkAutoPurchase(); }));
    EXPECT_FALSE(disarmed);
    EXPECT_EQ(dialogsShown, 0);
    ASSERT_EQ(fixture->sent().size(), 1u);
    EXPECT_EQ(codeOf(fixture->sent()[0].code), "510051");
    EXPECT_EQ(+fixture->sent()[0].tradeType, 3);
    EXPECT_EQ(+fixture->sent()[0].quantity, 1800000) << "the armed units, not the box's";
    // The basket that fired has left the list and the other is untouched.
    const std::vector<TradeOperate::ArmedBasket> waiting = fixture->autoPurchaseBaskets();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(codeOf(waiting[0].etf.head.code), "510300");
    EXPECT_TRUE(fixture->autoPurchaseFlag()) << "the flag stays for the second basket";
    EXPECT_TRUE(etfLog.has("触发自动申购！ETF代码 = [510050]"));
    EXPECT_TRUE(etfLog.has("未达到触发自动申购的条件！ETF代码 = [510300]"));
    EXPECT_TRUE(etfLog.has("nSuccessItem++, 证券代码 = [600519]")) << etfLog.text().toStdString();

    // once 510300 is shown and its constituents priced, it triggers too and all is disarmed
    ASSERT_NO_FATAL_FAILURE(show("510300"));
    // the holdings of 510300's constituents do not matter: any share of them triggers
    ConfigManager::instance()->setFunctionSwitch(SwitchAutoPurchaseRatio, true);
    ConfigManager::instance()->setPercentSetting2(0.0);
    ASSERT_TRUE(runAnswering(fixture, [&] { disarmed = fixture->checkAutoPurchase(); }));
    EXPECT_TRUE(disarmed);
    ASSERT_EQ(fixture->sent().size(), 2u);
    EXPECT_EQ(codeOf(fixture->sent()[1].code), "510301");
    EXPECT_FALSE(fixture->autoPurchaseFlag());
    // With no basket left there is nothing to look at, so the timer is stopped too.
    EXPECT_EQ(fixture->autoPurchaseTimer(), 0);
    EXPECT_TRUE(fixture->autoEntrustNumbers().empty());
}

TEST_F(CreationOrderSendTest, ATickDuringTheBoxOfAFailedCreationDoesNotSendItAgain)
{
    CreationTradeOperate* fixture = fixtureWorker(-1);
    std::map<int, BasketSideSet> sides = store->stockTradeSets();
    sides[0].useStock = 1;
    store->setStockTradeSets(sides);
    fixture->fills = std::vector<CTZStockAnsFun0306>{fillOf("000001", "1", 100)};
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->armCreation(shown, 1, false); }));
    // the worker's timer ticks again while the failure box waits for the user
    std::atomic<bool> nestedDone{false};
    ScriptedBoxes boxes;
    // This runs in the test's thread while the worker waits for the box. The second check is
    // queued to the worker and can run only because that wait still handles events. The box is
    // closed after the check is done, so the two surely overlap.
    boxes.act([&](QMessageBox* box) {
        win32::invokeAcross(fixture, [&] {
            fixture->checkAutoPurchase();
            nestedDone = true;
        }, Qt::QueuedConnection);
        testkit::processEventsUntil([&] { return nestedDone.load(); }, std::chrono::seconds(10));
        box->button(QMessageBox::Ok)->click();
    });
    // Not compared later, because the nested check may already have done the disarming.
    bool disarmed = false;
    ASSERT_TRUE(runAnswering(fixture, [&] { disarmed = fixture->checkAutoPurchase(); }));
    EXPECT_TRUE(nestedDone.load());
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("发送申购委托失败！")});
    // This holds only if the basket leaves the list before the box opens; otherwise the nested
    // check would find it and send a second creation.
    EXPECT_EQ(fixture->sent().size(), 1u) << "one creation, one attempt";
    EXPECT_TRUE(fixture->autoPurchaseBaskets().empty());
    EXPECT_FALSE(fixture->autoPurchaseFlag());
    (void)disarmed;
}

TEST_F(CreationOrderSendTest, AnArmedCreationWaitsUntilTheFillsOfItsOwnOrdersAreIn)
{
    CreationTradeOperate* fixture = fixtureWorker(7);
    EtfLogFile etfLog;
    // Armed with orders sent, so the check has three stages to pass: the numbers, any fills at
    // all, and enough fills under those numbers.
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->armCreation(shown, 1, true); }));
    const auto tick = [&] {
        bool disarmed = false;
        EXPECT_TRUE(runAnswering(fixture, [&] { disarmed = fixture->checkAutoPurchase(); }));
        return disarmed;
    };
    // the orders went out, their numbers are not answered yet: the tick ends
    EXPECT_FALSE(tick());
    EXPECT_TRUE(etfLog.has("m_bFlagEntrustState && vAutoEntrustNo.empty()"));
    // numbered, but no fill kept at all: the tick ends too
    fixture->addAutoEntrustNumber("77");
    fixture->fills = std::vector<CTZStockAnsFun0306>{};
    EXPECT_FALSE(tick());
    EXPECT_TRUE(etfLog.has("m_nStockAnsFun0306 <= 0 || m_pStockAnsFun0306 == NULL"));
    // every constituent filled, but one of them under another order's number: not yet
    std::vector<CTZStockAnsFun0306> fills;
    for (const auto& item : shown.components)
        fills.push_back(fillOf(item.code, "77", item.quantity));
    // Turns the number 77 into 87, which belongs to no armed order, so this fill must not count
    // for the basket.
    fills[0].contractNo[0] = '8';
    fixture->fills = fills;
    EXPECT_FALSE(tick());
    EXPECT_TRUE(fixture->sent().empty());
    EXPECT_TRUE(etfLog.has("未达到触发自动申购的条件！ETF代码 = [510050]"));
    // the first constituent filled in two parts under the armed number: the creation goes out
    CTZStockAnsFun0306 part = fills[0];
    std::strcpy(part.contractNo, "77");
    part.fillQty = shown.components[0].quantity / 2;
    fills.push_back(part);
    // The rest and not a second half, so the parts add up for an odd quantity too: 301 gives 150
    // and 151. The right-hand side still reads the first part. The fill under 87 stays in the list
    // and adds nothing.
    part.fillQty = shown.components[0].quantity - part.fillQty;
    fills.push_back(part);
    fixture->fills = fills;
    EXPECT_TRUE(tick());
    ASSERT_EQ(fixture->sent().size(), 1u);
    EXPECT_EQ(codeOf(fixture->sent()[0].code), "510051");
    EXPECT_EQ(+fixture->sent()[0].quantity, 900000);
    // Once the basket has fired, its numbers and request ids are gone, so they cannot count for a
    // basket armed later.
    EXPECT_TRUE(fixture->autoEntrustNumbers().empty());
    EXPECT_TRUE(fixture->autoEntrustRequestIds().empty());
}

TEST_F(CreationOrderSendTest, ARedemptionFillThatIsNotNormalSellsNothingAndTheArmedBasketIsSold)
{
    CreationTradeOperate* fixture = fixtureWorker(7);
    EtfLogFile etfLog;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->entrustPurchaseRedem(4, false, true); }));
    ASSERT_TRUE(fixture->redeemSellArmed());
    EXPECT_NE(fixture->redeemSellTimer(), 0);
    EXPECT_NE(fixture->redeemSellTimeoutTimer(), 0);
    EXPECT_EQ(linesWith(fixture->logRecords(), "界面操作：赎 + 卖"), 1);
    // the redemption answered, its fill refused: nothing is sold
    fixture->addRedemptionNumber("555");
    // The redemption's own fill, under the creation/redemption code, has the refused status, while
    // the constituent's fill below is normal. The first decides: nothing is sold although a
    // delivery is listed.
    std::vector<CTZStockAnsFun0306> delivered = {fillOf("510051", "555", 900000, '2')};
    const std::string first = codeOf(shown.components[0].code);
    const std::string second = codeOf(shown.components[1].code);
    delivered.push_back(fillOf(first.c_str(), "555", shown.components[0].quantity));
    fixture->fills = delivered;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->checkRedeemSell(); }));
    EXPECT_EQ(fixture->sales.load(), 0);
    EXPECT_EQ(fixture->sent().size(), 1u) << "only the redemption";

    // another ETF shown meanwhile: the delivered constituents of 510050 are sold all the same
    store->setCurrentEtfInfo(listOf("510300"), false);
    delivered[0].status = '0';
    fixture->fills = delivered;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->checkRedeemSell(); }));
    EXPECT_EQ(fixture->sales.load(), 1);
    ASSERT_EQ(fixture->sent().size(), 2u);
    EXPECT_EQ(codeOf(fixture->sent()[1].code), first);
    EXPECT_EQ(+fixture->sent()[1].tradeType, 2);
    EXPECT_EQ(+fixture->sent()[1].quantity, +shown.components[0].quantity);
    // the next look sells only what was delivered since
    delivered.push_back(fillOf(second.c_str(), "555", shown.components[1].quantity));
    fixture->fills = delivered;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->checkRedeemSell(); }));
    ASSERT_EQ(fixture->sent().size(), 3u);
    EXPECT_EQ(codeOf(fixture->sent()[2].code), second);
    EXPECT_TRUE(fixture->redeemSellArmed()) << "constituents are still to come";

    // the time-out timer ends it: the line, and nothing sold afterwards
    ASSERT_TRUE(runAnswering(fixture, [&] {
        // The event is made by hand, so the test need not wait for the time-out. It carries the id
        // of the running timer, by which the worker tells its timers apart, and is sent in the
        // worker's thread because sendEvent calls the handler directly.
        QTimerEvent timeout(fixture->redeemSellTimeoutTimer());
        QCoreApplication::sendEvent(fixture, &timeout);
    }));
    EXPECT_FALSE(fixture->redeemSellArmed());
    EXPECT_EQ(fixture->redeemSellTimer(), 0);
    EXPECT_TRUE(fixture->redemptionEntrustNumbers().empty());
    EXPECT_TRUE(etfLog.has("ETF[510050]赎加卖超时，终止篮子自动卖出"));
    // The fills are still there, but after the time-out a look at them must not sell.
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->checkRedeemSell(); }));
    EXPECT_EQ(fixture->sent().size(), 3u);
}

TEST_F(CreationOrderSendTest, BuyThenCreateBuysTheBasketAndCreatesOnceTheFillsAreIn)
{
    ConfigManager::instance()->setFunctionSwitch(SwitchAutoPurchaseRatio, true);
    // Half of the counted constituents filled is enough here, so the creation does not depend on
    // the last buy.
    ConfigManager::instance()->setPercentSetting2(0.5);
    ConfigManager::instance()->setFunctionSwitch(SwitchBatchUnitsToOne, true);
    ScriptedBoxes boxes;
    const std::int64_t before = held(trade, "510050");
    ASSERT_TRUE(press(1, "btnBuyAndPurchaseBasket"));
    std::vector<TradeLogRecord> lines = trade->logRecords();
    ASSERT_EQ(linesWith(lines, "界面操作：买 + 申"), 1) << boxes.texts.join('|').toStdString();
    const int bought = linesWith(lines, "证券发送委托:买入");
    ASSERT_GT(bought, 0);
    // The switch was turned on above; buy-then-create is expected to turn it off itself.
    EXPECT_FALSE(ConfigManager::instance()->functionSwitch(SwitchBatchUnitsToOne));

    // the buys are answered and fill; each look at them (the worker's own timer looks too)
    // may send the creation
    int looks = 0;
    ASSERT_TRUE(advanceUntil([&] {
        // Looks in each tenth pass, beside the looks of the worker's own timer.
        if (looks++ % 10 == 0)
            inTrade([&] { trade->checkAutoPurchase(); });
        return linesWith(trade->logRecords(), "510051") > 0;
    }, 30000)) << trade->autoEntrustNumbers().size();
    EXPECT_TRUE(trade->autoPurchaseBaskets().empty());
    lines = trade->logRecords();
    // Although the test and the timer both look at the fills, the creation may go out once only.
    EXPECT_EQ(linesWith(lines, "510051"), 1) << "the creation went out";
    ASSERT_TRUE(holdingReaches("510050", before + 900000)) << held(trade, "510050");
}

TEST_F(CreationOrderSendTest, RedeemThenSellRedeemsAndSellsTheDeliveredConstituents)
{
    ScriptedBoxes boxes;
    const std::int64_t before = held(trade, "510050");
    ASSERT_TRUE(press(4, "btnRansomAndSellBasket"));
    ASSERT_EQ(linesWith(trade->logRecords(), "界面操作：赎 + 卖"), 1) << boxes.texts.join('|').toStdString();
    ASSERT_TRUE(trade->redeemSellArmed());
    // the redemption is answered and filled; every look sells what was delivered
    int looks = 0;
    ASSERT_TRUE(advanceUntil([&] {
        // The answer and the fill take several passes, so a look in each fourth is enough.
        if (looks++ % 4 == 0)
            inTrade([&] { trade->checkRedeemSell(); });
        return linesWith(trade->logRecords(), "证券发送委托:卖出") > 0;
    }, 20000)) << boxes.texts.join('|').toStdString();
    std::vector<TradeLogRecord> lines = trade->logRecords();
    // The number of sales to expect: one for each constituent with the cash flag '1'.
    int delivered = 0;
    for (const auto& item : shown.components)
        delivered += item.cashFlag == '1' ? 1 : 0;
    EXPECT_EQ(linesWith(lines, "证券发送委托:卖出"), delivered) << "each delivered constituent once";
    // Not an exact figure, because the kept holdings may not have been asked for again since the
    // redemption.
    EXPECT_LE(held(trade, "510050"), before);
    // a further look sells nothing more
    inTrade([&] { trade->checkRedeemSell(); });
    EXPECT_EQ(linesWith(trade->logRecords(), "证券发送委托:卖出"), delivered);
}

// A resting order of the account, as the cancellable-orders query lists it.
CTZStockAnsFun0304 restingOrder(const char* code, int tradeType, std::int64_t price)
{
    // Made like fillOf: a zeroed record and cut but terminated text. The trade type 1 is a buy.
    CTZStockAnsFun0304 order{};
    std::strncpy(order.code, code, sizeof order.code - 1);
    order.status = '2';
    order.tradeType = tradeType;
    order.priceType = 1;
    order.quantity = 100;
    order.price = price;
    return order;
}

// The fills of a redemption that delivered every constituent the list hands over as shares.
std::vector<CTZStockAnsFun0306> redemptionFills(const EtfFullInfo& etf, const char* number)
{
    // The first record is the redemption itself, under its own code and for one unit. Without it
    // as a normal fill the worker would sell none of the constituents that follow.
    std::vector<CTZStockAnsFun0306> fills = {fillOf(etf.head.redemptionCode, number, etf.head.unit)};
    // Constituents with other flags come as cash, so they leave no fill and cannot be sold.
    for (const auto& item : etf.components)
        if (item.cashFlag == '0' || item.cashFlag == '1')
            fills.push_back(fillOf(item.code, number, item.quantity));
    return fills;
}

int occurrences(const QString& text, const char* part)
{
    return text.count(QString::fromUtf8(part));
}

TEST_F(CreationOrderSendTest, RedeemThenSellWaitsForItsOwnRedemptionNotAnEarlierOne)
{
    ScriptedBoxes boxes;
    const std::int64_t before = held(trade, "510050");
    // a plain redemption of one unit earlier in the day, answered and filled
    ASSERT_TRUE(press(4, "btnRedeemBasket"));
    int asked = 0;
    // Waits until the first redemption has taken its 900000 shares off the account, so that its
    // fills exist when the next order is made.
    ASSERT_TRUE(advanceUntil([&] {
        if (asked++ % 20 == 0)
            inTrade([&] { trade->ReqHoldData(trade->replyWindow()); });
        return held(trade, "510050") <= before - 900000;
    }, 20000)) << held(trade, "510050");
    // redeem-then-sell of more units than are left: the broker refuses the redemption
    UiBasketSet units = store->basketSet();
    // The account began with two units and has redeemed one, so five are more than it can deliver.
    units.units = 5;
    store->setBasketSet(units, false);
    ASSERT_TRUE(press(4, "btnRansomAndSellBasket"));
    // The sale is armed when the request goes out; the broker's refusal comes later as an answer.
    ASSERT_TRUE(trade->redeemSellArmed());
    ASSERT_TRUE(advanceUntil([&] { return linesWith(trade->logRecords(), "委托失败") > 0; }, 20000))
        << boxes.texts.join('|').toStdString();
    // looks at the fills for a while: the earlier redemption's deliveries are not sold
    int looks = 0;
    // Used to let time pass: it ends after 21 looks or 4 seconds, and its result does not matter.
    // The sale must not start at any of these looks.
    advanceUntil([&] {
        inTrade([&] { trade->checkRedeemSell(); });
        return ++looks > 20;
    }, 4000);
    EXPECT_EQ(linesWith(trade->logRecords(), "证券发送委托:卖出"), 0);
    // The refused redemption has no number, and the earlier one's must not be taken in its place.
    EXPECT_TRUE(trade->redemptionEntrustNumbers().empty());
}

TEST_F(CreationOrderSendTest, APlainBasketOrderLeavesAnArmedCreationArmed)
{
    CreationTradeOperate* fixture = fixtureWorker(7);
    // The armed basket already has its number, so what it still needs is fills under 77.
    ASSERT_TRUE(runAnswering(fixture, [&] {
        fixture->armCreation(shown, 1, true);
        fixture->addAutoEntrustNumber("77");
    }));
    // another basket goes out while the creation waits for its fills
    ScriptedBoxes boxes;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->sendBasket(1); }));
    const std::size_t basketOrders = fixture->sent().size();
    ASSERT_GT(basketOrders, 0u) << boxes.texts.join('|').toStdString();
    // The plain order must neither clear this list nor add to it: cleared, the creation would wait
    // for good; enlarged, foreign fills could count for it.
    EXPECT_EQ(fixture->autoEntrustNumbers(), std::vector<std::string>{"77"});
    // the armed orders fill: the creation goes out
    std::vector<CTZStockAnsFun0306> fills;
    for (const auto& item : shown.components)
        fills.push_back(fillOf(item.code, "77", item.quantity));
    fixture->fills = fills;
    bool disarmed = false;
    ASSERT_TRUE(runAnswering(fixture, [&] { disarmed = fixture->checkAutoPurchase(); }));
    EXPECT_TRUE(disarmed);
    // One more than before, so the fills lead to a single creation beside the plain basket's
    // orders.
    ASSERT_EQ(fixture->sent().size(), basketOrders + 1);
    EXPECT_EQ(codeOf(fixture->sent().back().code), "510051");
    EXPECT_EQ(+fixture->sent().back().tradeType, 3);
}

// An accepted order's answer record with its entrust number.
CTZStockAnsFun0200 acceptedOrder(const char* number)
{
    // The record starts zeroed, so the number stays terminated even when it is cut.
    CTZStockAnsFun0200 a{};
    std::strncpy(a.entrustNo, number, sizeof a.entrustNo - 1);
    a.tradeType = 1;
    return a;
}

// The orders sent of a creation/redemption code.
int creationsOf(const std::vector<CTZStockReqFun0200>& sent, const char* code)
{
    // The same list holds the buys of the constituents; going by the creation/redemption code
    // leaves those out.
    int count = 0;
    for (const CTZStockReqFun0200& request : sent)
        count += codeOf(request.code) == code ? 1 : 0;
    return count;
}

TEST_F(CreationOrderSendTest, TwoArmedBasketsSharingConstituentsEachCreateOnTheFillsOfTheirOwnOrders)
{
    // No fixed key here: the sends are counted instead, because two baskets under one key could
    // not be answered apart.
    CreationTradeOperate* fixture = fixtureWorker(std::nullopt);
    fixture->countKeys = true;
    // a fifth of the counted constituents filled is enough: the shared ones alone would do
    ConfigManager::instance()->setFunctionSwitch(SwitchAutoPurchaseRatio, true);
    ConfigManager::instance()->setPercentSetting2(0.2);
    ScriptedBoxes boxes;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->sendBuyAndCreate(); }));
    ASSERT_NO_FATAL_FAILURE(show("510300"));
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->sendBuyAndCreate(); }));
    const std::vector<TradeOperate::ArmedBasket> armed = fixture->autoPurchaseBaskets();
    ASSERT_EQ(armed.size(), 2u) << boxes.texts.join('|').toStdString();
    // Each basket went out as one request, the first under key 1 and the second under key 2, so
    // one answer for each brings the number of its orders.
    ASSERT_EQ(armed[0].requestKeys, std::vector<qint64>{1});
    ASSERT_EQ(armed[1].requestKeys, std::vector<qint64>{2});
    const EtfFullInfo hs300 = armed[1].etf;

    // the orders are answered, each key with its own number
    const auto answer = [&](std::int64_t key, const char* number) {
        fixture->setOrderAnswers(key, {acceptedOrder(number)});
        // The answer is stored first and then announced. The key is captured by value, because the
        // queued call runs after this lambda has returned.
        win32::invokeAcross(fixture, [fixture, key] {
            fixture->newTradeMessage(headCopy(TRADE_FUNC_STOCK_ENTRUST, key, 0));
        }, Qt::QueuedConnection);
    };
    answer(1, "501");
    answer(2, "300");
    // The numbers must have reached their own baskets before any fill is set; otherwise a creation
    // could fail to come for want of a number.
    ASSERT_TRUE(testkit::processEventsUntil([&] {
        const std::vector<TradeOperate::ArmedBasket> now = fixture->autoPurchaseBaskets();
        return now.size() == 2 && now[0].entrustNumbers == std::vector<std::string>{"501"}
               && now[1].entrustNumbers == std::vector<std::string>{"300"};
    }, std::chrono::seconds(30)));

    // only 510300's orders fill, the shared constituents more than either list needs
    std::map<std::string, std::int64_t> needed;
    for (const EtfFullInfo* etf : std::initializer_list<const EtfFullInfo*>{&shown, &hs300})
        for (const auto& item : etf->components)
            needed[codeOf(item.code)] = std::max<std::int64_t>(needed[codeOf(item.code)], item.quantity * 2);
    std::vector<CTZStockAnsFun0306> fills;
    for (const auto& item : hs300.components)
        fills.push_back(fillOf(item.code, "300", needed[codeOf(item.code)]));
    // Set in the worker's thread, since its timer may be reading the fills at this moment.
    win32::invokeAcross(fixture, [&] { fixture->fills = fills; }, Qt::BlockingQueuedConnection);
    // the worker's own timer looks at the fills
    ASSERT_TRUE(testkit::processEventsUntil([&] { return creationsOf(fixture->sent(), "510301") == 1; },
                                            std::chrono::seconds(30)));
    EXPECT_EQ(creationsOf(fixture->sent(), "510051"), 0) << "510050 does not create on 510300's shares";
    std::vector<TradeOperate::ArmedBasket> waiting = fixture->autoPurchaseBaskets();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(codeOf(waiting[0].etf.head.code), "510050");
    // Only the number of the basket that fired is taken off the common list.
    EXPECT_EQ(fixture->autoEntrustNumbers(), std::vector<std::string>{"501"});
    bool stillArmed = false;
    // The flag is a plain member of the worker, so it is read in the worker's thread.
    win32::invokeAcross(fixture, [&] { stillArmed = fixture->autoPurchaseFlag(); }, Qt::BlockingQueuedConnection);
    EXPECT_TRUE(stillArmed);

    // 510050's own orders fill: its creation follows, once
    for (const auto& item : shown.components)
        fills.push_back(fillOf(item.code, "501", item.quantity * 2));
    win32::invokeAcross(fixture, [&] { fixture->fills = fills; }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return creationsOf(fixture->sent(), "510051") == 1; },
                                            std::chrono::seconds(30)));
    EXPECT_EQ(creationsOf(fixture->sent(), "510051"), 1);
    // Counted once more: 510300's fills are still in the list and must not create a second time.
    EXPECT_EQ(creationsOf(fixture->sent(), "510301"), 1);
    EXPECT_TRUE(fixture->autoPurchaseBaskets().empty());
}

TEST_F(CreationOrderSendTest, InTaskModeAFiringBasketTakesOffOnlyItsOwnPosition)
{
    CreationTradeOperate* fixture = fixtureWorker(7);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, true);
    // "使用库存": the demo account's holdings of 510050's constituents decide, 510300's do not suffice
    std::map<int, BasketSideSet> sides = store->stockTradeSets();
    sides[0].useStock = 1;
    store->setStockTradeSets(sides);
    // Any fill will do; it keeps the check from ending early for lack of fills.
    fixture->fills = std::vector<CTZStockAnsFun0306>{fillOf("000001", "1", 100)};
    ASSERT_TRUE(runAnswering(fixture, [&] {
        // Each basket gets a position named after its ETF, so the lists below show which one was
        // taken off.
        fixture->armTaskCreation(shown, QStringLiteral("P510050"));
        fixture->armTaskCreation(listOf("510300"), QStringLiteral("P510300"));
    }));
    bool disarmed = true;
    ASSERT_TRUE(runAnswering(fixture, [&] { disarmed = fixture->checkAutoPurchase(); }));
    EXPECT_FALSE(disarmed);
    EXPECT_EQ(creationsOf(fixture->sent(), "510051"), 1);
    // Clearing the whole list would lose the position of the basket that still waits.
    EXPECT_EQ(fixture->autoPurchasePositions(), QStringList{QStringLiteral("P510300")});
    ASSERT_EQ(fixture->autoPurchaseBaskets().size(), 1u);
    EXPECT_EQ(fixture->autoPurchaseBaskets()[0].positions, QStringList{QStringLiteral("P510300")});
}

TEST_F(CreationOrderSendTest, ASaleAfterTheRedemptionThatTheSelfTradeCheckStopsIsNotCountedSold)
{
    CreationTradeOperate* fixture = fixtureWorker(7);
    EtfLogFile etfLog;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->entrustPurchaseRedem(4, false, true); }));
    ASSERT_TRUE(fixture->redeemSellArmed());
    fixture->addRedemptionNumber("555");
    // every constituent delivered at once; an own buy of one of them at any price stops the sale
    EtfFullInfo every = shown;
    // With the flag '1' everywhere the helper makes a fill for each constituent, so the basket is
    // delivered completely and nothing is left to wait for.
    for (auto& item : every.components)
        item.cashFlag = '1';
    std::vector<CTZStockAnsFun0306> fills = redemptionFills(every, "555");
    fixture->fills = fills;
    const std::string first = codeOf(shown.components[0].code);
    fixture->cancellable = std::vector<CTZStockAnsFun0304>{restingOrder(first.c_str(), 1, 99990000)};
    ConfigManager::instance()->setFunctionSwitch(5, true);
    int warnings = 0;
    ScriptedWindows<SelfBusinessDialog> dialogs([&](SelfBusinessDialog* dialog) {
        ++warnings;
        // Closes the dialog with 0, which is QDialog's rejected result, so the user does not go on
        // with the sale.
        dialog->done(0);
    });
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->checkRedeemSell(); }));
    ConfigManager::instance()->setFunctionSwitch(5, false);
    EXPECT_EQ(warnings, 1);
    // The check stops the whole sale and not just the constituent that has the resting buy.
    EXPECT_EQ(fixture->sent().size(), 1u) << "only the redemption";
    EXPECT_FALSE(fixture->redeemSellArmed()) << "the stopped sale ends it";
    // All deliveries were handled, but not sold, so the line that reports completion must not
    // appear; the trade log says instead that the sale was not sent.
    EXPECT_FALSE(etfLog.has("赎加卖篮子卖出已全部发单完毕")) << etfLog.text().toStdString();
    const std::vector<TradeLogRecord> lines = fixture->logRecords();
    EXPECT_EQ(linesWith(lines, "赎加卖篮子卖出未发出", first.c_str()), 1);
    EXPECT_EQ(linesWith(lines, "自成交风险"), 1);
}

TEST_F(CreationOrderSendTest, OnceEveryDeliveredConstituentIsSoldTheTimeOutIsNotReported)
{
    CreationTradeOperate* fixture = fixtureWorker(7);
    // Counts the constituents that come as cash. They never bring a fill, so the worker must not
    // wait for them; were there none, the test would prove nothing.
    int cashOnly = 0;
    for (const auto& item : shown.components)
        cashOnly += item.cashFlag != '0' && item.cashFlag != '1' ? 1 : 0;
    ASSERT_GT(cashOnly, 0) << "the list has constituents that come as cash";
    EtfLogFile etfLog;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->entrustPurchaseRedem(4, false, true); }));
    fixture->addRedemptionNumber("555");
    fixture->fills = redemptionFills(shown, "555");
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->checkRedeemSell(); }));
    // The redemption and one sale for each delivered constituent: a list of 50 with 2 as cash
    // would give 1 + 50 - 2 = 49.
    EXPECT_EQ(fixture->sent().size(), 1u + shown.components.size() - cashOnly);
    EXPECT_FALSE(fixture->redeemSellArmed());
    // The stopped timer is what keeps the time-out from being reported later.
    EXPECT_EQ(fixture->redeemSellTimeoutTimer(), 0);
    EXPECT_TRUE(etfLog.has("ETF[510050]赎加卖篮子卖出已全部发单完毕"));
    EXPECT_FALSE(etfLog.has("赎加卖超时"));
}

TEST_F(CreationOrderSendTest, AnAutomaticCreationOfAnotherEtfIsCheckedWithThatEtfsOwnPrices)
{
    CreationTradeOperate* fixture = fixtureWorker(7);
    // another window shows 159915 (no constituent in common with 510050), so the market data has
    // its prices; this window's market worker keeps only 510050's
    QWidget otherOwner;
    // Declared after its owner widget and so closed before it. It stays open to the end of the
    // test, keeping 159915 shown in a second window.
    std::unique_ptr<DataManager> other;
    MarketOperate* otherMarket = nullptr;
    TradeOperate* otherTrade = nullptr;
    UiDataManager* otherStore = nullptr;
    openBridge(other, &otherOwner, otherMarket, otherTrade, otherStore);
    ASSERT_NO_FATAL_FAILURE(loadEtfList(otherMarket));
    QMetaObject::invokeMethod(otherMarket, [&] { otherMarket->updateBasketDataCode(codeField("159915")); },
                              Qt::BlockingQueuedConnection);
    ASSERT_NO_FATAL_FAILURE(stepQuotes(stock));
    QMetaObject::invokeMethod(otherMarket, [&] { otherMarket->getEtfMarketData(); }, Qt::BlockingQueuedConnection);
    const EtfFullInfo created = listOf("159915");
    ASSERT_FALSE(created.components.empty());
    // Confirms the starting point: this window's own market worker has no price for the basket to
    // be created.
    ASSERT_FALSE(market->findSnapshot(created.components[0].code, nullptr));
    ASSERT_EQ(codeOf(store->currentEtfHead().code), "510050");
    // the account holds none of 159915's constituents and no cash may replace them
    ConfigManager::instance()->setFunctionSwitch(SwitchCreationHoldingsCheck, true);
    // With 0 as the highest share of cash, a basket of which nothing is held has to be refused.
    ConfigManager::instance()->setPercentSetting1(0.0);
    ConfigManager::instance()->setFunctionSwitch(SwitchAutoPurchaseRatio, true);
    // A required share of 0 lets the basket trigger at once, so the test reaches the holdings
    // check.
    ConfigManager::instance()->setPercentSetting2(0.0);
    fixture->fills = std::vector<CTZStockAnsFun0306>{fillOf("000001", "1", 100)};
    ScriptedBoxes boxes;
    EtfLogFile etfLog;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->armCreation(created, 20, false); }));
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->checkAutoPurchase(); }));
    // The refusal needs a value for the constituents that are not held, although this window's
    // market worker has no prices for them.
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("超过预先设置最高现金替代比例！")}) << etfLog.text().toStdString();
    EXPECT_TRUE(fixture->sent().empty());
}

TEST_F(CreationOrderSendTest, TheDiagnosticLogNamesWhereEachLineWasWrittenAndAWaitLogsOncePerState)
{
    CreationTradeOperate* fixture = fixtureWorker(7);
    EtfLogFile etfLog;
    ASSERT_TRUE(runAnswering(fixture, [&] { fixture->armCreation(shown, 1, true); }));
    const auto tick = [&] { EXPECT_TRUE(runAnswering(fixture, [&] { fixture->checkAutoPurchase(); })); };
    // waiting for the numbers of the armed orders: three ticks, one line
    tick();
    tick();
    tick();
    EXPECT_EQ(occurrences(etfLog.text(), "m_bFlagEntrustState && vAutoEntrustNo.empty()"), 1);
    // waiting for the fills: three ticks, the lines of one look
    fixture->addAutoEntrustNumber("77");
    // One share under the armed number: enough to pass the stage for missing fills, far too little
    // to create.
    std::vector<CTZStockAnsFun0306> fills = {fillOf(shown.components[0].code, "77", 1)};
    fixture->fills = fills;
    tick();
    tick();
    tick();
    // The check ran three times and found the same fills, so its lines were written once.
    EXPECT_EQ(occurrences(etfLog.text(), "未达到触发自动申购的条件！ETF代码 = [510050]"), 1);
    // a new fill is a new state
    fills.push_back(fillOf(shown.components[1].code, "77", 1));
    fixture->fills = fills;
    tick();
    EXPECT_EQ(occurrences(etfLog.text(), "未达到触发自动申购的条件！ETF代码 = [510050]"), 2);

    // each line names the source file below the source tree and its own line
    static const QRegularExpression place(QStringLiteral(" (\\S*tradeoperate\\.cpp):(\\d+) "));
    QSet<QString> lineNumbers;
    // The text ends with a line break; without SkipEmptyParts the empty piece after it would fail
    // the match.
    for (const QString& line : etfLog.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = place.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_EQ(match.captured(1), QStringLiteral("fundbasket/workers/tradeoperate.cpp"));
        lineNumbers.insert(match.captured(2));
    }
    // A common helper that logged its own position would give one number throughout; three or more
    // show that the places of the calls are written.
    EXPECT_GE(lineNumbers.size(), 3) << etfLog.text().toStdString();
}

}   // namespace
