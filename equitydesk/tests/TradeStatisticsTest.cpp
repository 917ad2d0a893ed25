/*
 * Drives the trade statistics view with scripted fills and price snapshots, then compares its
 * rows, totals, labels and colour. Showing the view or pressing its button asks for the fills and
 * marks a refresh as pending; a successful fills answer that arrives while the view is visible
 * computes the rows and clears the mark. Securities seen in the answers are also collected, and a
 * new one triggers a snapshot request whose prices feed the profit. The tests need a stock login,
 * made in the fixture's set-up.
 */
#include "QueryViewsFixture.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

class TradeStatisticsTest : public QueryViewsFixture
{
protected:
    // The base fixture has to be ready before the login. If no stock account is logged in
    // afterwards, the fatal assertion keeps the test body from running.
    void SetUp() override
    {
        QueryViewsFixture::SetUp();
        login();
        ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    }

    void execute(ScriptedStatisticsQuery& view)
    {
        QTest::mouseClick(view.findChild<QPushButton*>("pushButtonExeCuteStatistics"), Qt::LeftButton);
        // The condition never becomes true, so only the limit of 20 ends this wait.
        advanceUntil([] { return false; }, 20);
    }

    // The rows ordered by code, exchange and trade type (the map's order is not fixed).
    static std::vector<TradeStatisticsRow> sortedRows(const ScriptedStatisticsQuery& view)
    {
        std::vector<TradeStatisticsRow> rows = view.shownRows();
        std::sort(rows.begin(), rows.end(), [](const TradeStatisticsRow& a, const TradeStatisticsRow& b) {
            // The codes are character arrays, so they are compared by content. Equal codes fall
            // through to the exchange and then to the trade type, which gives each row a fixed
            // place to match against the expected list.
            const int byCode = std::strcmp(a.code, b.code);
            if (byCode != 0)
                return byCode < 0;
            return a.exchange != b.exchange ? a.exchange < b.exchange : a.tradeType < b.tradeType;
        });
        return rows;
    }
};

// Prices are whole numbers in ten-thousandths, while amount and profit are plain money. A fill of
// 100 at 100000 is therefore 100 × 10.00 = 1000.0.
struct ExpectedRow
{
    const char* code;
    int exchange;
    int tradeType;
    std::int64_t cancelled;
    std::int64_t filled;
    std::int64_t average;
    double amount;
    double profit;
};

struct StatisticsCase
{
    const char* name;
    std::vector<StockFillRecord> fills;
    std::vector<CTZDCM_struStockMarketData> shots;
    std::vector<ExpectedRow> rows;   // by code, exchange and trade type
    // Expected number of securities, not of rows: a buy and a sell of one code make two rows but
    // count 1, while one code on two exchanges counts 2.
    const char* count;
    const char* amount;
    const char* profit;
    const char* colour;
};

// Works on its own copy of the fill, so the result can be used inside an initializer list. The
// contract number must fit into the record's array with its terminator.
StockFillRecord withContract(StockFillRecord fill, const char* contract)
{
    std::strcpy(fill.contractNo, contract);
    return fill;
}

// These are compared with the view's style sheet as whole strings, so spacing and the final
// semicolon matter.
constexpr const char* kRed = "color:rgb(255,0,0);";
constexpr const char* kGreen = "color:rgb(0,128,0);";
constexpr const char* kBlack = "color:rgb(0,0,0);";

TEST_F(TradeStatisticsTest, FillsInRowsAndTotalsOut)
{
    // In the creation and redemption cases (trade types 3 and 4), records with the same contract
    // number belong together and only the fund's own record is counted, wherever it stands in the
    // list. The first such case adds 3600000 for the creation, 3600000 for the redemption and 1000
    // for an ordinary sale, giving 7201000. With empty contract numbers the two funds stay
    // separate, and the component records are still left out.
    const StatisticsCase cases[] = {
        {"two buys of one code",
         {fillOf("600000", 2, 1, 100, 100000), fillOf("600000", 2, 1, 300, 102000)},
         {},
         {{"600000", 2, 1, 0, 400, 101500, 4060.0, 0.0}},
         "1", "4060.00", "0.00", kBlack},
        {"a buy and a sell of one code",
         {fillOf("600000", 2, 1, 100, 100000), fillOf("600000", 2, 2, 200, 110000)},
         {},
         {{"600000", 2, 1, 0, 100, 100000, 1000.0, 0.0}, {"600000", 2, 2, 0, 200, 110000, 2200.0, 0.0}},
         "1", "3200.00", "0.00", kBlack},
        {"the same code on two exchanges",
         {fillOf("000001", 1, 1, 100, 100000), fillOf("000001", 2, 1, 100, 100000)},
         {},
         {{"000001", 1, 1, 0, 100, 100000, 1000.0, 0.0}, {"000001", 2, 1, 0, 100, 100000, 1000.0, 0.0}},
         "2", "2000.00", "0.00", kBlack},
        {"Hong Kong connect and empty codes left out",
         {fillOf("00700", 13, 1, 100, 3000000), fillOf("600000", 2, 1, 100, 100000), fillOf("00005", 14, 2, 100, 500000),
          fillOf("", 1, 1, 100, 100000)},
         {snapshotOf("00700", 8, 3100000, 3000000)},
         {{"600000", 2, 1, 0, 100, 100000, 1000.0, 0.0}},
         "1", "1000.00", "0.00", kBlack},
        {"cancellations add to the cancelled quantity only",
         {fillOf("600000", 2, 1, 100, 100000), fillOf("600000", 2, 1, 0, 0, STOCK_FILL_CANCEL, 200),
          fillOf("000001", 1, 2, 0, 0, STOCK_FILL_REJECTED, 300)},
         {snapshotOf("600000", 1, 110000, 100000)},
         {{"000001", 1, 2, 300, 0, 0, 0.0, 0.0}, {"600000", 2, 1, 200, 100, 100000, 1000.0, 100.0}},
         "2", "1000.00", "100.00", kRed},
        {"a latest price of 10.50: the buy gains what the sell loses",
         {fillOf("600000", 2, 1, 100, 100000), fillOf("600000", 2, 2, 100, 100000)},
         {snapshotOf("600000", 1, 105000, 100000)},
         {{"600000", 2, 1, 0, 100, 100000, 1000.0, 50.0}, {"600000", 2, 2, 0, 100, 100000, 1000.0, -50.0}},
         "1", "2000.00", "0.00", kBlack},
        {"no last price: the previous close",
         {fillOf("600036", 2, 2, 1000, 300000)},
         {snapshotOf("600036", 1, 0, 290000)},
         {{"600036", 2, 2, 0, 1000, 300000, 30000.0, 1000.0}},
         "1", "30000.00", "1000.00", kRed},
        {"a loss is green; a snapshot of the other market is not the code's",
         {fillOf("000001", 1, 1, 200, 120000), fillOf("600000", 2, 1, 100, 100000)},
         {snapshotOf("000001", 0, 110000, 100000), snapshotOf("600000", 0, 200000, 100000)},
         {{"000001", 1, 1, 0, 200, 120000, 2400.0, -200.0}, {"600000", 2, 1, 0, 100, 100000, 1000.0, 0.0}},
         "2", "3400.00", "-200.00", kGreen},
        {"a creation and a redemption count once each, not their components",
         {withContract(fillOf("510300", 2, 3, 900000, 40000), "71"), withContract(fillOf("600000", 2, 3, 1000, 100000), "71"),
          withContract(fillOf("600036", 2, 3, 500, 300000), "71"), withContract(fillOf("510300", 2, 4, 900000, 40000), "72"),
          withContract(fillOf("600000", 2, 4, 1000, 100000), "72"), withContract(fillOf("600000", 2, 2, 100, 100000), "73")},
         {},
         {{"510300", 2, 3, 0, 900000, 40000, 3600000.0, 0.0}, {"510300", 2, 4, 0, 900000, 40000, 3600000.0, 0.0},
          {"600000", 2, 2, 0, 100, 100000, 1000.0, 0.0}},
         "2", "7201000.00", "0.00", kBlack},
        {"a creation whose components come first counts its fund's record",
         {withContract(fillOf("600000", 2, 3, 1000, 100000), "81"), withContract(fillOf("600036", 2, 3, 500, 300000), "81"),
          withContract(fillOf("510300", 2, 3, 900000, 40000), "81")},
         {},
         {{"510300", 2, 3, 0, 900000, 40000, 3600000.0, 0.0}},
         "1", "3600000.00", "0.00", kBlack},
        {"creations without entrust numbers merge nothing",
         {withContract(fillOf("510300", 2, 3, 900000, 40000), ""), withContract(fillOf("600000", 2, 3, 1000, 100000), ""),
          withContract(fillOf("510500", 2, 3, 500000, 60000), ""), withContract(fillOf("600036", 2, 3, 500, 300000), "")},
         {},
         {{"510300", 2, 3, 0, 900000, 40000, 3600000.0, 0.0}, {"510500", 2, 3, 0, 500000, 60000, 3000000.0, 0.0}},
         "2", "6600000.00", "0.00", kBlack},
        {"a creation under its creation/redemption code",
         {withContract(fillOf("600000", 2, 4, 1000, 100000), "82"), withContract(fillOf("510051", 2, 4, 900000, 30000), "82")},
         {},
         {{"510051", 2, 4, 0, 900000, 30000, 2700000.0, 0.0}},
         "1", "2700000.00", "0.00", kBlack},
        {"the average price is rounded, not cut",
         {fillOf("600000", 2, 1, 100, 100100), fillOf("600000", 2, 1, 100, 100200), fillOf("600000", 2, 1, 100, 100200)},
         {},
         {{"600000", 2, 1, 0, 300, 100167, 3005.0, 0.0}},
         "1", "3005.00", "0.00", kBlack},
        {"other trade types have no profit",
         {fillOf("600000", 2, 11, 100, 100000)},
         {snapshotOf("600000", 1, 110000, 100000)},
         {{"600000", 2, 11, 0, 100, 100000, 1000.0, 0.0}},
         "1", "1000.00", "0.00", kBlack},
    };
    // the funds are told from their components by the market's ETF lists
    CTZMarketStock market;
    // The lists may not be there at once after the login, so this polls. The account information
    // is fetched again in each round before the server id is used.
    ASSERT_TRUE(advanceUntil([&] {
        market.GetMarketAccountInfo();
        char* heads = nullptr;
        int count = 0;
        // Success alone is not enough: a call that returns 0 with no entries means waiting on,
        // since no fund could be recognised yet.
        const bool held = TZ_DCMarketAllETFInfo(market.m_nMarketServerId, heads, count, 0) == 0 && count > 0;
        void* block = heads;
        TZ_MarketReleaseData(block, true);
        return held;
    }));
    for (const StatisticsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case keeps rows, collected codes and prices of one case out of the
        // next.
        ScriptedStatisticsQuery view;
        view.scriptShots = true;
        // Snapshots must be in place before the fills are answered, because the profit is worked
        // out with them. A snapshot of market 1 belongs to fills of exchange 2, and market 0 to
        // exchange 1; with the wrong market the code has no price and its profit stays 0.
        view.shots = c.shots;
        // The view has to be visible before the answer comes, since a hidden view ignores it.
        showView(view);
        view.answerFills(c.fills);
        const std::vector<TradeStatisticsRow> rows = sortedRows(view);
        // The loop below indexes the expected rows by the same position, so the sizes must agree
        // first. A mismatch ends the whole test, including the cases that follow.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ExpectedRow& e = c.rows[i];
            SCOPED_TRACE(e.code);
            EXPECT_STREQ(rows[i].code, e.code);
            EXPECT_EQ(rows[i].exchange, e.exchange);
            EXPECT_EQ(rows[i].tradeType, e.tradeType);
            EXPECT_EQ(rows[i].cancelledQty, e.cancelled);
            EXPECT_EQ(rows[i].filledQty, e.filled);
            // The average is weighted by quantity: (100 × 100000 + 300 × 102000) / 400 = 101500.
            // It is rounded to the nearest unit, so 300500 / 3 = 100166.67 becomes 100167.
            EXPECT_EQ(rows[i].averagePrice, e.average);
            // The amount comes from the fills and not from the rounded average: 1001 + 1002 + 1002
            // = 3005.0, where 300 × 10.0167 would give 3005.01.
            EXPECT_DOUBLE_EQ(rows[i].amount, e.amount);
            // A buy gains when the latest price is above its average and a sell when it is below.
            // With a last price of 0 the previous close stands in: 1000 sold at 30.00 against
            // 29.00 gives 1000.0. Trade type 11 stays at 0 even with a price.
            EXPECT_DOUBLE_EQ(rows[i].profit, e.profit);
        }
        EXPECT_EQ(view.listModel()->rowCount(), int(c.rows.size()));
        EXPECT_EQ(view.label("label_tradesNumberValue"), QString::fromLatin1(c.count));
        EXPECT_EQ(view.label("label_TradeTotalValue"), QString::fromLatin1(c.amount));
        EXPECT_EQ(view.label("label_TotalProfiLossValue"), QString::fromLatin1(c.profit));
        EXPECT_EQ(view.profitStyle(), QString::fromLatin1(c.colour));
        EXPECT_FALSE(view.isRefreshPending());
    }
}

TEST_F(TradeStatisticsTest, TheTableShowsTheRow)
{
    ScriptedStatisticsQuery view;
    view.scriptShots = true;
    view.shots = {snapshotOf("600000", 1, 105000, 100000)};
    showView(view, 993, 322);
    view.answerFills({fillOf("600000", 2, 1, 100, 100000), fillOf("600000", 2, 1, 300, 102000)});
    TZ_QListView* model = view.listModel();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->viewKind(), 5024);
    EXPECT_EQ(model->columnCount(), 10) << "nine columns and the filler";
    // Cells are looked up by column title here, so these checks do not pin the order of the
    // columns.
    EXPECT_EQ(cellText(model, 0, "类别"), QStringLiteral("买入"));
    EXPECT_EQ(cellText(model, 0, "代码"), QStringLiteral("600000"));
    EXPECT_EQ(cellText(model, 0, "成交数量"), QStringLiteral("400"));
    // The row holds 101500; the table shows it as a price with two decimals.
    EXPECT_EQ(cellText(model, 0, "成交均价"), QStringLiteral("10.15"));
    EXPECT_EQ(cellText(model, 0, "成交总额"), QStringLiteral("4060.00"));
    // 400 × (10.50 − 10.15) = 140.00.
    EXPECT_EQ(cellText(model, 0, "成交盈亏"), QStringLiteral("140.00"));
    QStringList menu;
    for (QAction* a : view.findChild<TcTableView*>("tableView")->getContextMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{"刷新", "复制"}));
}

TEST_F(TradeStatisticsTest, TheProfitColourHasAThreshold)
{
    struct Case
    {
        double profit;
        const char* colour;
    };
    // A millionth is already coloured, while 0.0000004 of either sign stays black. Gains and
    // losses that cancel out may leave a tiny floating-point remainder, which should look like
    // zero.
    const Case cases[] = {{0.0000004, kBlack}, {0.000001, kRed}, {-0.0000004, kBlack}, {-0.000001, kGreen},
                          {0.0, kBlack},       {50.0, kRed},     {-50.0, kGreen}};
    for (const Case& c : cases)
        EXPECT_EQ(CTZStk_TradeStatistcsQuery::profitStyleSheet(c.profit), QString::fromLatin1(c.colour)) << c.profit;
}

TEST_F(TradeStatisticsTest, AUserAddedCategoryCountsNothing)
{
    ScriptedStatisticsQuery view;
    showView(view);
    view.answerFills({fillOf("600000", 2, 1, 100, 100000)});
    // One row must exist before the category changes; otherwise the empty table further down would
    // prove nothing.
    ASSERT_EQ(view.listModel()->rowCount(), 1);
    auto* category = view.findChild<QComboBox*>("comboBoxCountType");
    ASSERT_TRUE(category->isEditable());
    category->addItem(QStringLiteral("按代码"));
    // Row 1 is the entry just added. The view computes for its own category at row 0, and choosing
    // this one must empty the earlier result.
    category->setCurrentIndex(1);
    execute(view);
    EXPECT_TRUE(view.isRefreshPending());
    postTradeAnswer(&view, TRADE_FUNC_STOCK_FILLS, 0);
    // The answer is still handled: the old row goes and the labels are written as zeros instead of
    // keeping the earlier totals.
    EXPECT_EQ(view.listModel()->rowCount(), 0);
    EXPECT_TRUE(view.shownRows().empty());
    EXPECT_EQ(view.label("label_tradesNumberValue"), QStringLiteral("0"));
    EXPECT_EQ(view.label("label_TradeTotalValue"), QStringLiteral("0.00"));
    EXPECT_EQ(view.label("label_TotalProfiLossValue"), QStringLiteral("0.00"));
}

TEST_F(TradeStatisticsTest, AnAnswerWhileHiddenIsIgnoredAndTheNextWhileVisibleComputes)
{
    ScriptedStatisticsQuery view;
    view.scriptFills = true;
    view.fills = {fillOf("600000", 2, 1, 100, 100000)};
    // The button is pressed while the view has not been shown. The request is marked as pending
    // all the same.
    execute(view);
    EXPECT_TRUE(view.isRefreshPending());
    postTradeAnswer(&view, TRADE_FUNC_STOCK_FILLS, 0);
    EXPECT_TRUE(view.shownRows().empty());
    EXPECT_TRUE(view.isRefreshPending()) << "still waiting";
    // The label is still empty and not "0", which shows that the ignored answer did not even write
    // zero totals.
    EXPECT_EQ(view.label("label_tradesNumberValue"), QString());

    showView(view);
    // Neither this failed answer nor the one for another function may use up the pending refresh.
    // The successful fills answer after them still finds it and produces the row.
    postTradeAnswer(&view, TRADE_FUNC_STOCK_FILLS, -1);
    EXPECT_TRUE(view.shownRows().empty()) << "a failed answer is ignored";
    postTradeAnswer(&view, TRADE_FUNC_STOCK_ORDERS, 0);
    EXPECT_TRUE(view.shownRows().empty()) << "another function is ignored";
    postTradeAnswer(&view, TRADE_FUNC_STOCK_FILLS, 0);
    EXPECT_EQ(view.shownRows().size(), 1u);
    EXPECT_FALSE(view.isRefreshPending());

    // an answer nobody of this tab asked for only collects codes
    view.fills.push_back(fillOf("600036", 2, 1, 100, 300000));
    postTradeAnswer(&view, TRADE_FUNC_STOCK_FILLS, 0);
    EXPECT_EQ(view.shownRows().size(), 1u);
    // Collected codes are written as code, underscore and exchange. The shown rows stay at one
    // because no refresh was pending, yet the new security is remembered for quotes.
    EXPECT_EQ(view.quoteCodes().count("600036_2"), 1u);
}

TEST_F(TradeStatisticsTest, ShowingExecutingAndRefreshingAskForTheFills)
{
    ScriptedStatisticsQuery view;
    EXPECT_EQ(view.fillRequests, 0) << "construction asks for nothing";
    showView(view);
    EXPECT_EQ(view.fillRequests, 1);
    EXPECT_TRUE(view.isRefreshPending());
    execute(view);
    // A second request goes out although the first is unanswered, so a pending refresh does not
    // block the button.
    EXPECT_EQ(view.fillRequests, 2);
    view.answerFills({});
    EXPECT_FALSE(view.isRefreshPending());
    menuAction(&view, "刷新")->trigger();
    // The empty answer had cleared the mark, so finding it set again shows that the menu action
    // started a refresh.
    EXPECT_TRUE(view.isRefreshPending());
}

TEST_F(TradeStatisticsTest, EveryNewSecurityAsksOneSnapshotRequestForAllSeen)
{
    ScriptedStatisticsQuery view;
    view.sendRequests = true;
    ASSERT_NE(view.m_nMarketServerId, -1);
    showView(view);
    // Three fills but two securities: the buy and the sell of 600000 on exchange 2 share one
    // entry, and the single answer leads to a single request.
    view.answerFills({fillOf("600000", 2, 1, 100, 100000), fillOf("000001", 1, 2, 100, 100000),
                      fillOf("600000", 2, 2, 100, 100000)});
    EXPECT_EQ(view.snapshotRequests, 1);
    EXPECT_EQ(view.quoteCodes(), (std::unordered_set<std::string>{"600000_2", "000001_1"}));
    ASSERT_EQ(view.m_nReqListCount, 2);
    // Collected into a set because the order of the request list is not fixed. The count checked
    // just before would reveal a duplicate, which the set would hide. Exchange 2 is asked as
    // market 1 and exchange 1 as market 0.
    std::set<std::pair<std::string, int>> asked;
    for (int i = 0; i < view.m_nReqListCount; ++i)
        asked.emplace(view.m_pReqList[i].code, view.m_pReqList[i].market);
    EXPECT_EQ(asked, (std::set<std::pair<std::string, int>>{{"600000", 1}, {"000001", 0}}));

    view.answerFills({fillOf("600000", 2, 1, 100, 100000)});
    EXPECT_EQ(view.snapshotRequests, 1) << "nothing new";
    // One new code sends the whole list again, not just the addition.
    view.answerFills({fillOf("600036", 2, 1, 100, 100000)});
    EXPECT_EQ(view.snapshotRequests, 2);
    EXPECT_EQ(view.m_nReqListCount, 3) << "every code ever seen";

    // the simulated market answers: the next computation has a latest price
    ASSERT_TRUE(advanceUntil([&] { return view.GetMarketSnapShot() == 3; }));
    execute(view);
    postTradeAnswer(&view, TRADE_FUNC_STOCK_FILLS, 0);
    ASSERT_EQ(view.shownRows().size(), 1u);
    // The simulated price is not fixed, so the check asks only that there is one.
    EXPECT_GT(view.shownRows().front().latestPrice, 0);
}

} // namespace
