/*
 * Runs the module window against a simulated exchange on the real clock: buttons are clicked, and
 * the outcome is read from the demo account's holdings, the trade log and the log tab. SetUp saves
 * the settings the test will change, starts the exchange and logs in; the test then opens the
 * window and takes its workers from it. Nothing steps the time here, so results are awaited with a
 * time limit while events are processed. TearDown closes the window before it stops the exchange.
 */
#include "CreationTestSupport.h"
#include "FundbasketTestSupport.h"
#include "TradeWorkerSupport.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/dialogs/entrustdialog.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/query/tablogging.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "quotefeed/CMarketServerStock.h"
#include "platform/win32/ThreadOrder.h"
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstring>
#include <memory>
#include <string>

using namespace creationtest;
using namespace fundbaskettest;
using namespace tradeworkertest;

namespace {

// The module's window on the simulated exchange running live with the real clock, opened
// through the window registry after a demo login, as a user trades in it.
class CreationModuleLiveTest : public ModuleWorld
{
protected:
    // The settings are saved before the exchange is started, because gtest runs TearDown even when
    // SetUp ends in a fatal failure, and TearDown then needs values to put back.
    void SetUp() override
    {
        ModuleWorld::SetUp();
        for (unsigned index : SavedSwitches)
            saved.push_back(ConfigManager::instance()->functionSwitch(index));
        savedRatio = ConfigManager::instance()->percentSetting2();
        // Without this macro a fatal failure inside the helper would leave the helper alone, and
        // the login would go on without an exchange.
        ASSERT_NO_FATAL_FAILURE(startLiveExchange(marketSite));
        // a real session of the demo account, whose holdings and orders the broker keeps
        CSimStockFunctions::install();
        LoginDemoNormalAccount(
            [](const std::function<bool()>& c) { return testkit::processEventsUntil(c, std::chrono::seconds(20)); });
    }

    void TearDown() override
    {
        // The window goes while the exchange it trades on still runs, and before the settings
        // change under it.
        window.reset();
        stopLiveExchange(marketSite);
        for (std::size_t i = 0; i < saved.size(); ++i)
            ConfigManager::instance()->setFunctionSwitch(SavedSwitches[i], saved[i]);
        ConfigManager::instance()->setPercentSetting2(savedRatio);
        ModuleWorld::TearDown();
    }

    // A disabled QPushButton ignores click(), so such a button shows up later, as a wait that runs
    // out.
    void click(const char* button)
    {
        auto* pushed = window->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(pushed) << button;
        pushed->click();
    }
    // Zero stands for both a code that is not held and a balance of zero.
    std::int64_t held(const char* code)
    {
        CTZStockAnsFun0302 holding{};
        return trade->findHolding(code, &holding) ? holding.shareBalance : 0;
    }
    // Waits (asking the broker again now and then) until the account holds at least quantity.
    bool holds(const char* code, std::int64_t quantity)
    {
        QElapsedTimer asked;
        asked.start();
        return testkit::processEventsUntil([&] {
            // The first request goes out after more than 500 ms; until then the holdings the
            // worker already has are looked at.
            if (asked.elapsed() > 500) {
                win32::invokeAcross(trade, [this] { trade->ReqHoldData(trade->replyWindow()); });
                asked.restart();
            }
            return held(code) >= quantity;
        }, std::chrono::seconds(30));
    }
    // Meant for failure messages: what is streamed into an assertion is evaluated only when it
    // fails.
    std::string logText()
    {
        std::string text;
        for (const TradeLogRecord& line : trade->logRecords())
            text += std::string(line.text) + "\n";
        return text;
    }
    bool logged(const char* part, int times, const char* also = "")
    {
        return testkit::processEventsUntil([&] { return linesWith(trade->logRecords(), part, also) >= times; },
                                           std::chrono::seconds(30));
    }

    // saved[i] is the earlier value of SavedSwitches[i].
    std::vector<bool> saved;
    double savedRatio = 0;
    StockMarketSite marketSite;
    // Declared before window and so destroyed after it, since the window is opened on this widget.
    QWidget tabHost;
    std::unique_ptr<fundbasket> window;
    TradeOperate* trade = nullptr;
};

// The three trades build on one account. A unit is 900000 shares, so two units created give before
// + 1800000, and one more gives before + 2700000.
TEST_F(CreationModuleLiveTest, TheCreationButtonsTradeOnTheBrokerAndTheLogTabShowsEachStep)
{
    ConfigManager* settings = ConfigManager::instance();
    for (unsigned index : SavedSwitches)
        settings->setFunctionSwitch(index, false);
    settings->setFunctionSwitch(SwitchCreationConfirm, true);
    settings->setFunctionSwitch(SwitchAutoPurchaseRatio, true);
    // With the ratio switch on, half of the counted constituents filled is enough for the
    // automatic creation, so it need not wait for the last buy.
    settings->setPercentSetting2(0.5);

    window.reset(qobject_cast<fundbasket*>(openModuleWindow(&tabHost)));
    ASSERT_TRUE(window);
    MarketOperate* market = window->dataManager().marketOperate();
    UiDataManager* store = window->dataManager().uiDataManager();
    trade = window->dataManager().tradeOperate();
    ASSERT_TRUE(testkit::processEventsUntil([&] { return market->isEtfCode("510050"); }, std::chrono::seconds(20)));
    // 510050 chosen once the lists are in (the left pane may choose its first row before)
    QObject receiver;
    // Both variables are written by lambdas whose context object lives in this thread, so they
    // change only while events are processed here and need no lock.
    int lists = 0;
    QList<BasketListInfo> rows;
    QObject::connect(market, &MarketOperate::etfListDataUpdated, &receiver,
                     [&](QList<ETFMonitor>, QList<ETFMonitor>) { ++lists; });
    QObject::connect(market, &MarketOperate::basketDataUpdated, &receiver,
                     [&](QList<BasketListInfo> basket) { rows = basket; });
    ASSERT_TRUE(testkit::processEventsUntil([&] { return lists > 0; }, std::chrono::seconds(20)));
    // The rows are emptied before asking, so prices from an earlier showing cannot end the wait.
    const auto show510050 = [&] {
        QByteArray code(24, '\0');
        std::memcpy(code.data(), "510050", 6);
        rows.clear();
        // Called by name and queued: the call returns at once with a copy of the code, and a wrong
        // name or argument type would show only at run time.
        QMetaObject::invokeMethod(market, "updateBasketDataCode", Qt::QueuedConnection, Q_ARG(QByteArray, code));
        return testkit::processEventsUntil([&] {
            int withPrice = 0;
            for (const BasketListInfo& row : rows)
                withPrice += row.lastPrice > 0 ? 1 : 0;
            return std::string(store->currentEtfInfo().head.code) == "510050" && withPrice > 0;
        }, std::chrono::seconds(20));
    };
    ASSERT_TRUE(show510050());
    // The holdings must have arrived before they are read as the starting point; a start of 0
    // would let the later comparisons pass too early.
    ASSERT_TRUE(holds("510050", 1));
    const std::int64_t before = held("510050");

    // "申购\nETF" for 2 units, confirmed
    QStringList confirmations;
    ScriptedWindows<EntrustDialog> dialogs(
        [&](EntrustDialog* dialog) { pressCaption(dialog, "下单"); },
        [&](EntrustDialog* dialog) { confirmations << dialog->windowTitle(); });
    ScriptedBoxes boxes;
    auto* units = window->findChild<QComboBox*>(QStringLiteral("headerUnitBox"));
    ASSERT_TRUE(units);
    ASSERT_TRUE(show510050());
    units->setCurrentText(QStringLiteral("2"));
    // The click must not come before the store has the new unit count, or the order could go out
    // with the previous one.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return store->basketSet().units == 2; }, std::chrono::seconds(5)));
    click("btnApplyEtf");
    ASSERT_TRUE(holds("510050", before + 1800000)) << boxes.texts.join('|').toStdString() << logText();
    EXPECT_EQ(confirmations, QStringList{QStringLiteral("ETF申购")});
    ASSERT_TRUE(logged("证券委托成功", 1));

    // "买+申" for 1 unit: the basket is bought, and the creation follows by itself
    ASSERT_TRUE(show510050());
    units->setCurrentText(QStringLiteral("1"));
    ASSERT_TRUE(testkit::processEventsUntil([&] { return store->basketSet().units == 1; }, std::chrono::seconds(5)));
    click("btnBuyAndPurchaseBasket");
    ASSERT_TRUE(logged("界面操作：买 + 申", 1)) << boxes.texts.join('|').toStdString();
    // Two lines are awaited because the creation of the first step already left one with 510051.
    ASSERT_TRUE(logged("证券发送委托", 2, "510051")) << "the automatic creation\n" << logText();
    ASSERT_TRUE(holds("510050", before + 2700000));
    EXPECT_EQ(confirmations.size(), 1) << "the automatic creation asks nothing";

    // "赎+卖": the redemption, then the sale of what it delivered within the 5 seconds
    ASSERT_TRUE(show510050());
    click("btnRansomAndSellBasket");
    ASSERT_TRUE(logged("界面操作：赎 + 卖", 1)) << boxes.texts.join('|').toStdString();
    ASSERT_TRUE(logged("证券发送委托:卖出", 1)) << boxes.texts.join('|').toStdString();
    // the worker's own flag, read in its thread
    const auto armed = [&] {
        // Starts as true, so the wait cannot end before the worker has given its own value.
        bool now = true;
        win32::invokeAcross(trade, [&] { now = trade->redeemSellArmed(); }, Qt::BlockingQueuedConnection);
        return now;
    };
    ASSERT_TRUE(testkit::processEventsUntil([&] { return !armed(); }, std::chrono::seconds(10)));

    // the log tab lists the same steps
    auto* logTab = window->findChild<TabLogging*>();
    ASSERT_TRUE(logTab);
    ASSERT_TRUE(testkit::processEventsUntil([&] {
        logTab->refresh();
        // Counted afresh in each pass, as refresh may list more lines; the two operations must
        // appear once each, which makes 2.
        int steps = 0;
        for (const LogTabLine& line : logTab->shownLines()) {
            const std::string text = line.text;
            steps += text.find("界面操作：买 + 申") != std::string::npos ? 1 : 0;
            steps += text.find("界面操作：赎 + 卖") != std::string::npos ? 1 : 0;
        }
        return steps == 2;
    }, std::chrono::seconds(10)));
}

}   // namespace
