/*
 * Drives one basket purchase from the buy button, through the window's worker thread, to the
 * simulated exchange, and checks the position tab that results. The fixture loads the fund list,
 * selects 510050 and waits for the trade worker before a test starts. The test then moves time
 * itself, alternating exchange steps, event processing and hand-sent timer events, and records
 * each change of the tab's title. Function switches and stored positions outlive the window, so
 * they are put back or cleared around the test.
 */
#include "DemoTradingFixture.h"
#include "FundbasketTestSupport.h"
#include "TradeWorkerSupport.h"
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/panes/rightboardarea.h"
#include "fundbasket/panes/topbasketlistarea.h"
#include "fundbasket/query/tz_qryposinfo.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/log/CTZLogBook.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include "spreadbook/common/TZ_QListView.h"
#include "platform/win32/ThreadOrder.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <cstring>
#include <memory>

using fundbaskettest::codeField;
using tradeworkertest::ScriptedBoxes;

namespace {

constexpr unsigned SwitchBasketConfirm = 0;
constexpr unsigned SwitchTaskMode = 15;

// The module's window over the simulated exchange in deterministic mode with the demo account
// logged in, 510050's basket shown: a basket bought in task mode opens a combination position.
// The terminal check of the road from the basket buttons to the position tab, built on request;
// with POSITION_TAB_SHOTS set to a folder, pictures of the panes and the titles seen go there.
class BasketPositionLiveTest : public fundbaskettest::DemoTradingFixture<SnapshotFixture>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoTradingFixture::SetUp());
        // Read before the test changes them. TearDown pairs the saved values with its own index
        // list by position, so both lists need the same order.
        for (unsigned index : {SwitchBasketConfirm, SwitchTaskMode})
            saved.push_back(ConfigManager::instance()->functionSwitch(index));
        MarketOperate::setTimersEnabled(false);
        // Qt can carry this type through a queued connection between threads only once it is
        // registered.
        qRegisterMetaType<BasketBuySell>("BasketBuySell");
        stock = LoggedIn(TZDCMARKET_STOCK);
        ASSERT_TRUE(stock);
        loginDemoAccount();
        // Positions left in the store are removed before the window exists, so the tab found later
        // belongs to this test's purchase.
        TZ_COMPOS_DeleteAllArbPosByType(OemSetManager::etfTransactionId(), 0);

        window = std::make_unique<fundbasket>();
        window->resize(1700, 900);
        window->show();
        market = window->dataManager().marketOperate();
        trade = window->dataManager().tradeOperate();
        ASSERT_NO_FATAL_FAILURE(tradeworkertest::loadEtfList(market));
        inWorker([this] { market->updateBasketDataCode(codeField("510050")); });
        deliver();
        ASSERT_FALSE(window->dataManager().uiDataManager()->currentEtfInfo().components.empty());
        // Polls in the worker until the holder call yields 1. The local is already written when it
        // is read, because inWorker blocks.
        ASSERT_TRUE(advanceUntil([&] {
            int found = 0;
            inWorker([&] { found = trade->GetOperatorHolder(2); });
            return found == 1;
        }));
        area = window->bottomArea();
    }

    void TearDown() override
    {
        // The window goes first, while the base fixture's session still stands; market, trade and
        // area must not be used after this.
        window.reset();
        TZ_COMPOS_DeleteAllArbPosByType(OemSetManager::etfTransactionId(), 0);
        const unsigned indexes[] = {SwitchBasketConfirm, SwitchTaskMode};
        // Bounded by what was saved: googletest runs TearDown even after a fatal failure in SetUp,
        // and with nothing saved no switch is touched.
        for (std::size_t i = 0; i < saved.size(); ++i)
            ConfigManager::instance()->setFunctionSwitch(indexes[i], saved[i]);
        MarketOperate::setTimersEnabled(true);
        DemoTradingFixture::TearDown();
    }
    // Runs work in the window's worker thread (market and trade workers share it) and waits.
    void inWorker(const std::function<void()>& work)
    {
        // Must not be called from the worker thread itself, since a blocking queued call to one's
        // own thread deadlocks. Because the caller waits, work may capture locals by reference.
        win32::invokeAcross(market, work, Qt::BlockingQueuedConnection);
    }
    void deliver()
    {
        // Order matters: quotes step first, the worker then takes up market data, and the last
        // call handles events queued for the window.
        ASSERT_NO_FATAL_FAILURE(stepQuotes(stock));
        inWorker([this] { market->getEtfMarketData(); });
        testkit::processEvents();
    }
    // The area's 2-second update and the tab's own 1-second refresh, as their timers run them.
    void tickTimers()
    {
        // The tab is looked up on each call because it may be absent. Each event carries the
        // receiver's own timer id, and sendEvent returns only after the handler has run.
        if (TZ_QryPosInfo* view = area->positionTab(5)) {
            QTimerEvent refresh(view->refreshTimerId());
            QCoreApplication::sendEvent(view, &refresh);
        }
        QTimerEvent update(area->positionTimerId());
        QCoreApplication::sendEvent(area, &update);
    }
    QString title() const
    {
        // An empty string means there is no tab; the title recording skips it.
        TZ_QryPosInfo* view = area->positionTab(5);
        return view ? area->queryTabs()->tabText(area->queryTabs()->indexOf(view)) : QString();
    }
    // The lower pane with the quote pane beside it, and the whole window, as they are now.
    void shoot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("POSITION_TAB_SHOTS");
        if (folder.isEmpty())
            return;
        testkit::processEvents();
        QWidget* right = window->rightArea();
        const QRect lower(area->mapTo(window.get(), QPoint(0, 0)), area->size());
        const QRect beside(right->mapTo(window.get(), QPoint(0, 0)), right->size());
        // QRect's two-point form includes both corners, hence the minus one: in a window 900 high
        // the last row is 899.
        const QRect shown(QPoint(lower.left(), lower.top()), QPoint(beside.right(), window->height() - 1));
        QDir().mkpath(folder);
        EXPECT_TRUE(window->grab(shown).save(folder + "/" + name + "-lower-right.png"));
        EXPECT_TRUE(window->grab().save(folder + "/" + name + "-window.png"));
    }
    // What the tab titles were, one a line, beside the pictures.
    void keepTitles(const QStringList& titles)
    {
        const QString folder = qEnvironmentVariable("POSITION_TAB_SHOTS");
        QFile file(folder + "/position-tab-titles.txt");
        // The folder test comes first so that an unset variable never opens a file at the root.
        // The folder itself is created by shoot, which therefore has to run earlier.
        if (!folder.isEmpty() && file.open(QIODevice::WriteOnly))
            file.write((titles.join('\n') + '\n').toUtf8());
    }

    std::vector<bool> saved;
    CTZ_DCMarketServer* stock = nullptr;
    std::unique_ptr<fundbasket> window;
    MarketOperate* market = nullptr;
    TradeOperate* trade = nullptr;
    BottomQueryArea* area = nullptr;
};

TEST_F(BasketPositionLiveTest, ABasketBoughtInTaskModeOpensAPositionTabThatFollowsItsFills)
{
    // With confirmation off the click should raise no message box, which the empty list of texts
    // checks below.
    ConfigManager::instance()->setFunctionSwitch(SwitchBasketConfirm, false);
    ConfigManager::instance()->setFunctionSwitch(SwitchTaskMode, true);
    window->rightArea()->setStockCode(QByteArray("510050"), 1, false);
    auto* buy = window->topArea()->findChild<QPushButton*>("btnBuyBasket");
    ASSERT_TRUE(buy);
    {
        ScriptedBoxes boxes;
        buy->click();
        ASSERT_TRUE(advanceUntil([&] { return area->positionTab(5) != nullptr; }, 20000))
            << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    }
    // Becomes null when the tab is destroyed, so later checks can tell without touching a dead
    // widget.
    QPointer<TZ_QryPosInfo> view = area->positionTab(5);
    EXPECT_EQ(area->queryTabs()->currentWidget(), view.data());
    EXPECT_EQ(title(), QStringLiteral("买510050×1"));
    const std::string id = view->positionId();
    ASSERT_FALSE(id.empty());

    // the title follows the opening progress until the position is complete or stops moving
    QStringList titles;
    // Returns true once the tab is gone, ending early in that case. A title is stored only if it
    // differs from the last one stored, so A, A, B, A is kept as A, B, A.
    const auto follow = [&](int seconds) {
        for (int second = 0; second < seconds && area->positionTab(5); ++second) {
            // Twenty steps of 50 make up one second, with events handled after each, before the
            // timers are run once.
            for (int ms = 0; ms < 1000; ms += 50) {
                Step(50);
                testkit::processEvents();
            }
            tickTimers();
            const QString now = title();
            if (!now.isEmpty() && (titles.isEmpty() || titles.back() != now))
                titles << now;
        }
        return !area->positionTab(5);
    };
    bool complete = follow(6);
    ASSERT_FALSE(titles.isEmpty());
    // If the tab has already closed, the substitute 1 lets this check pass.
    EXPECT_GE(view ? view->model()->rowCount() : 1, 1);
    if (!complete) {
        // what did not fill is cancelled and entered again at the limit-up price, as a user does
        EXPECT_TRUE(titles.back().startsWith(QStringLiteral("买510050×1-"))) << titles.back().toStdString();
        shoot("position-tab-open");
        // Rows and price type are chosen before cancelAndRepair is called, and the scripted boxes
        // must be alive by then to answer its single confirmation.
        view->findChild<QCheckBox*>("checkAll")->setChecked(true);
        view->findChild<QComboBox*>("cmbPriceType")->setCurrentIndex(2);   // "涨停价"
        ScriptedBoxes answers;
        view->cancelAndRepair();
        EXPECT_EQ(answers.texts, QStringList{"请确认进行撤+补操作！"});
        complete = follow(20);
    } else {
        shoot("position-tab-open");
    }
    keepTitles(titles);
    EXPECT_TRUE(complete) << titles.join(" / ").toStdString();
    for (const QString& shown : titles)
        EXPECT_TRUE(shown == QStringLiteral("买510050×1") || shown.startsWith(QStringLiteral("买510050×1-")))
            << shown.toStdString();
    // Five tabs remain once the position tab has left the bar.
    EXPECT_EQ(area->queryTabs()->count(), 5);
    testkit::processEvents();
    // Leaving the tab bar does not prove deletion; the pointer clears only when the widget is
    // destroyed, so pending events are handled first.
    EXPECT_TRUE(view.isNull());
    shoot("position-tab-closed");
}

} // namespace
