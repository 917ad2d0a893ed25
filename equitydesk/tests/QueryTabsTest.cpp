/*
 * Runs the module's whole window on the simulated broker and checks what its query tabs show and
 * remember. An order goes to the broker through the fixture, the worker's refreshes bring orders
 * and fills back, and the tabs are polled until their records show it. The log tab and the
 * one-line display are fed by the logged request and answer instead. Tabs are addressed by
 * position, so a change in their order breaks these tests.
 */
#include "QueryViewsFixture.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "platform/log/CTZLogBook.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "ui_TZDialog_equitydesk.h"
#include "deskwidgets/record/TcTableView.h"
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The module's window on the simulated broker with the trade connection's worker
// refreshing the account's data on its own thread, as in the running terminal.
class QueryTabsTest : public QueryViewsFixture
{
protected:
    // The order matters: the core is initialised, then the login gives the connection, and then
    // the account can be read and handed over for automatic refreshing. A failed ASSERT in here
    // keeps the test body from running.
    void SetUp() override
    {
        QueryViewsFixture::SetUp();
        TZ_Init();
        login();
        ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
        CTZTradeNormal trader;
        ASSERT_EQ(trader.GetTradeAccountInfo(), 1);
        CTZTradeAccount account = *trader.currentAccount();
        // The count passed with this list below has to match its length, 3.
        int refresh[] = {TRADE_FUNC_STOCK_ORDERS, TRADE_FUNC_STOCK_CANCELLABLE, TRADE_FUNC_STOCK_FILLS};
        TZ_DCTradeSetAutoMaintian(reinterpret_cast<char*>(&account), TZDCTRADE_NORMAL, refresh, 3);
    }

    // Calls tick() before each check of the condition and gives up with false after 20 seconds, so
    // callers wrap it in ASSERT_TRUE.
    bool refreshUntil(const std::function<bool()>& condition)
    {
        return testkit::processEventsUntil(
            [&] {
                tick();
                return condition();
            },
            std::chrono::milliseconds(20000));
    }

    // A marketable order sent and logged as the module's order dialogs do.
    std::string loggedOrder(const char* code, int exchange, int tradeType)
    {
        return order(code, exchange, tradeType, true, true);
    }
    // Trade type 1 is a buy, which order() prices at the limit-up; other types are priced at the
    // limit-down.
    std::string loggedBuy(const char* code, int exchange) { return loggedOrder(code, exchange, 1); }
};

TEST_F(QueryTabsTest, EveryTableKeepsItsWidthsAndColumnOrderWhenTheModuleOpensAgain)
{
    const auto openWindow = [this] { return openMainWindow(); };
    // Collects the tables in tab order. A page without a TcTableView is skipped, so a position in
    // this list need not be a tab index.
    const auto tables = [](TZDialog_equitydesk& window) {
        QList<TcTableView*> out;
        QTabWidget* tabs = window.form()->tabQueryTrade;
        for (int i = 0; i < tabs->count(); ++i) {
            if (auto* table = tabs->widget(i)->findChild<TcTableView*>())
                out << table;
        }
        return out;
    };
    struct Layout
    {
        int width;
        int firstShown;   // the logical column shown first
    };
    std::vector<Layout> chosen;
    {
        // The first window lives only in this block, so the second one can know the layout only
        // from what was saved.
        auto window = openWindow();
        ASSERT_NE(window, nullptr);
        const QList<TcTableView*> shown = tables(*window);
        ASSERT_EQ(shown.size(), 7) << "可撤单, 委托, 成交, 持仓, 交易统计, 预埋单, 日志";
        for (int i = 0; i < shown.size(); ++i) {
            QHeaderView* header = shown[i]->horizontalHeader();
            ASSERT_GE(header->count(), 4);
            // Each table gets its own width, 133 for the first up to 139 for the seventh, so a
            // layout restored to the wrong table is noticed.
            header->resizeSection(1, 133 + i);
            // moveSection takes visual positions, hence the lookup of where logical column 3
            // stands now.
            header->moveSection(header->visualIndex(3), 0);   // the user drags column 3 to the front
            chosen.push_back({133 + i, header->logicalIndex(0)});
        }
    }   // the module closes
    auto window = openWindow();
    ASSERT_NE(window, nullptr);
    const QList<TcTableView*> shown = tables(*window);
    ASSERT_EQ(shown.size(), int(chosen.size()));
    for (int i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i]->parentWidget()->objectName().toStdString());
        QHeaderView* header = shown[i]->horizontalHeader();
        EXPECT_EQ(header->sectionSize(1), chosen[size_t(i)].width);
        EXPECT_EQ(header->logicalIndex(0), chosen[size_t(i)].firstShown);
        // The comparison with the chosen value would also hold if the move had done nothing in
        // either window; the fixed 3 rules that out.
        EXPECT_EQ(header->logicalIndex(0), 3);
        EXPECT_TRUE(QFile::exists(shown[i]->getConfigPath())) << shown[i]->getConfigPath().toStdString();
    }
}

TEST_F(QueryTabsTest, ABuyShowsInTheOrdersFillsStatisticsAndLogTabsAndTheLogLine)
{
    // The log book is shared by the process; emptied here, its oldest entry below is this order's
    // request.
    CTZLogBook::instance().clear();
    std::unique_ptr<TZDialog_equitydesk> window = openMainWindow();
    ASSERT_NE(window, nullptr);
    QTabWidget* tabs = window->form()->tabQueryTrade;
    auto* orders = qobject_cast<CTZStk_EntrustQuery*>(tabs->widget(1));
    auto* fills = qobject_cast<CTZStk_BusinessQuery*>(tabs->widget(2));
    auto* statistics = qobject_cast<CTZStk_TradeStatistcsQuery*>(tabs->widget(4));
    auto* log = qobject_cast<CTZWnd_LogQuery*>(tabs->widget(6));
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(fills, nullptr);
    ASSERT_NE(statistics, nullptr);
    ASSERT_NE(log, nullptr);
    const QStringList titles{tabs->tabText(1), tabs->tabText(2), tabs->tabText(4), tabs->tabText(6)};
    EXPECT_EQ(titles, (QStringList{"委托", "成交", "交易统计", "日志"}));
    window->resize(1400, 800);
    window->show();
    testkit::processEvents();

    // Returns once the broker has given an entrust number, which can be before the fill reaches
    // the tabs; hence the polling below.
    const std::string entrustNo = loggedBuy("600000", TRADE_EXCHANGE_SH);
    ASSERT_FALSE(entrustNo.empty());

    tabs->setCurrentIndex(1);
    ASSERT_TRUE(refreshUntil([&] {
        // The record's contractNo carries the same text as the entrust number. Asking for 100
        // filled as well waits past the state where the order is listed but not yet filled.
        for (const CTZStockAnsFun0304& r : orders->shownRecords())
            if (entrustNo == r.contractNo && r.filledQty == 100)
                return true;
        return false;
    })) << "the 委托 tab lists the filled order";

    tabs->setCurrentIndex(2);
    ASSERT_TRUE(refreshUntil([&] {
        for (const StockFillRecord& f : fills->shownRecords())
            if (entrustNo == f.contractNo && f.fillQty == 100)
                return true;
        return false;
    })) << "the 成交 tab lists its fill";
    // Copied, because later refreshes may replace the list while the statistics tab is polled. The
    // wait above guarantees at least one record.
    const StockFillRecord fill = fills->shownRecords().front();

    tabs->setCurrentIndex(4);
    ASSERT_TRUE(refreshUntil([&] { return statistics->shownRows().size() == 1; })) << "交易统计 sums it";
    const TradeStatisticsRow& row = statistics->shownRows().front();
    EXPECT_STREQ(row.code, "600000");
    EXPECT_EQ(row.filledQty, 100);
    EXPECT_EQ(row.averagePrice, fill.fillPrice);
    // The integer price is divided by 10000 for the amount: 100 shares at a fillPrice of 105000
    // give 1050.
    EXPECT_DOUBLE_EQ(row.amount, double(100 * fill.fillPrice) / 10000.0);
    EXPECT_EQ(statistics->findChild<QLabel*>("label_tradesNumberValue")->text(), QStringLiteral("1"));

    tabs->setCurrentIndex(6);
    testkit::processEvents();
    ASSERT_GE(log->entries().size(), 2u) << "the request and the answer lines";
    // Entries stand newest first, so the request is at the back and the answer at the front.
    const QString request = win32::fromGbk(log->entries().back().message);
    const QString answer = win32::fromGbk(log->entries().front().message);
    EXPECT_TRUE(request.contains("600000")) << request.toStdString();
    EXPECT_TRUE(answer.contains(QString::fromStdString(entrustNo))) << answer.toStdString();
    const QString line = window->form()->labelRealTradeInfo->text();
    EXPECT_EQ(line, TZDialog_equitydesk::realTradeInfoText(log->entries().front()))
        << "the one-line display shows the newest line";
    // Without this, an empty display would match an empty formatted text above.
    EXPECT_FALSE(line.isEmpty());
}

// Pictures of the four tabs after a few orders, for a person to look at; runs only when
// EQUITYDESK_SHOT_DIR names a folder.
TEST_F(QueryTabsTest, Pictures)
{
    const QString folder = qEnvironmentVariable("EQUITYDESK_SHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "EQUITYDESK_SHOT_DIR not set";
    std::unique_ptr<TZDialog_equitydesk> window = openMainWindow();
    ASSERT_NE(window, nullptr);
    window->resize(1400, 800);
    window->show();
    CTZLogBook::instance().clear();
    loggedBuy("600000", TRADE_EXCHANGE_SH);
    loggedBuy("600036", TRADE_EXCHANGE_SH);
    loggedBuy("000001", TRADE_EXCHANGE_SZ);
    loggedBuy("600000", TRADE_EXCHANGE_SH);
    loggedOrder("600036", TRADE_EXCHANGE_SH, 2);
    const std::string resting = buy("600519", TRADE_EXCHANGE_SH, false);
    buy("000002", TRADE_EXCHANGE_SZ, false);
    QTabWidget* tabs = window->form()->tabQueryTrade;
    // the resting 600519 cancelled from the 委托 tab
    tabs->setCurrentIndex(0);
    // The condition never holds, so this pumps events for the full three seconds.
    testkit::processEventsUntil([&] { tick(); return false; }, std::chrono::milliseconds(3000));
    tabs->setCurrentIndex(1);
    auto* orders = qobject_cast<CTZStk_EntrustQuery*>(tabs->widget(1));
    // Seven orders were sent: four marketable buys, one sell and two resting buys.
    ASSERT_TRUE(refreshUntil([&] { return orders->listModel()->rowCount() >= 7; }));
    for (int row = 0; row < orders->listModel()->rowCount(); ++row) {
        // The model hands out its row as a raw record pointer; the entrust number picks out the
        // resting 600519 among the seven.
        if (resting == reinterpret_cast<const CTZStockAnsFun0304*>(orders->listModel()->getItemData(row))->contractNo) {
            // Has to exist before the cancel, which asks in a box and would otherwise wait for a
            // person.
            BoxAnswerer boxes;
            orders->cancelModelRow(row);
        }
    }
    const struct
    {
        int tab;
        const char* name;
    } shots[] = {{1, "orders"}, {2, "fills"}, {4, "statistics"}, {6, "log"}};
    for (const auto& shot : shots) {
        tabs->setCurrentIndex(shot.tab);
        // the worker's refreshes and the snapshots come in meanwhile
        testkit::processEventsUntil([&] { tick(); return false; }, std::chrono::milliseconds(3000));
        if (shot.tab == 4) {
            // The statistics are asked for by their button, then given another three seconds to
            // arrive before the picture is taken.
            window->findChild<QPushButton*>("pushButtonExeCuteStatistics")->click();
            testkit::processEventsUntil([&] { tick(); return false; }, std::chrono::milliseconds(3000));
        }
        window->grab().save(folder + QStringLiteral("/issue-32-%1.png").arg(QString::fromLatin1(shot.name)));
    }
}

} // namespace
