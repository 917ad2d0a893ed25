/*
 * Takes pre-placed orders from an order file or the entry tab through the store to a fill on a
 * simulated exchange, and checks what the main window shows on the way. The orders view sends a
 * leg once the price crosses its trigger; a fills query followed by a completion check then
 * finishes it. PrePayMonitorTest calls the ticks and turns itself, while PrePayMonitorLiveTest
 * leaves them to the window's timers and the real clock. The tests share the exchange singleton,
 * whose prices are integers in ten-thousandths, so 105000 is 10.50. The program folder must be set
 * before a window is created.
 */
#include "ui_TZDialog_PrePay.h"
#include "EquityDeskFixture.h"
#include "deskwidgets/market/CTZ_TradeGroupBase.h"
#include "deskwidgets/record/TcTableView.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "equitydesk/preplaced/CTZWnd_QueryPrePay.h"
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"
#include "equitydesk/preplaced/TZDialog_PrePay.h"
#include "platform/chartpanes/CMarketAnalysisChart.h"
#include "equitydesk/tests/PrePayTestSupport.h"
#include "quotefeed/tests/Watchdog.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/WindowMessages.h"
#include "ui_TZDialog_equitydesk.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The main window's pre-placed monitoring over the simulated exchange and broker.
class PrePayMonitorTest : public EquityDeskFixture
{
protected:
    void SetUp() override
    {
        EquityDeskFixture::SetUp();
        // The folder is a static setting, so it has to stand before create() builds a window; the
        // window's store then looks below the same folder that writeEarlierRun() fills.
        CTZ_PrePayDataManager::setProgramFolder(data.path());
    }
    void TearDown() override
    {
        // A static setting would outlast this fixture and its data member, so it is cleared before
        // the base teardown.
        CTZ_PrePayDataManager::setProgramFolder(QString());
        EquityDeskFixture::TearDown();
    }

    // Goes through the plugin's entry point instead of the constructor, so the tests get the
    // window the way a host does. It returns null when the entry point reports failure, which is
    // why callers assert on the result first.
    std::unique_ptr<TZDialog_equitydesk> create()
    {
        QWidget* widget = nullptr;
        int winId = 0;
        if (!TZ_CreateQtWidget(nullptr, &widget, &winId))
            return nullptr;
        auto* window = qobject_cast<TZDialog_equitydesk*>(widget);
        // The unique_ptr is the owner. With delete-on-close left on, closing the window would
        // delete it and the unique_ptr would then delete it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return std::unique_ptr<TZDialog_equitydesk>(window);
    }

    // An order file of the demo account as an earlier run left it.
    void writeEarlierRun(const std::vector<TZ_struPrePay>& records)
    {
        const QString folder = data.path() + "/Data/880001/PrePayData";
        QDir().mkpath(folder);
        QFile file(folder + "/880001_880001PrePay.pre");
        // A failed ASSERT in a helper returns from the helper only; the calling test is marked as
        // failed but runs on without the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The second value is the number of records that follow and has to match the loop below.
        // Head and records are written as raw memory, so the file depends on the struct layout of
        // this build.
        TZ_struPrePayFileHead head{20, int(records.size()), 560, 1, 1};
        file.write(reinterpret_cast<const char*>(&head), sizeof head);
        for (const TZ_struPrePay& r : records)
            file.write(reinterpret_cast<const char*>(&r), sizeof r);
    }

    // Lives as long as the fixture, so several windows opened in one test find the same order
    // file.
    testkit::TempFolder data;
};

TEST_F(PrePayMonitorTest, TheStoreLoadsOnTheFirstTickAndTheIndicatorCyclesWhileALegWaits)
{
    login();
    writeEarlierRun({prePayRecord("n1", "000001", 0, 99.0)});
    auto window = create();
    ASSERT_NE(window, nullptr);
    CTZ_PrePayDataManager* store = window->prePayManager();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->IsInitPath()) << "nothing before the first tick";
    EXPECT_EQ(store->GetPrePayCount(), 0);

    // The entry area is put on a known tab, because loading brings up tab 5 in the query area and
    // must leave this one alone.
    window->form()->tabStockTrade->setCurrentIndex(0);
    // Answers the load prompt with yes and counts the boxes that open, so it has to exist before
    // the tick that prompts.
    BoxAnswers load({true});
    window->onMonitorStartTick();
    EXPECT_TRUE(store->IsInitPath());
    ASSERT_EQ(load.opened(), 1);
    EXPECT_TRUE(load.texts.front().contains(QStringLiteral("是否加载上次预埋单")));
    ASSERT_EQ(store->GetPrePayCount(), 1);
    // Posted events run before the tabs are read, so a tab switch that comes late is caught as
    // well.
    testkit::processEvents();
    EXPECT_EQ(window->form()->tabStockTrade->currentIndex(), 0) << "the entry area stays on the user's tab";
    EXPECT_EQ(window->form()->tabQueryTrade->currentIndex(), 5) << "the loaded orders are shown";
    window->onMonitorStartTick();
    EXPECT_EQ(load.opened(), 1) << "loaded once";

    QLabel* indicator = window->indicator();
    // The dots go one, two, three and back to one: the fourth entry proves the wrap.
    const QStringList expected = {QStringLiteral(" 预埋单自动监控中."), QStringLiteral(" 预埋单自动监控中.."),
                                  QStringLiteral(" 预埋单自动监控中..."), QStringLiteral(" 预埋单自动监控中.")};
    for (const QString& text : expected) {
        window->onMonitorIndicatorTick();
        EXPECT_FALSE(indicator->isHidden());
        EXPECT_EQ(indicator->text(), text);
    }
    // Leg 0 of record 0 goes to entrusted. With that no leg is left waiting, and the next tick
    // hides the label instead of going on with the dots.
    store->SetPrePayState(0, 0, PREPAY_ENTRUSTED);
    window->onMonitorIndicatorTick();
    EXPECT_TRUE(indicator->isHidden());
}

TEST_F(PrePayMonitorTest, AnOrderOfAnEarlierRunIsOfferedShownTriggeredFilledAndCompleted)
{
    login();
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    TZ_struPrePay order = prePayRecord("n7", "000001", 0, 10.80, 0);
    // The buy is triggered at 10.80 but limited to 11.20. The test later forces the price to
    // 10.90, which lies between the two, so the order both goes out and can be filled.
    order.orderPrice1 = 11.20;
    writeEarlierRun({order});
    auto window = create();
    ASSERT_NE(window, nullptr);
    CTZWnd_QueryPrePay* view = window->prePayOrdersView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), window->form()->tabPrePay);

    BoxAnswers load({true});
    window->onMonitorStartTick();
    ASSERT_EQ(load.opened(), 1);
    view->refreshRows();
    QAbstractItemModel* shown = view->table()->model();
    ASSERT_EQ(shown->rowCount(), 1);
    EXPECT_EQ(shown->index(0, 2).data().toString(), "n7");

    // The answer comes back later, so the test waits until one holder is known for market 0,
    // translated to the trade side's exchange number, before it moves the price.
    view->GetMarketAccountInfo();
    ASSERT_TRUE(advanceUntil([&] { return view->GetOperatorHolder(CTZ_TradeManager::MarketExchangeToTradeExchange(0)) == 1; }));
    // The price is held first, so that the simulated market does not move it away again; 109000 is
    // 10.90, above the 10.80 trigger.
    sim::SimExchange::instance().holdPrice("000001", 0, true);
    sim::SimExchange::instance().forcePrice("000001", 0, 109000);
    CTZ_PrePayDataManager* store = window->prePayManager();
    // The new price reaches the view only as time advances, so each pass refreshes and checks
    // again until the store shows the leg as sent.
    ASSERT_TRUE(advanceUntil([&] {
        view->refreshRows();
        view->checkTriggers();
        return store->GetPrePayItem(0)->state1 == PREPAY_ENTRUSTED;
    }));
    // A query's answer may arrive after the completion check of the same pass. The loop therefore
    // asks and checks again until the fill is seen.
    ASSERT_TRUE(advanceUntil([&] {
        view->ReqBusinessData(win32::handleOf(view), 0, 0);
        view->checkCompletion();
        return store->GetPrePayItem(0)->state1 == PREPAY_DONE;
    }));
    view->refreshRows();
    EXPECT_EQ(shown->index(0, 9).data().toString(), QStringLiteral("已完成"));
}

TEST_F(PrePayMonitorTest, ATwoLegOrderWrittenInTheEntryTabIsShownTriggeredLegByLegAndOpenedForChanging)
{
    login();
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    TZQBiz_TradeGroupBase()->GetMarketAccountInfo(TZTRADE_STOCK);
    sim::SimExchange::instance().holdPrice("000001", 0, true);
    // 10.50 is below both triggers used here, 10.60 and 10.70, so neither leg can go out while the
    // order is being written.
    sim::SimExchange::instance().forcePrice("000001", 0, 105000);
    auto window = create();
    ASSERT_NE(window, nullptr);
    window->resize(1400, 900);
    window->show();
    TZDialog_PrePay* entry = window->form()->wndPrePay;
    ASSERT_EQ(window->form()->tabStockTrade->widget(1), entry);
    EXPECT_EQ(entry->store(), window->prePayManager()) << "the main window's store";
    CTZWnd_QueryPrePay* view = window->prePayOrdersView();
    view->stopTimers();   // the test runs the view's turns
    window->onMonitorStartTick();   // no file of an earlier run: no prompt
    CTZ_PrePayDataManager* store = window->prePayManager();
    ASSERT_TRUE(store->IsInitPath());

    // Collects market and code of each signal. The handler copies the code into a QString, so the
    // list does not depend on how long the signal's char pointer stays valid.
    std::vector<std::pair<int, QString>> chart;
    QObject::connect(entry, &TZDialog_PrePay::MarketAnslysisSignal, entry,
                     [&](int market, const char* code) { chart.emplace_back(market, QString::fromLatin1(code)); });
    window->form()->tabStockTrade->setCurrentIndex(1);
    Ui::TZDialog_PrePay* f = entry->form();
    QTest::mouseClick(f->btnNewPrePay, Qt::LeftButton);
    // Typed key by key, so the tab reacts to the edits as it does for a user. The signal may come
    // more than once on the way, hence only the last entry is compared.
    QTest::keyClicks(f->editStockCode, QStringLiteral("000001"));
    ASSERT_EQ(entry->currentCode(), QStringLiteral("000001"));
    ASSERT_FALSE(chart.empty());
    EXPECT_EQ(chart.back(), std::make_pair(0, QStringLiteral("000001")));
    auto* chartWindow = window->form()->wndMarketView->findChild<CMarketAnalysisChart*>();
    ASSERT_NE(chartWindow, nullptr);
    EXPECT_EQ(chartWindow->code(), QStringLiteral("000001")) << "the main window's chart follows the tab";
    EXPECT_EQ(chartWindow->market(), 0);
    // leg 1: buy 100 at 10.80 once the last reaches 10.60; leg 2, after the fill: sell 100 at
    // 10.60 once it reaches 10.70
    f->cmbPriceCalculation->setCurrentIndex(0);
    f->dSpinTriggerPrice->setValue(10.60);
    // Index 0 is a buy; leg 2 below takes index 1, a sell.
    f->cmbEntrustType->setCurrentIndex(0);
    f->dSpinEntrustPrice->setValue(10.80);
    f->iSpinEntrustAmount->setValue(100);
    // Turns on the second leg, whose values go into the controls ending in _Pre.
    f->checkMakeBargainTrigger->setChecked(true);
    f->cmbPriceCalculation_Pre->setCurrentIndex(0);
    f->dSpinTriggerPrice_Pre->setValue(10.70);
    f->cmbEntrustType_Pre->setCurrentIndex(1);
    f->dSpinEntrustPrice_Pre->setValue(10.60);
    f->iSpinEntrustAmount_Pre->setValue(100);
    ASSERT_TRUE(advanceUntil([&] { return entry->m_nHoldDataCount > 0; })) << "the sell is checked against them";
    // Read before the save, since the number is needed afterwards to find the order in the view
    // and in the reopened form.
    const QString number = entry->currentOrderNumber();
    {
        // No box is expected, so any that opens fails the test and its text is printed. The block
        // ends this watch before later clicks.
        BoxAnswers none({});
        QTest::mouseClick(f->btnPreCast, Qt::LeftButton);
        ASSERT_EQ(none.opened(), 0) << none.texts.join('|').toStdString();
    }
    ASSERT_EQ(store->GetPrePayCount(), 1);

    // the view's next 500 ms turn shows it
    view->refreshRows();
    QAbstractItemModel* shown = view->table()->model();
    ASSERT_EQ(shown->rowCount(), 1);
    // Column 2 holds the order number, 5 the trigger of leg 1 with its sign, 9 the state of leg 1,
    // 12 the order price of leg 2 and 14 the state of leg 2.
    EXPECT_EQ(shown->index(0, 2).data().toString(), number);
    EXPECT_EQ(shown->index(0, 5).data().toString(), QStringLiteral(">=10.60"));
    EXPECT_EQ(shown->index(0, 9).data().toString(), QStringLiteral("未触发"));
    EXPECT_EQ(shown->index(0, 12).data().toString(), QStringLiteral("10.60"));

    // a double-click opens it for changing, and the pre-placed entry tab comes up
    window->form()->tabStockTrade->setCurrentIndex(0);
    window->form()->tabQueryTrade->setCurrentIndex(5);
    testkit::processEvents();
    TcTableView* table = view->table();
    const QRect cell = table->visualRect(shown->index(0, 2));
    // A cell without a valid rectangle has no usable centre, and the clicks below would miss the
    // row.
    ASSERT_TRUE(cell.isValid());
    // A user's double-click begins with an ordinary click, so one is sent first.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(advanceUntil([&] { return f->btnModification->isEnabled(); }));
    EXPECT_EQ(entry->currentOrderNumber(), number);
    EXPECT_TRUE(f->dSpinTriggerPrice->isEnabled());
    EXPECT_DOUBLE_EQ(f->dSpinEntrustPrice_Pre->value(), 10.60);
    ASSERT_TRUE(advanceUntil([&] { return window->form()->tabStockTrade->currentIndex() == 1; }));
    EXPECT_EQ(window->form()->tabQueryTrade->currentIndex(), 5);
    // A picture of the window is saved only when the variable names a path; it has no part in the
    // checks.
    if (!qEnvironmentVariableIsEmpty("PREPAY_SHOT_PATH"))
        window->grab().save(qEnvironmentVariable("PREPAY_SHOT_PATH"));

    // the price crosses leg 1's trigger: sent and filled
    view->GetMarketAccountInfo();
    ASSERT_TRUE(advanceUntil([&] { return view->GetOperatorHolder(CTZ_TradeManager::MarketExchangeToTradeExchange(0)) == 1; }));
    sim::SimExchange::instance().forcePrice("000001", 0, 106000);
    // Reads the record from the store at each call, so the waiting loops see state changes. Legs
    // count from 0 here.
    const auto legState = [&](int leg) { return PrePayLeg(*store->GetPrePayItem(0), leg).state; };
    const auto filled = [&](int leg) {
        return advanceUntil([&] {
            view->ReqBusinessData(win32::handleOf(view), 0, 0);
            view->checkCompletion();
            return legState(leg) == PREPAY_DONE;
        });
    };
    ASSERT_TRUE(advanceUntil([&] {
        view->refreshRows();
        view->checkTriggers();
        return legState(0) == PREPAY_ENTRUSTED;
    }));
    // Leg 1 is sent but not filled, and leg 2 must still wait.
    EXPECT_EQ(legState(1), PREPAY_UNTRIGGERED);
    ASSERT_TRUE(filled(0));
    // leg 2 is armed now and goes out on its own trigger only
    view->refreshRows();
    view->checkTriggers();
    EXPECT_EQ(legState(1), PREPAY_UNTRIGGERED);
    sim::SimExchange::instance().forcePrice("000001", 0, 107000);
    ASSERT_TRUE(advanceUntil([&] {
        view->refreshRows();
        view->checkTriggers();
        return legState(1) == PREPAY_ENTRUSTED;
    }));
    ASSERT_TRUE(filled(1));
    view->refreshRows();
    EXPECT_EQ(shown->index(0, 9).data().toString(), QStringLiteral("已完成"));
    EXPECT_EQ(shown->index(0, 14).data().toString(), QStringLiteral("已完成"));

    // the order shown for changing is done: "修改" refuses it and the store keeps it as it is
    const QByteArray before(reinterpret_cast<const char*>(store->GetPrePayItem(0)), sizeof(TZ_struPrePay));
    BoxAnswers refused({});
    QTest::mouseClick(f->btnModification, Qt::LeftButton);
    ASSERT_EQ(refused.opened(), 1);
    EXPECT_EQ(refused.texts.front(), QStringLiteral("已触发的预埋单不能修改，如需重新设置，请删除后再添加！"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(store->GetPrePayItem(0)), sizeof(TZ_struPrePay)), before);
}

} // namespace

namespace {

// The same window on the live market: the exchange on its own thread with the real clock, the
// market server's workers on, and the window's own timers (the monitor's start tick, the view's
// refresh, trigger and completion turns) running: nothing here runs a turn by hand.
class PrePayMonitorLiveTest : public PrePayMonitorTest
{
protected:
    void SetUp() override
    {
        PrePayMonitorTest::SetUp();
        // A null clock puts the window layer on real time. The exchange settings below drop their
        // clock too, so that both sides run on the same time.
        win32::setClock(nullptr);
        sim::SimSettings settings = sim::SimExchange::instance().settings();
        settings.deterministic = false;
        settings.clock = nullptr;
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        ASSERT_TRUE(sim::SimExchange::instance().start());
        // Switched on before the server is created, so the server starts its life with workers.
        CTZ_DCMarketServer::SetWorkersEnabled(true);
        std::vector<CTZDCMarketServerInfo> sites = SiteList(TZDCMARKET_STOCK);
        TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0);
        ASSERT_NE(m_real[TZDCMARKET_STOCK], nullptr);
        ASSERT_TRUE(waitFor([this] { return m_real[TZDCMARKET_STOCK]->IsLoggedIn(); }));
        LoadCodeTables();
        // The lambda is needed because waitFor's default for the seconds is lost when it is passed
        // as a function object, and the login helper calls it with the condition alone.
        LoginDemoNormalAccount([](const std::function<bool()>& c) { return waitFor(c); });
    }
    void TearDown() override
    {
        // Takes things down from the user to the source: the market servers end, outstanding wire
        // work settles, and only then the exchange stops. The fixture's clock comes back last,
        // because the base teardown expects the state its own SetUp left.
        TZ_DCMarketEndServer(-1);
        quotewire::testing::settle();
        sim::SimExchange::instance().stop();
        win32::setClock(&m_clock);
        PrePayMonitorTest::TearDown();
    }

    // Runs the event loop until the condition holds or the real time is up, and returns false on a
    // timeout. The window's timers fire only while events are processed, so a plain sleep would
    // stop the monitoring under test.
    static bool waitFor(const std::function<bool()>& condition, int seconds = 20)
    {
        return testkit::processEventsUntil(condition, std::chrono::seconds(seconds));
    }
};

} // namespace

TEST_F(PrePayMonitorLiveTest, AnOrderOfAnEarlierRunIsArmedThenTriggeredByALiveTickAndCompletedOnTheWindowsOwnTimers)
{
    // the price stays below the trigger until the test moves it
    sim::SimExchange::instance().holdPrice("000001", 0, true);
    ASSERT_TRUE(sim::SimExchange::instance().forcePrice("000001", 0, 105000));
    TZ_struPrePay order = prePayRecord("n7", "000001", 0, 10.80, 0);
    order.orderPrice1 = 11.20;
    writeEarlierRun({order});
    // Stands before the window exists, because the start tick comes from a timer and may prompt as
    // soon as events run.
    BoxAnswers load({true});
    auto window = create();
    ASSERT_NE(window, nullptr);
    window->resize(1400, 900);
    window->show();
    CTZWnd_QueryPrePay* view = window->prePayOrdersView();
    ASSERT_NE(view, nullptr);
    view->GetMarketAccountInfo();

    // the monitor's start tick offers the earlier run's order; the view's refresh shows it armed
    ASSERT_TRUE(waitFor([&] { return load.opened() == 1; }));
    EXPECT_TRUE(load.texts.front().contains(QStringLiteral("是否加载上次预埋单")));
    CTZ_PrePayDataManager* store = window->prePayManager();
    QAbstractItemModel* shown = view->table()->model();
    ASSERT_TRUE(waitFor([&] { return shown->rowCount() == 1; }));
    EXPECT_EQ(shown->index(0, 2).data().toString(), "n7");
    ASSERT_TRUE(waitFor([&] {
        return view->GetOperatorHolder(CTZ_TradeManager::MarketExchangeToTradeExchange(0)) == 1;
    }));
    // a few trigger turns with the price below: nothing is sent
    testkit::processEventsUntil([] { return false; }, std::chrono::milliseconds(2500));
    ASSERT_EQ(store->GetPrePayItem(0)->state1, PREPAY_UNTRIGGERED);
    EXPECT_EQ(shown->index(0, 9).data().toString(), QStringLiteral("未触发"));

    // the live tick that crosses the trigger sends the leg; its fill completes it
    ASSERT_TRUE(sim::SimExchange::instance().forcePrice("000001", 0, 109000));
    ASSERT_TRUE(waitFor([&] { return store->GetPrePayItem(0)->state1 == PREPAY_ENTRUSTED; }))
        << "state " << store->GetPrePayItem(0)->state1;
    // the fills come with the fills query, as the fills tab asks for them; the completion turn
    // reads them on its own timer
    QElapsedTimer sinceAsked;
    ASSERT_TRUE(waitFor([&] {
        // The condition is tried over and over, so queries are spaced: the first goes out at once,
        // as the timer is not yet valid, and later ones more than 500 ms after the last.
        if (!sinceAsked.isValid() || sinceAsked.elapsed() > 500) {
            view->ReqBusinessData(win32::handleOf(view), 0, 0);
            sinceAsked.start();
        }
        return store->GetPrePayItem(0)->state1 == PREPAY_DONE;
    }))
        << "state " << store->GetPrePayItem(0)->state1;
    // The store changes first and the table follows on its next refresh turn, so the text needs a
    // wait of its own.
    ASSERT_TRUE(waitFor([&] { return shown->index(0, 9).data().toString() == QStringLiteral("已完成"); }));
    bool filled = false;
    // Looks at the broker's side too, so the test does not rest on the store's state alone.
    for (const sim::Fill& fill : sim::SimExchange::instance().accountFills("880001"))
        filled = filled || fill.code == "000001";
    EXPECT_TRUE(filled) << "the broker filled the triggered leg";
    sim::SimExchange::instance().holdPrice("000001", 0, false);
}

// The main window opened and closed again while its trigger engine runs on its timers and the
// exchange pushes: in the second round the price crosses the trigger, so that the leg is sent
// and answered around the close. It ends with no sanitizer report and nothing of a closed window
// touched afterwards; the watchdog turns a deadlock into a failure. The order file outlives the
// rounds.
TEST_F(PrePayMonitorLiveTest, WindowsOpenAndCloseWhileTheTriggerEngineAndTheExchangePush)
{
    Watchdog watchdog("the stock module's open and close rounds", std::chrono::seconds(120));
    sim::SimExchange::instance().holdPrice("000001", 0, true);
    ASSERT_TRUE(sim::SimExchange::instance().forcePrice("000001", 0, 105000));
    TZ_struPrePay order = prePayRecord("n9", "000001", 0, 10.80, 0);
    order.orderPrice1 = 11.20;
    writeEarlierRun({order});
    // Round 0 stays at 10.50, round 1 crosses the 10.80 trigger, and round 2 opens with the price
    // still held at 10.90 and the order file as the earlier rounds left it.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Gives more answers than the single load prompt needs; how many boxes open is not checked
        // here.
        BoxAnswers answers({true, true, true});
        auto window = create();
        ASSERT_NE(window, nullptr);
        window->resize(1400, 900);
        window->show();
        CTZWnd_QueryPrePay* view = window->prePayOrdersView();
        view->GetMarketAccountInfo();
        ASSERT_TRUE(waitFor([&] { return view->table()->model()->rowCount() == 1; }));
        if (round == 1) {
            ASSERT_TRUE(sim::SimExchange::instance().forcePrice("000001", 0, 109000));
        }
        // A fixed time instead of a wait for a state: the close may then meet the order at
        // whatever stage it has reached.
        testkit::processEventsUntil([] { return false; }, std::chrono::milliseconds(1200));
        // The window is destroyed while the exchange is still pushing. The events processed next
        // would bring out anything still aimed at it.
        window.reset();
        testkit::processEvents();
    }
    bool sent = false;
    // The windows are gone by now, so the exchange's own order list is searched, over all rounds
    // together.
    for (const sim::Order& placed : sim::SimExchange::instance().accountOrders("880001"))
        sent = sent || placed.code == "000001";
    EXPECT_TRUE(sent) << "the crossed trigger sent the leg";
    sim::SimExchange::instance().holdPrice("000001", 0, false);
}
