#include "FundbasketTestSupport.h"
#include "TradeWorkerSupport.h"

#include "fundbasket/dialogs/entrustdialog.h"
#include "fundbasket/etflist/etflistmodel.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/panes/leftetflistarea.h"
#include "fundbasket/panes/singletradepanel.h"
#include "fundbasket/panes/topbasketlistarea.h"
#include "fundbasket/query/tablogging.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/uidatamanager.h"
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/tradeoperate.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"
#include "viewkit/table/BaseTableView.h"
#include "platform/win32/ThreadOrder.h"
#include <QDir>
#include <QLineEdit>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QMetaObject>
#include <QVariantList>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <atomic>
#include <set>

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
        ASSERT_NO_FATAL_FAILURE(startLiveExchange(marketSite));
        server = marketSite.server;
        logInNormalAccount();
    }

    void TearDown() override
    {
        window.reset();
        stopLiveExchange(marketSite);
        ModuleWorld::TearDown();
    }

    // The module's window as the frame opens it from the T0 menu.
    void openModule()
    {
        window.reset(qobject_cast<fundbasket*>(openModuleWindow(&tabHost)));
        ASSERT_TRUE(window);
    }

    StockMarketSite marketSite;
    CTZ_DCMarketServer* server = nullptr;
    QWidget tabHost;
    std::unique_ptr<fundbasket> window;
};

namespace {

// Stamps, on the worker's thread, the worker's clock as each tick of its cycle timer starts,
// before the cycle runs: the time the cycle itself read, give or take a preemption.
class CycleTickStamp : public QObject
{
public:
    std::atomic<std::uint64_t> lastTick{0};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            lastTick.store(win32::tickCount64());
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST_F(ModuleMarketLiveTest, TheEtfListsArriveEveryCycleAndMoveWithTheMarket)
{
    ASSERT_NO_FATAL_FAILURE(openModule());
    MarketOperate* market = window->dataManager().marketOperate();

    // the cycle's spacing is read where the worker decides it, on its own thread and clock:
    // arrivals at the window bunch up when the machine is busy, the cycle's ticks do not
    auto* stamp = new CycleTickStamp;
    stamp->moveToThread(market->thread());
    bool timerFound = false;
    win32::invokeAcross(
        market,
        [&] {
            for (QTimer* timer : market->findChildren<QTimer*>()) {
                if (timer->interval() == MarketOperate::CycleIntervalMs && !timer->isSingleShot()) {
                    timer->installEventFilter(stamp);
                    timerFound = true;
                }
            }
            stamp->setParent(market);
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(timerFound);
    std::mutex emittedLock;
    std::vector<std::uint64_t> emittedAt;   // the tick that emitted, by the worker's clock
    // ended on the worker's thread, so that no emission still runs into this scope afterwards
    struct Disconnect
    {
        MarketOperate* market;
        QMetaObject::Connection connection;
        ~Disconnect()
        {
            win32::invokeAcross(market, [this] { QObject::disconnect(connection); }, Qt::BlockingQueuedConnection);
        }
    } stampConnection{market, {}};
    stampConnection.connection = QObject::connect(
        market, &MarketOperate::etfListDataUpdated, stamp,
        [&, stamp] {
            std::lock_guard<std::mutex> lock(emittedLock);
            emittedAt.push_back(stamp->lastTick.load());
        },
        Qt::DirectConnection);

    QObject receiver;
    std::vector<std::map<std::string, std::uint32_t>> prices;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(market, &MarketOperate::etfListDataUpdated, &receiver,
                     [&](QList<ETFMonitor> shenzhen, QList<ETFMonitor> shanghai) {
                         std::map<std::string, std::uint32_t> shown;
                         for (const QList<ETFMonitor>* list : {&shenzhen, &shanghai}) {
                             for (const ETFMonitor& row : *list)
                                 shown[std::string(row.code, strnlen(row.code, 24))] = row.lastPrice;
                         }
                         prices.push_back(shown);
                     });
    // prices move once a second: a few seconds of cycles
    ASSERT_TRUE(testkit::processEventsUntil([&] { return prices.size() >= 8 && elapsed.elapsed() > 3500; },
                                            std::chrono::seconds(30)));
    std::vector<std::uint64_t> ticks;
    {
        std::lock_guard<std::mutex> lock(emittedLock);
        ticks = emittedAt;
    }
    // the stamps are taken by the worker and can run ahead of what the window has drained
    ASSERT_GE(ticks.size(), prices.size());
    // one emission per cycle: never two within 200 ms of the worker's clock (the stamp may
    // come a preemption before the cycle reads the time)
    constexpr std::uint64_t preemption = 50;
    for (size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_NE(ticks[i], 0u) << "emission " << i << " outside a tick of the cycle";
        EXPECT_GE(ticks[i] - ticks[i - 1], MarketOperate::CycleIntervalMs - preemption) << "emission " << i;
    }
    ASSERT_FALSE(prices.front().empty());
    EXPECT_EQ(prices.front().count("510300"), 1u);
    bool moved = false;
    for (const auto& [code, price] : prices.back())
        moved = moved || (prices.front().count(code) && prices.front().at(code) != price);
    EXPECT_TRUE(moved) << "no ETF price changed between the first and the last list";
}

namespace {

// What the ETF list shows now: code -> premium rate, profits and last price texts.
std::map<QString, QStringList> shownFigures(const LeftEtfListArea* pane)
{
    const QAbstractItemModel* shown = pane->table()->model();
    std::map<QString, QStringList> figures;
    for (int row = 0; row < shown->rowCount(); ++row) {
        QStringList texts;
        for (int column : {EtfListModel::PremiumRateColumn, EtfListModel::PremiumProfitColumn,
                           EtfListModel::DiscountProfitColumn, EtfListModel::LastPriceColumn})
            texts << shown->index(row, column).data().toString();
        figures[shown->index(row, EtfListModel::CodeColumn).data().toString()] = texts;
    }
    return figures;
}

bool figureChanged(const std::map<QString, QStringList>& before, const std::map<QString, QStringList>& after,
                   int figure)
{
    for (const auto& [code, texts] : after)
        if (before.count(code) && before.at(code).at(figure) != texts.at(figure))
            return true;
    return false;
}

} // namespace

TEST_F(ModuleMarketLiveTest, TheLeftPaneListsBothExchangesLiveAndAClickedRowBecomesTheBasketEtf)
{
    LeftEtfListArea::setLayoutFolder(folder.path());
    struct LayoutFolderReset
    {
        ~LayoutFolderReset() { LeftEtfListArea::setLayoutFolder(QString()); }
    } layoutFolderReset;
    tabHost.resize(1400, 800);
    ASSERT_NO_FATAL_FAILURE(openModule());
    window->resize(1400, 800);
    window->show();
    LeftEtfListArea* pane = window->leftArea();
    BaseTableView* table = pane->table();

    ASSERT_TRUE(testkit::processEventsUntil([&] { return table->model()->rowCount() > 0; }, std::chrono::seconds(20)));
    const std::map<QString, QStringList> first = shownFigures(pane);
    EXPECT_EQ(first.count(QStringLiteral("159919")), 1u);
    EXPECT_EQ(first.count(QStringLiteral("510300")), 0u);   // Shenzhen first
    // figures move with the market: a few seconds of cycles
    QElapsedTimer elapsed;
    elapsed.start();
    std::map<QString, QStringList> last = first;
    ASSERT_TRUE(testkit::processEventsUntil(
        [&] {
            last = shownFigures(pane);
            return elapsed.elapsed() > 3500 && figureChanged(first, last, 0) && figureChanged(first, last, 3);
        },
        std::chrono::seconds(30)))
        << "premium rates or prices did not move";
    bool profitShown = false;
    for (const auto& [code, texts] : last)
        profitShown = profitShown || texts.at(1) != QStringLiteral("-") || texts.at(2) != QStringLiteral("-");
    EXPECT_TRUE(profitShown);

    QTest::mouseClick(pane->findChild<QPushButton*>("btnHu"), Qt::LeftButton);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return shownFigures(pane).count(QStringLiteral("510300")) == 1; }));
    EXPECT_EQ(shownFigures(pane).count(QStringLiteral("159919")), 0u);

    // a click on 510300's row makes it the basket area's ETF and the window's current one
    int row = 0;
    for (; row < table->model()->rowCount(); ++row)
        if (table->model()->index(row, EtfListModel::CodeColumn).data().toString() == QStringLiteral("510300"))
            break;
    ASSERT_LT(row, table->model()->rowCount());
    table->scrollTo(table->model()->index(row, EtfListModel::NameColumn));
    const QRect cell = table->visualRect(table->model()->index(row, EtfListModel::NameColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    const QByteArray expected = QByteArray("510300") + QByteArray(18, '\0');
    EXPECT_EQ(window->topArea()->etfCode(), expected);
    EXPECT_EQ(window->dataManager().uiDataManager()->currentEtfCode(), expected);

    // a picture of the window for the notes, when asked for
    const QString shots = qEnvironmentVariable("ETFLIST_SHOT_DIR");
    if (!shots.isEmpty()) {
        table->horizontalScrollBar()->setValue(0);
        testkit::processEventsUntil([] { return false; }, std::chrono::milliseconds(600));
        window->grab().save(QDir(shots).filePath("issue-37-module-window.png"));
        // the pane dragged wide, as a trader does to see every column
        if (auto* splitter = qobject_cast<QSplitter*>(pane->parentWidget())) {
            splitter->setSizes({1150, 250});
            testkit::processEventsUntil([] { return false; }, std::chrono::milliseconds(600));
            pane->grab().save(QDir(shots).filePath("issue-37-etf-list-wide.png"));
        }
    }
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
    win32::invokeAcross(trade, [trade] { trade->ReqHoldData(trade->replyWindow()); }, Qt::BlockingQueuedConnection);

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
    win32::invokeAcross(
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
            if (low > 0) {
                EXPECT_GE(price, low);
            }
            if (high > 0) {
                EXPECT_LE(price, high);
            }
        }
        // The row's last price is the best ask or the best bid of the book it was priced from, so
        // an automatic-level buy, taken from the asks, is at or above it and a sell, taken from the
        // bids, at or below it.
        const std::int64_t last = row.lastPrice, buy = row.buyPrice, sell = row.sellPrice;
        if (row.priceStatus == 0 && last > 0) {
            EXPECT_EQ(+row.buyPriceType, 23);
            EXPECT_EQ(+row.sellPriceType, 23);
            if (buy > 0) {
                EXPECT_GE(buy, last) << "a buy is priced from the asks";
            }
            if (sell > 0) {
                EXPECT_LE(sell, last) << "a sell is priced from the bids";
            }
            if (buy > 0 && sell > 0) {
                EXPECT_LT(sell, buy);
            }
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

namespace {

int linesStartingWith(const std::vector<LogTabLine>& lines, const char* start)
{
    int count = 0;
    for (const LogTabLine& line : lines)
        count += std::strncmp(line.text, start, std::strlen(start)) == 0 ? 1 : 0;
    return count;
}

} // namespace

// A trader's basket buy: logged in with the demo account, 510050 chosen, "买入\n篮子" pressed and
// confirmed; one batch goes to the simulated broker, its orders fill, and the log tab shows
// what was sent and answered.
TEST_F(ModuleMarketLiveTest, TheBuyBasketButtonSendsOneConfirmedBatchThatFills)
{
    constexpr unsigned SwitchBasketConfirm = 0;
    constexpr unsigned SwitchTaskMode = 15;
    ConfigManager* settings = ConfigManager::instance();
    const bool savedConfirm = settings->functionSwitch(SwitchBasketConfirm);
    const bool savedTaskMode = settings->functionSwitch(SwitchTaskMode);
    struct SwitchesBack
    {
        ConfigManager* settings;
        bool confirm, taskMode;
        ~SwitchesBack()
        {
            settings->setFunctionSwitch(SwitchBasketConfirm, confirm);
            settings->setFunctionSwitch(SwitchTaskMode, taskMode);
        }
    } switchesBack{settings, savedConfirm, savedTaskMode};
    settings->setFunctionSwitch(SwitchBasketConfirm, true);
    settings->setFunctionSwitch(SwitchTaskMode, false);

    // the simulated broker's stock functions, as the program's trade back end installs them,
    // and the demo account logged in on it, so that its orders are taken
    CSimStockFunctions::install();
    const DemoAccountLogin login = LoginDemoNormalAccount(
        [](const std::function<bool()>& c) { return testkit::processEventsUntil(c, std::chrono::seconds(20)); });
    ASSERT_NE(tradelink::sessionOf(login.serverId), 0u);
    tabHost.resize(1400, 900);
    ASSERT_NO_FATAL_FAILURE(openModule());
    window->resize(1400, 900);
    window->show();
    MarketOperate* market = window->dataManager().marketOperate();
    TradeOperate* trade = window->dataManager().tradeOperate();
    const auto inTrade = [trade](const std::function<void()>& work) {
        win32::invokeAcross(trade, work, Qt::BlockingQueuedConnection);
    };
    ASSERT_TRUE(testkit::processEventsUntil([&] { return market->isEtfCode("510050"); }, std::chrono::seconds(20)));
    // the shareholder accounts come with an answer of their own
    ASSERT_TRUE(testkit::processEventsUntil(
        [&] {
            int found = 0;
            inTrade([&] { found = trade->GetOperatorHolder(2); });
            return found == 1;
        },
        std::chrono::seconds(20)));

    // the constituents' prices stay where the basket prices them: on the live market an order at
    // the ask can otherwise find the book moved away and rest instead of filling. They are held
    // before the basket is opened, so that no price the basket shows moves before the orders go.
    struct PricesBack
    {
        std::vector<std::pair<std::string, int>> held;
        ~PricesBack()
        {
            for (const auto& [code, market] : held)
                sim::SimExchange::instance().holdPrice(code, market, false);
        }
    } pricesBack;
    sim::EtfBasket listed;
    ASSERT_TRUE(sim::SimExchange::instance().findEtf("510050", sim::kMarketShanghai, listed));
    for (const sim::EtfComponent& component : listed.components)
        if (sim::SimExchange::instance().holdPrice(component.code, component.market, true))
            pricesBack.held.emplace_back(component.code, component.market);
    ASSERT_FALSE(pricesBack.held.empty());

    QObject receiver;
    QList<BasketListInfo> rows;
    QObject::connect(market, &MarketOperate::basketDataUpdated, &receiver,
                     [&](QList<BasketListInfo> basket) { rows = basket; });
    window->topArea()->setEtfCode(codeField("510050"));
    ASSERT_TRUE(testkit::processEventsUntil(
        [&] {
            int withPrice = 0;
            for (const BasketListInfo& row : rows)
                withPrice += row.lastPrice > 0 ? 1 : 0;
            return !rows.isEmpty() && withPrice == rows.size();
        },
        std::chrono::seconds(20)));
    // and the basket shows the held prices: the quotes of before the hold have passed
    const auto showsHeldPrices = [&] {
        for (const BasketListInfo& row : rows) {
            for (const auto& [code, exchange] : pricesBack.held) {
                sim::Snapshot now;
                if (code == row.code && sim::SimExchange::instance().snapshot(code, exchange, now)
                    && now.last != row.lastPrice)
                    return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(testkit::processEventsUntil(showsHeldPrices, std::chrono::seconds(20)));
    std::map<std::string, std::int64_t> before;
    inTrade([&] {
        trade->GetHoldData();
        for (const BasketListInfo& row : rows)
            before[row.code] = 0;
        for (int i = 0; trade->GetAnsFun0302Ptr() && i < trade->GetAnsFun0302Num(); ++i) {
            const CTZStockAnsFun0302& held = trade->GetAnsFun0302Ptr()[i];
            if (before.count(held.code))
                before[held.code] += held.shareBalance;
        }
    });
    const int numbersBefore = settings->entrustNumbers().size();

    // the confirmation, pictured for the notes when asked for
    const QString shots = qEnvironmentVariable("BASKET_SHOT_DIR");
    QStringList confirmations;
    tradeworkertest::ScriptedWindows<EntrustDialog> dialogs([&](EntrustDialog* dialog) {
        if (auto* label = dialog->findChild<QLabel*>("label"))
            confirmations << label->text();
        if (!shots.isEmpty())
            dialog->grab().save(QDir(shots).filePath("issue-43-confirmation.png"));
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("下单"))
                button->click();
    });
    tradeworkertest::ScriptedBoxes boxes;
    // the funds as the window shows them before the buy: the fund bar and the holdings tab's line
    QLabel* usableFund = window->topArea()->findChild<QLabel*>("showUsableFund");
    QLabel* fundLine = window->bottomArea()->findChild<QLabel*>("fundLabel");
    ASSERT_TRUE(usableFund && fundLine);
    const auto fundShown = [](const QLabel* label) {
        return !label->text().isEmpty() && label->text() != QStringLiteral("0.00")
               && !label->text().contains(QStringLiteral("可用资金：0.00"));
    };
    ASSERT_TRUE(testkit::processEventsUntil([&] { return fundShown(usableFund) && fundShown(fundLine); },
                                            std::chrono::seconds(20)))
        << usableFund->text().toStdString() << " | " << fundLine->text().toStdString();
    const QString usableBefore = usableFund->text();
    const QString fundLineBefore = fundLine->text();
    auto* buy = window->topArea()->findChild<QPushButton*>("btnBuyBasket");
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->text(), QStringLiteral("买入\n篮子"));
    QTest::mouseClick(buy, Qt::LeftButton);

    // one order per constituent that can be bought; the confirmation counted them. The batch's
    // key is kept before its orders are logged, so the wait is for the last of the log lines.
    const std::string sentStart = "证券发送委托:买入,代码:";
    // the number of kinds the confirmation counted ("买入品种数：1" is also the start of "…：14")
    const auto confirmedKinds = [](const QString& text) {
        static const QRegularExpression kinds(QStringLiteral("买入品种数：(\\d+)"));
        const QRegularExpressionMatch match = kinds.match(text);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    std::set<std::string> ordered;
    int sent = 0;
    const auto countSent = [&] {
        ordered.clear();
        sent = 0;
        for (const TradeLogRecord& line : trade->logRecords()) {
            const std::string text(line.text);
            if (text.rfind(sentStart, 0) != 0)
                continue;
            ++sent;
            ordered.insert(text.substr(sentStart.size(), text.find(',', sentStart.size()) - sentStart.size()));
        }
        return sent;
    };
    ASSERT_TRUE(testkit::processEventsUntil(
        [&] {
            return trade->entrustRequestIds().size() == 1 && confirmations.size() == 1
                   && countSent() > 0 && confirmedKinds(confirmations[0]) == sent;
        },
        std::chrono::seconds(20)))
        << boxes.texts.join('|').toStdString() << " sent " << sent;
    EXPECT_EQ(sent, int(ordered.size()));
    EXPECT_GE(sent, rows.size() - 1) << "at most one constituent is paid in cash";
    ASSERT_EQ(confirmations.size(), 1);
    EXPECT_EQ(confirmedKinds(confirmations[0]), sent) << confirmations[0].toStdString();

    // every order answered with its number, kept by the window and by the settings store
    ASSERT_TRUE(testkit::processEventsUntil([&] { return int(trade->windowEntrustNumbers().size()) >= sent; },
                                            std::chrono::seconds(20)));
    const std::vector<std::string> numbers = trade->windowEntrustNumbers();
    const QStringList stored = settings->entrustNumbers();
    EXPECT_EQ(stored.size(), numbersBefore + sent);
    for (const std::string& number : numbers)
        EXPECT_TRUE(stored.contains(QString::fromStdString(number))) << number;
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();

    // the marketable orders fill: the account holds more of the basket
    int grown = 0;
    ASSERT_TRUE(testkit::processEventsUntil(
        [&] {
            inTrade([&] {
                trade->ReqHoldData(trade->replyWindow());
                trade->GetHoldData();
                std::map<std::string, std::int64_t> now;
                for (int i = 0; trade->GetAnsFun0302Ptr() && i < trade->GetAnsFun0302Num(); ++i)
                    now[trade->GetAnsFun0302Ptr()[i].code] += trade->GetAnsFun0302Ptr()[i].shareBalance;
                grown = 0;
                for (const std::string& code : ordered)
                    grown += now[code] > before[code] ? 1 : 0;
            });
            return grown == int(ordered.size());
        },
        std::chrono::seconds(20)))
        << grown << " of " << ordered.size() << " ordered constituents grew";

    // the bought basket moved the funds: the fund bar and the holdings tab's line show the new ones
    EXPECT_TRUE(testkit::processEventsUntil(
        [&] { return usableFund->text() != usableBefore && fundLine->text() != fundLineBefore; },
        std::chrono::seconds(20)))
        << usableFund->text().toStdString() << " | " << fundLine->text().toStdString();

    // the log tab shows the orders sent and their answers
    BottomQueryArea* bottom = window->bottomArea();
    bottom->queryTabs()->setCurrentWidget(bottom->logTab());
    bottom->logTab()->refresh();
    const std::vector<LogTabLine>& shown = bottom->logTab()->shownLines();
    // each line names the window's ETF
    const std::string tag = "[" + std::string(window->dataManager().uiDataManager()->currentEtfHead().code) + "]";
    EXPECT_EQ(linesStartingWith(shown, (tag + "证券发送委托:买入,").c_str()), sent);
    EXPECT_EQ(linesStartingWith(shown, (tag + "证券委托成功").c_str()), sent);
    if (!shots.isEmpty()) {
        testkit::processEventsUntil([] { return false; }, std::chrono::milliseconds(600));
        window->grab().save(QDir(shots).filePath("issue-43-after-basket-buy.png"));
    }
}

// The module's window opened and closed again while its workers run on their own timers and
// the exchange pushes: each time the first order panel is given one code after another (the
// ETF codes bring their constituents) while the market worker cycles and the forecast runs.
// It ends with no sanitizer report and nothing of a closed window touched afterwards (its
// worker thread is joined as it goes); the watchdog of the test run turns a deadlock into a
// failure.
TEST_F(ModuleMarketLiveTest, WindowsOpenAndCloseWhileTheWorkersAndTheExchangePush)
{
    const char* const codes[] = {"510050", "159919", "510300", "600000"};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(openModule());
        window->resize(1400, 900);
        window->show();
        MarketOperate* market = window->dataManager().marketOperate();
        ASSERT_TRUE(testkit::processEventsUntil([&] { return market->isEtfCode("510050"); }, std::chrono::seconds(20)));
        SingleTradePanel* panel = window->bottomArea()->orderPanel1();
        auto* code = panel->findChild<QLineEdit*>("editStockCode");
        ASSERT_TRUE(code);
        QElapsedTimer storm;
        storm.start();
        for (int i = 0; storm.elapsed() < 1500; ++i) {
            code->clear();
            QTest::keyClicks(code, QString::fromLatin1(codes[i % 4]));
            testkit::processEventsUntil([] { return false; }, std::chrono::milliseconds(60));
        }
        window.reset();
        testkit::processEvents();
    }
}
