#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/query/tabcancel.h"
#include "fundbasket/query/tabentrustquery.h"
#include "fundbasket/query/tabholdquery.h"
#include "fundbasket/tests/DemoTradingFixture.h"
#include "fundbasket/tests/FundbasketTestSupport.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "include/WindowMessageIds.h"
#include "platform/log/CTZLogBook.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include "viewkit/record/TZTableModel.h"
#include "viewkit/record/TZTableView.h"
#include "viewkit/table/BaseTableProxy.h"
#include "platform/win32/ThreadOrder.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace fundbaskettest;

namespace {

constexpr char DemoAccount[] = "880001";
constexpr int CancellableTab = 0;
constexpr int OrdersTab = 1;
constexpr int HoldingsTab = 3;
// The book of a share whose price is held still moves by a tick as the market trades at that
// price: a level read by the test may be a tick away from the one the tab priced with.
constexpr double OneTick = 100;
constexpr unsigned OwnSwitches[] = {TabCancel::NoConfirmSwitch, TabCancel::ClientOrdersSwitch, TabCancel::WindowOrdersSwitch,
                                    TabCancel::NoTradeAtLimitUpSwitch, TabCancel::NoTradeAtLimitDownSwitch};

// Another order window of the same account, as a trader keeps beside the module: it sends
// single limit orders and takes no notice of their answers.
class OtherOrderWindow : public QWidget, public CTZTradeNormal
{
public:
    ~OtherOrderWindow() override { delete[] m_pEntrustReq; }

    bool send(const char* code, int exchange, int tradeType, std::int64_t price, std::int64_t quantity)
    {
        delete[] m_pEntrustReq;
        m_pEntrustReq = new CTZStockReqFun0200[1];
        m_nEntrustReqCount = m_nEntrustReqCapacity = 1;
        return PrepareData0200(m_pEntrustReq, code, exchange, tradeType, 1, price, quantity) == 1
               && SendEntrustRequest(win32::handleOf(this)) > 0;
    }

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        if (eventType == "windows_generic_MSG" && msg && msg->message == WM_TRADE_ANSWER)
            return true;
        return QWidget::nativeEvent(eventType, message, result);
    }
};

std::vector<sim::Order> brokerOrders()
{
    return sim::SimExchange::instance().accountOrders(DemoAccount);
}

bool brokerOrder(std::int64_t orderNo, sim::Order& out)
{
    for (const sim::Order& order : brokerOrders()) {
        if (order.orderNo == orderNo) {
            out = order;
            return true;
        }
    }
    return false;
}

char brokerStatus(std::int64_t orderNo)
{
    sim::Order order;
    return brokerOrder(orderNo, order) ? order.status : 0;
}

std::int64_t newestOrderNo()
{
    std::int64_t newest = 0;
    for (const sim::Order& order : brokerOrders())
        newest = std::max(newest, order.orderNo);
    return newest;
}

std::string entrustNoOf(const CTZStockAnsFun0304& record)
{
    return codeOf(record.contractNo);
}

// What a failed wait prints: the broker's orders and the tab's rows.
std::string describe(const std::vector<CTZStockAnsFun0304>& shown)
{
    std::string text = "broker:";
    for (const sim::Order& order : brokerOrders())
        text += " " + std::to_string(order.orderNo) + "/" + order.status + "/" + std::to_string(order.price);
    text += "; shown:";
    for (const CTZStockAnsFun0304& record : shown)
        text += " " + entrustNoOf(record) + "/" + record.status;
    return text;
}

template <typename Record>
std::set<std::string> shownCodes(const std::vector<Record>& records)
{
    std::set<std::string> codes;
    for (const Record& record : records)
        codes.insert(codeOf(record.code));
    return codes;
}

const CTZStockAnsFun0304* shownOrder(const std::vector<CTZStockAnsFun0304>& records, std::int64_t orderNo)
{
    const std::string number = std::to_string(orderNo);
    for (const CTZStockAnsFun0304& record : records)
        if (entrustNoOf(record) == number)
            return &record;
    return nullptr;
}

// The model row of a record of the table whose field at offset holds the text; -1 when none.
int modelRowOf(TZTableView* table, int offset, const std::string& text)
{
    TZTableModel* model = table->getTcTableModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QByteArray bytes = model->getByteRow(row);
        if (bytes.size() > offset + 24 && codeOf(bytes.constData() + offset) == text)
            return row;
    }
    return -1;
}

// Ticks a row as a click on its check box does: through the view's sorted model.
void tickRow(TZTableView* table, int modelRow)
{
    const QModelIndex shown = table->getTableProxy()->mapFromSource(table->getTcTableModel()->index(modelRow, 0));
    ASSERT_TRUE(shown.isValid());
    table->model()->setData(shown, Qt::Checked, Qt::CheckStateRole);
}

// Picks the item of a tab's choice box as the user does.
void choose(QWidget* tab, const char* box, const char* text)
{
    auto* choices = tab->findChild<QComboBox*>(box);
    ASSERT_TRUE(choices) << box;
    const int index = choices->findText(QString::fromUtf8(text));
    ASSERT_GE(index, 0) << text;
    choices->setCurrentIndex(index);
}

// The window's table rows as the user reads them: the texts of the shown rows' columns.
QStringList rowTexts(TZTableView* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << table->model()->index(row, column).data().toString();
    return texts;
}

QString fundLineOf(const sim::Funds& funds)
{
    return QStringLiteral("总资产：%1   市值：%2   可用资金：%3   可取资金：%4")
        .arg(funds.totalAssets, 0, 'f', 2)
        .arg(funds.marketValue, 0, 'f', 2)
        .arg(funds.available, 0, 'f', 2)
        .arg(funds.withdrawable, 0, 'f', 2);
}

} // namespace

// The module's window with its query tabs over the market-data library's stock server and the
// demo account logged in on the simulated broker with a live session and the automatic refresh
// the login asks for, in deterministic mode: the trader's orders rest, are cancelled, chased and
// sold on the broker, and the tabs show what the broker's books say.
class QueryTabsLiveTest : public fundbaskettest::DemoTradingFixture<SnapshotFixture>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoTradingFixture::SetUp());
        CTZLogBook::instance().clear();
        savedChase = ConfigManager::instance()->chaseSettings();
        savedClose = ConfigManager::instance()->closePositionSettings();
        // the confirmations shown, every order of the account listed
        for (unsigned index : OwnSwitches) {
            savedSwitches.push_back(ConfigManager::instance()->functionSwitch(index));
            ConfigManager::instance()->setFunctionSwitch(index, false);
        }
        MarketOperate::setTimersEnabled(false);
        stock = LoggedIn(TZDCMARKET_STOCK);
        ASSERT_TRUE(stock);
        DemoAccountLogin login = LoginDemoNormalAccount([this](const std::function<bool()>& c) { return until(c); });
        int refresh[10] = {110306, 110304, 110302, 110301, 110303, 110801, 110802};
        TZ_DCTradeSetAutoMaintian(reinterpret_cast<char*>(&login.account), TZDCTRADE_NORMAL, refresh, 7);
        ASSERT_EQ(other.GetTradeAccountInfo(), 1);
        ASSERT_TRUE(until([&] {
            return other.GetOperatorHolder(TRADE_EXCHANGE_SH) == 1 && other.GetOperatorHolder(TRADE_EXCHANGE_SZ) == 1;
        }));
    }

    void TearDown() override
    {
        window.reset();
        MarketOperate::setTimersEnabled(true);
        ConfigManager::instance()->setChaseSettings(savedChase);
        ConfigManager::instance()->setClosePositionSettings(savedClose);
        for (std::size_t i = 0; i < savedSwitches.size(); ++i)
            ConfigManager::instance()->setFunctionSwitch(OwnSwitches[i], savedSwitches[i]);
        DemoTradingFixture::TearDown();
    }

    void openWindow(int queryTab)
    {
        window = std::make_unique<fundbasket>();
        window->resize(1400, 800);
        window->show();
        area = window->bottomArea();
        area->queryTabs()->setCurrentIndex(queryTab);
        // the code tables as the worker's retries would load them; the worker pauses on the
        // clock meanwhile, so the clock moves on while it works
        MarketOperate* market = window->dataManager().marketOperate();
        auto loaded = std::make_shared<std::atomic<bool>>(false);   // outlives a failed wait
        win32::invokeAcross(market, [market, loaded] {
            market->initMarket();
            *loaded = true;
        }, Qt::QueuedConnection);
        ASSERT_TRUE(until([&] { return loaded->load(); }));
        pump(0);
    }

    // Moves the exchange and the clock on; the stock server, the windows and their timers hear of it.
    void pump(int ms)
    {
        Step(ms);
        stock->OnFastTimer();
        ASSERT_TRUE(quotewire::testing::settle());
        testkit::processEvents();
        ClockTimer::fireDue();
        testkit::processEvents();
    }

    // Long enough for a few rounds of the automatic refresh, which brings most of what the tabs
    // show: the windows' workers take their turns in real time, and a loaded machine gives them
    // fewer turns per simulated second.
    bool until(const std::function<bool()>& condition, int maxMs = 20000)
    {
        return StepUntil([this](int ms) { pump(ms); }, condition, maxMs);
    }

    // A limit order of the other window; the broker's entrust number, 0 when it was not taken.
    std::int64_t placeOrder(const char* code, int exchange, int tradeType, std::int64_t price, std::int64_t quantity)
    {
        const std::int64_t before = newestOrderNo();
        EXPECT_TRUE(other.send(code, exchange, tradeType, price, quantity));
        EXPECT_TRUE(until([&] { return newestOrderNo() > before; })) << code;
        return newestOrderNo() > before ? newestOrderNo() : 0;
    }

    static sim::Instrument instrument(const char* code, int market)
    {
        sim::Instrument found;
        EXPECT_TRUE(sim::SimExchange::instance().findInstrument(code, market, found)) << code;
        return found;
    }

    // A picture of the module window and of its lower pane for the notes, when asked for.
    void shoot(const char* name)
    {
        const QString shots = qEnvironmentVariable("QUERY_TABS_SHOT_DIR");
        if (shots.isEmpty())
            return;
        for (int i = 0; i < 20; ++i)
            pump(5);
        window->grab().save(QDir(shots).filePath(QStringLiteral("%1-window.png").arg(QLatin1String(name))));
        area->grab().save(QDir(shots).filePath(QStringLiteral("%1.png").arg(QLatin1String(name))));
    }

    ChaseSettings savedChase{};
    ClosePositionSettings savedClose{};
    std::vector<bool> savedSwitches;
    CTZ_DCMarketServer* stock = nullptr;
    OtherOrderWindow other;
    std::unique_ptr<fundbasket> window;
    BottomQueryArea* area = nullptr;
};

TEST_F(QueryTabsLiveTest, ARestingBuyIsListedCancelledOnTheBrokerAndAChasedOneIsEnteredAgainAtBidFive)
{
    // two buys at the limit-down price of a share whose price stays put: they rest
    ASSERT_TRUE(sim::SimExchange::instance().holdPrice("600000", 1, true));
    const sim::Instrument pufa = instrument("600000", 1);
    const std::int64_t cancelled = placeOrder("600000", TRADE_EXCHANGE_SH, 1, pufa.limitDown, 300);
    const std::int64_t chased = placeOrder("600000", TRADE_EXCHANGE_SH, 1, pufa.limitDown, 500);
    ASSERT_TRUE(cancelled && chased);

    ASSERT_NO_FATAL_FAILURE(openWindow(CancellableTab));
    TabCancel* tab = area->cancelTab();
    ASSERT_EQ(area->queryTabs()->tabText(CancellableTab), QStringLiteral("可撤单"));
    ASSERT_TRUE(until([&] { return shownOrder(tab->shownRecords(), cancelled) && shownOrder(tab->shownRecords(), chased); }))
        << "the resting orders are listed";
    const CTZStockAnsFun0304 listed = *shownOrder(tab->shownRecords(), cancelled);
    EXPECT_EQ(codeOf(listed.code), "600000");
    EXPECT_EQ(std::int64_t(listed.quantity), 300);
    EXPECT_EQ(std::int64_t(listed.price), pufa.limitDown);
    EXPECT_TRUE(rowTexts(tab->tableView(), TabCancel::EntrustNoColumn).contains(QString::number(cancelled)));
    shoot("issue-60-resting");

    // "撤单" on the first one, confirmed: the broker cancels it and the row leaves
    BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(tickRow(tab->tableView(), modelRowOf(tab->tableView(), 206, std::to_string(cancelled))));
    QTest::mouseClick(tab->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("确定对选中可撤单进行撤单操作?")});
    ASSERT_TRUE(until([&] { return brokerStatus(cancelled) == sim::kOrderCancelled; })) << brokerStatus(cancelled);
    ASSERT_TRUE(until([&] { return !shownOrder(tab->shownRecords(), cancelled); })) << "the cancelled row leaves";
    EXPECT_EQ(brokerStatus(chased), sim::kOrderReported) << "the other order was not touched";
    EXPECT_TRUE(shownOrder(tab->shownRecords(), chased));

    // "追单" at bid five without an offset on the second: cancelled, then entered again for its
    // quantity, below the trades of the share so that it rests
    ASSERT_NO_FATAL_FAILURE(choose(tab, "boxPriceType", "买⑤"));
    ASSERT_NO_FATAL_FAILURE(choose(tab, "boxFloatType", "不浮动"));
    ASSERT_EQ(tab->reEntry().priceType(), 16);
    ASSERT_EQ(tab->reEntry().floatTicks(), 0);
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(tickRow(tab->tableView(), modelRowOf(tab->tableView(), 206, std::to_string(chased))));
    QTest::mouseClick(tab->findChild<QPushButton*>("btnReEntrust"), Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("确定对选中可撤单进行撤单重下操作?")});
    ASSERT_TRUE(until([&] { return brokerStatus(chased) == sim::kOrderCancelled; }));
    ASSERT_TRUE(until([&] { return newestOrderNo() > chased; })) << "the chased order is entered again";
    sim::Order again;
    ASSERT_TRUE(brokerOrder(newestOrderNo(), again));
    sim::Snapshot quote;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("600000", 1, quote));
    EXPECT_EQ(again.code, "600000");
    EXPECT_EQ(again.tradeType, sim::kTradeBuy);
    EXPECT_EQ(again.priceType, sim::kPriceLimit);
    EXPECT_EQ(again.quantity, 500);
    EXPECT_NEAR(double(again.price), double(quote.bidPrice[4]), OneTick);
    EXPECT_FALSE(tab->reEntry().hasPending());
    EXPECT_TRUE(boxes.texts().size() == 1) << boxes.texts().join('|').toStdString();

    // the new order rests at bid five and takes the old one's place in the tab
    ASSERT_TRUE(until([&] { return shownOrder(tab->shownRecords(), again.orderNo) && !shownOrder(tab->shownRecords(), chased); }))
        << describe(tab->shownRecords());
    EXPECT_EQ(std::int64_t(shownOrder(tab->shownRecords(), again.orderNo)->price), again.price);
    EXPECT_EQ(tab->shownRecords().size(), 1u);
    shoot("issue-60-after-cancel-and-chase");
}

TEST_F(QueryTabsLiveTest, TheOrdersTabListsTheDaysOrdersNarrowsThemByCodeAndCancelsOneFromTheMenu)
{
    ASSERT_TRUE(sim::SimExchange::instance().holdPrice("600000", 1, true));
    ASSERT_TRUE(sim::SimExchange::instance().holdPrice("000001", 0, true));
    const std::int64_t shanghai = placeOrder("600000", TRADE_EXCHANGE_SH, 1, instrument("600000", 1).limitDown, 200);
    const std::int64_t shenzhen = placeOrder("000001", TRADE_EXCHANGE_SZ, 1, instrument("000001", 0).limitDown, 400);
    ASSERT_TRUE(shanghai && shenzhen);

    ASSERT_NO_FATAL_FAILURE(openWindow(OrdersTab));
    TabEntrustQuery* tab = area->ordersTab();
    ASSERT_EQ(area->queryTabs()->tabText(OrdersTab), QStringLiteral("委托"));
    // every order of the account's day, whichever window sent it
    ASSERT_TRUE(until([&] { return tab->shownRecords().size() == brokerOrders().size(); }))
        << tab->shownRecords().size() << " of " << brokerOrders().size();
    for (const sim::Order& order : brokerOrders()) {
        SCOPED_TRACE(order.orderNo);
        const CTZStockAnsFun0304* shown = shownOrder(tab->shownRecords(), order.orderNo);
        ASSERT_TRUE(shown);
        const CTZStockAnsFun0304 record = *shown;
        EXPECT_EQ(codeOf(record.code), order.code);
        EXPECT_EQ(std::int64_t(record.quantity), order.quantity);
        EXPECT_EQ(record.status, order.status);
    }

    shoot("issue-61-orders");

    // a code fragment narrows the list after the pause
    QTest::keyClicks(tab->findChild<QLineEdit*>("lineEdit"), QStringLiteral("0000"));
    ASSERT_TRUE(until([&] { return shownCodes(tab->shownRecords()) == std::set<std::string>{"000001", "600000"}; }, 1000));
    tab->findChild<QLineEdit*>("lineEdit")->clear();
    QTest::keyClicks(tab->findChild<QLineEdit*>("lineEdit"), QStringLiteral("6000"));
    ASSERT_TRUE(until([&] { return shownCodes(tab->shownRecords()) == std::set<std::string>{"600000"}; }, 1000));
    EXPECT_EQ(rowTexts(tab->tableView(), 4), QStringList{QStringLiteral("600000")});

    // "撤单" from the menu on the current row, confirmed: the broker cancels it and the row says so
    BoxAnswerer boxes;
    TZTableView* table = tab->tableView();
    const int row = modelRowOf(table, 206, std::to_string(shanghai));
    ASSERT_GE(row, 0);
    table->setCurrentIndex(table->getTableProxy()->mapFromSource(table->getTcTableModel()->index(row, 4)));
    QAction* cancel = nullptr;
    for (QAction* action : table->getContextMenu()->actions())
        cancel = action->text() == QStringLiteral("撤单") ? action : cancel;
    ASSERT_TRUE(cancel);
    cancel->trigger();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().contains(QStringLiteral("撤单"))) << boxes.texts().front().toStdString();
    ASSERT_TRUE(until([&] { return brokerStatus(shanghai) == sim::kOrderCancelled; })) << brokerStatus(shanghai);
    EXPECT_EQ(brokerStatus(shenzhen), sim::kOrderReported);
    ASSERT_TRUE(until([&] {
        const CTZStockAnsFun0304* shown = shownOrder(tab->shownRecords(), shanghai);
        return shown && shown->status == sim::kOrderCancelled && std::int64_t(shown->cancelledQty) == 200;
    })) << "the orders tab shows the order cancelled";
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join('|').toStdString();
    shoot("issue-61-orders-after-cancel");
}

TEST_F(QueryTabsLiveTest, TheHoldingsTabShowsTheBrokersBookAndAClosedOutHoldingIsSoldThere)
{
    // the held shares' prices stay put, and with them the account's market value
    for (const sim::Position& position : sim::SimExchange::instance().accountPositions(DemoAccount))
        ASSERT_TRUE(sim::SimExchange::instance().holdPrice(position.code, position.market, true)) << position.code;
    ASSERT_NO_FATAL_FAILURE(openWindow(HoldingsTab));
    TabHoldQuery* tab = area->holdingsTab();
    ASSERT_EQ(area->queryTabs()->tabText(HoldingsTab), QStringLiteral("持仓"));

    // the account's holdings and its RMB funds, as the broker keeps them
    std::set<std::string> held;
    for (const sim::Position& position : sim::SimExchange::instance().accountPositions(DemoAccount))
        if (position.quantity > 0)
            held.insert(position.code);
    ASSERT_FALSE(held.empty());
    ASSERT_TRUE(held.count("600036"));
    ASSERT_TRUE(until([&] { return shownCodes(tab->shownRecords()) == held; }))
        << tab->shownRecords().size() << " of " << held.size();
    QLabel* fundLine = tab->findChild<QLabel*>("fundLabel");
    sim::Funds funds;
    ASSERT_TRUE(until([&] {
        return sim::SimExchange::instance().accountFunds(DemoAccount, funds) && fundLine->text() == fundLineOf(funds);
    })) << fundLine->text().toStdString() << " / " << fundLineOf(funds).toStdString();
    EXPECT_GT(funds.available, 0);
    EXPECT_GT(funds.marketValue, 0);
    sim::Position merchants;
    ASSERT_TRUE(sim::SimExchange::instance().accountPosition(DemoAccount, "600036", 1, merchants));
    ASSERT_GE(merchants.available, 200);
    const int row = modelRowOf(tab->tableView(), 60, "600036");
    ASSERT_GE(row, 0);
    CTZStockAnsFun0302 shown;
    std::memcpy(&shown, tab->tableView()->getTcTableModel()->getByteRow(row).constData(), sizeof shown);
    EXPECT_EQ(std::int64_t(shown.sellable), merchants.available);
    EXPECT_EQ(std::int64_t(shown.holding), merchants.quantity);
    shoot("issue-61-holdings");

    // "平仓" of half the ticked holding at ask five, confirmed
    ASSERT_NO_FATAL_FAILURE(choose(tab, "boxPercent", "50 %"));
    ASSERT_NO_FATAL_FAILURE(choose(tab, "boxPriceType", "卖⑤"));
    ASSERT_NO_FATAL_FAILURE(choose(tab, "boxFloatType", "不浮动"));
    ASSERT_NO_FATAL_FAILURE(tickRow(tab->tableView(), row));
    sim::Snapshot quote;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("600036", 1, quote));
    const std::int64_t before = newestOrderNo();
    BoxAnswerer boxes;
    QTest::mouseClick(tab->findChild<QPushButton*>("btnClosePosition"), Qt::LeftButton);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().startsWith(QStringLiteral("确定对所有持仓记录进行全平?"))) << boxes.texts().front().toStdString();
    ASSERT_TRUE(until([&] { return newestOrderNo() > before; })) << "the sale reaches the broker";
    sim::Order sale;
    ASSERT_TRUE(brokerOrder(newestOrderNo(), sale));
    EXPECT_EQ(sale.code, "600036");
    EXPECT_EQ(sale.tradeType, sim::kTradeSell);
    EXPECT_EQ(sale.quantity, merchants.available / 2 / 100 * 100);
    EXPECT_NEAR(double(sale.price), double(quote.askPrice[4]), OneTick);
    EXPECT_EQ(newestOrderNo(), before + 1) << "one order for the one ticked holding";
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join('|').toStdString();

    // the sale is among the orders of the day
    area->queryTabs()->setCurrentIndex(OrdersTab);
    ASSERT_TRUE(until([&] { return shownOrder(area->ordersTab()->shownRecords(), sale.orderNo); }))
        << "the orders tab lists the sale";
    EXPECT_EQ(std::int32_t(shownOrder(area->ordersTab()->shownRecords(), sale.orderNo)->tradeType), sim::kTradeSell);
    shoot("issue-61-orders-after-close-out");
}

// A trader who looks at another tab while the answers come shows the tab later: what it reads
// on showing must be enough to price its orders.
TEST_F(QueryTabsLiveTest, AChaseFromTheCancellableTabShownAfterTheOrdersCameIsEnteredAgain)
{
    ASSERT_TRUE(sim::SimExchange::instance().holdPrice("600000", 1, true));
    const std::int64_t resting = placeOrder("600000", TRADE_EXCHANGE_SH, 1, instrument("600000", 1).limitDown, 700);
    ASSERT_TRUE(resting);
    ASSERT_NO_FATAL_FAILURE(openWindow(OrdersTab));
    ASSERT_TRUE(until([&] { return shownOrder(area->ordersTab()->shownRecords(), resting); }));
    // the hidden tab has had its answer by now: the account's cancellable orders are known
    TabCancel* tab = area->cancelTab();
    ASSERT_TRUE(until([&] { return tab->GetCancelData() > 0; }));

    area->queryTabs()->setCurrentIndex(CancellableTab);
    ASSERT_TRUE(shownOrder(tab->shownRecords(), resting)) << "shown at once from the last answer";
    ASSERT_NO_FATAL_FAILURE(choose(tab, "boxPriceType", "买①"));
    ASSERT_NO_FATAL_FAILURE(choose(tab, "boxFloatType", "不浮动"));
    sim::Snapshot quote;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("600000", 1, quote));
    BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(tickRow(tab->tableView(), modelRowOf(tab->tableView(), 206, std::to_string(resting))));
    QTest::mouseClick(tab->findChild<QPushButton*>("btnReEntrust"), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return brokerStatus(resting) == sim::kOrderCancelled; }));
    ASSERT_TRUE(until([&] { return newestOrderNo() > resting; })) << "the cancelled order is entered again";
    sim::Order again;
    ASSERT_TRUE(brokerOrder(newestOrderNo(), again));
    EXPECT_EQ(again.quantity, 700);
    EXPECT_NEAR(double(again.price), double(quote.bidPrice[0]), OneTick);
    EXPECT_FALSE(tab->reEntry().hasPending());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("确定对选中可撤单进行撤单重下操作?")});
}

TEST_F(QueryTabsLiveTest, ACloseOutFromTheHoldingsTabShownAfterTheHoldingsCameIsSold)
{
    for (const sim::Position& position : sim::SimExchange::instance().accountPositions(DemoAccount))
        ASSERT_TRUE(sim::SimExchange::instance().holdPrice(position.code, position.market, true)) << position.code;
    ASSERT_NO_FATAL_FAILURE(openWindow(CancellableTab));
    TabHoldQuery* tab = area->holdingsTab();
    // the hidden tab has had its answer by now
    ASSERT_TRUE(until([&] { return tab->GetHoldData() > 0; }));

    area->queryTabs()->setCurrentIndex(HoldingsTab);
    const int row = modelRowOf(tab->tableView(), 60, "600036");
    ASSERT_GE(row, 0) << "shown at once from the last answer";
    // the trader reads the tab for a moment
    for (int i = 0; i < 100; ++i)
        pump(10);
    ASSERT_NO_FATAL_FAILURE(choose(tab, "boxPercent", "100 %"));
    ASSERT_NO_FATAL_FAILURE(choose(tab, "boxPriceType", "买①"));
    ASSERT_NO_FATAL_FAILURE(choose(tab, "boxFloatType", "不浮动"));
    ASSERT_NO_FATAL_FAILURE(tickRow(tab->tableView(), row));
    sim::Position merchants;
    ASSERT_TRUE(sim::SimExchange::instance().accountPosition(DemoAccount, "600036", 1, merchants));
    sim::Snapshot quote;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("600036", 1, quote));
    const std::int64_t before = newestOrderNo();
    BoxAnswerer boxes;
    QTest::mouseClick(tab->findChild<QPushButton*>("btnClosePosition"), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return newestOrderNo() > before; })) << boxes.texts().join('|').toStdString();
    sim::Order sale;
    ASSERT_TRUE(brokerOrder(newestOrderNo(), sale));
    EXPECT_EQ(sale.code, "600036");
    EXPECT_EQ(sale.tradeType, sim::kTradeSell);
    EXPECT_EQ(sale.quantity, merchants.available);
    EXPECT_NEAR(double(sale.price), double(quote.bidPrice[0]), OneTick);
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join('|').toStdString();
}
