#include "QueryViewsFixture.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "platform/log/CTZLogBook.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/tradehub/CTZ_LogManager.h"
#include "ui_TZDialog_equitydesk.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// The module's window on the simulated broker with the trade connection's worker
// refreshing the account's data on its own thread, as in the running terminal.
class QueryTabsTest : public QueryViewsFixture
{
protected:
    void SetUp() override
    {
        QueryViewsFixture::SetUp();
        TZ_Init();
        login();
        ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
        CTZTradeNormal trader;
        ASSERT_EQ(trader.GetTradeAccountInfo(), 1);
        CTZTradeAccount account = *trader.currentAccount();
        int refresh[] = {TRADE_FUNC_STOCK_ORDERS, TRADE_FUNC_STOCK_CANCELLABLE, TRADE_FUNC_STOCK_FILLS};
        TZ_DCTradeSetAutoMaintian(reinterpret_cast<char*>(&account), TZDCTRADE_NORMAL, refresh, 3);
    }

    bool refreshUntil(const std::function<bool()>& condition)
    {
        return testkit::processEventsUntil(
            [&] {
                tick();
                return condition();
            },
            std::chrono::milliseconds(20000));
    }

    // A buy at the limit-up, sent and logged as the module's order dialogs do.
    std::string loggedBuy(const char* code, int exchange)
    {
        CTZTradeNormal trader;
        EXPECT_EQ(trader.GetTradeAccountInfo(), 1);
        EXPECT_TRUE(advanceUntil([&] { return trader.GetOperatorHolder(exchange) == 1; }));
        CTZMarketStock market;
        EXPECT_EQ(market.GetMarketAccountInfo(), 1);
        const int marketNo = CTZ_TradeManager::TradeExchangeToMarketExchange(exchange);
        QWidget replies;
        market.ReqMarketSnapShot(win32::handleOf(&replies), code, marketNo, 0);
        EXPECT_TRUE(advanceUntil([&] { return market.GetMarketSnapShot(code, marketNo) > 0; }));
        CTZStockReqFun0200 request;
        EXPECT_EQ(trader.PrepareData0200(&request, code, exchange, 1, 1, market.snapshots()->limitUp, 100), 1);
        trader.m_pEntrustReq = &request;
        trader.m_nEntrustReqCount = 1;
        const std::int64_t key = trader.SendEntrustRequest(win32::handleOf(&replies));
        CTZ_LogManager::TZ_AddStockEntrustReqLog(equitydesk::kModuleLogId, &request, 1);
        trader.m_pEntrustReq = nullptr;
        trader.m_nEntrustReqCount = 0;
        std::string entrustNo;
        EXPECT_TRUE(advanceUntil([&] {
            if (trader.GetEntrustAns(key) > 0 && trader.m_pEntrustAns)
                entrustNo = trader.m_pEntrustAns[0].entrustNo;
            return !entrustNo.empty();
        }));
        CTZ_LogManager::TZ_AddStockEntrustAnsLog(equitydesk::kModuleLogId, trader.m_pEntrustAns, trader.m_nEntrustAnsCount);
        return entrustNo;
    }
};

TEST_F(QueryTabsTest, ABuyShowsInTheOrdersFillsStatisticsAndLogTabsAndTheLogLine)
{
    CTZLogBook::instance().clear();
    QWidget* widget = nullptr;
    int winId = 0;
    ASSERT_TRUE(TZ_CreateQtWidget(nullptr, &widget, &winId));
    std::unique_ptr<TZDialog_equitydesk> window(qobject_cast<TZDialog_equitydesk*>(widget));
    ASSERT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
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

    const std::string entrustNo = loggedBuy("600000", TRADE_EXCHANGE_SH);
    ASSERT_FALSE(entrustNo.empty());

    tabs->setCurrentIndex(1);
    ASSERT_TRUE(refreshUntil([&] {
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
    const StockFillRecord fill = fills->shownRecords().front();

    tabs->setCurrentIndex(4);
    ASSERT_TRUE(refreshUntil([&] { return statistics->shownRows().size() == 1; })) << "交易统计 sums it";
    const TradeStatisticsRow& row = statistics->shownRows().front();
    EXPECT_STREQ(row.code, "600000");
    EXPECT_EQ(row.filledQty, 100);
    EXPECT_EQ(row.averagePrice, fill.fillPrice);
    EXPECT_DOUBLE_EQ(row.amount, double(100 * fill.fillPrice) / 10000.0);
    EXPECT_EQ(statistics->findChild<QLabel*>("label_tradesNumberValue")->text(), QStringLiteral("1"));

    tabs->setCurrentIndex(6);
    testkit::processEvents();
    ASSERT_GE(log->entries().size(), 2u) << "the request and the answer lines";
    const QString request = win32::fromGbk(log->entries().back().message);
    const QString answer = win32::fromGbk(log->entries().front().message);
    EXPECT_TRUE(request.contains("600000")) << request.toStdString();
    EXPECT_TRUE(answer.contains(QString::fromStdString(entrustNo))) << answer.toStdString();
    const QString line = window->form()->labelRealTradeInfo->text();
    EXPECT_EQ(line, TZDialog_equitydesk::realTradeInfoText(log->entries().front()))
        << "the one-line display shows the newest line";
    EXPECT_FALSE(line.isEmpty());
}

} // namespace
