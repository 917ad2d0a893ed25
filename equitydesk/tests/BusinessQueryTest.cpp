/*
 * Checks the fills tab from its form to its rows: fills reach the view from the simulated broker
 * or straight through answerFills, pass the code and type filter, and end up in the list model.
 * Tests compare the filtered records, the model's row count and the cell texts, so a filter that
 * does not reach the table shows up as well. The main fixture logs in to trade and market before a
 * view is made; a second one leaves that out to watch the account timer.
 */
#include "QueryViewsFixture.h"
#include <QHeaderView>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

class BusinessQueryTest : public QueryViewsFixture
{
protected:
    void SetUp() override
    {
        QueryViewsFixture::SetUp();
        login();
        ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    }

    // Reads each code up to its NUL, so it suits terminated codes only; the test with a completely
    // filled field counts records instead. The order is that of the records, which the filter
    // keeps.
    static QStringList shownCodes(const CTZStk_BusinessQuery& view)
    {
        QStringList out;
        for (const StockFillRecord& f : view.shownRecords())
            out << QString::fromLatin1(f.code);
        return out;
    }
};

TEST_F(BusinessQueryTest, TheFormTheTableAndTheMenu)
{
    ScriptedBusinessQuery view;
    EXPECT_EQ(view.objectName(), QStringLiteral("CTZStk_BusinessQuery"));
    EXPECT_EQ(view.size(), QSize(693, 412));
    ASSERT_NE(view.findChild<QWidget*>("scrollArea_3"), nullptr);
    EXPECT_EQ(view.findChild<QComboBox*>("filterTypeBox")->count(), 4);
    TZ_QListView* model = view.listModel();
    EXPECT_EQ(model->viewKind(), 5001);
    // The filler is the last column, so the real ones have the indexes 0 to 16.
    EXPECT_EQ(model->columnCount(), 18) << "seventeen columns and the filler";
    EXPECT_EQ(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("成交状态"));
    EXPECT_EQ(model->headerData(16, Qt::Horizontal).toString(), QStringLiteral("申报号"));
    auto* table = view.findChild<TcTableView*>("tableView");
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 1) << "by 时间";
    QStringList menu;
    for (QAction* a : table->getContextMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{"刷新", "复制"}));
}

TEST_F(BusinessQueryTest, ACancellationShowsAsACancelFillWithItsQuantity)
{
    const std::string filled = buy("600036", TRADE_EXCHANGE_SH, true);
    // The first order fills and the second stays open, so the second is the only one left to
    // cancel.
    const std::string resting = buy("600000", TRADE_EXCHANGE_SH, false);
    ASSERT_FALSE(resting.empty());
    // cancelled through the orders tab as the user would
    askCancellables();
    {
        // The orders view lives only in this block: it and the box answerer are gone before the
        // fills view is created.
        ScriptedEntrustQuery orders;
        showView(orders);
        ASSERT_TRUE(advanceUntil([&] { return orders.listModel()->rowCount() == 2; }));
        int row = 0;
        // The row is looked up by contract number because the table's sorting decides where the
        // order stands.
        while (row < 2 && resting != reinterpret_cast<const CTZStockAnsFun0304*>(orders.listModel()->getItemData(row))->contractNo)
            ++row;
        BoxAnswerer boxes;
        orders.cancelModelRow(row);
        ASSERT_EQ(orders.m_nCancelReqCount, 1);
        advanceUntil([] { return false; }, 300);
    }

    ScriptedBusinessQuery view;
    // The view has not been shown yet, so even an answer with result 0 must leave it without
    // records.
    postTradeAnswer(&view, TRADE_FUNC_STOCK_FILLS, 0);
    EXPECT_TRUE(view.shownRecords().empty()) << "hidden: dropped";
    showView(view);
    TZ_QListView* model = view.listModel();
    ASSERT_TRUE(advanceUntil([&] { return model->rowCount() == 2; })) << "the fill and the cancellation";
    int cancelRow = -1;
    int fillRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The model's row data is the fill record itself. The contract number of the cancelled
        // order tells the rows apart, so the test does not depend on which comes first.
        const auto* fill = reinterpret_cast<const StockFillRecord*>(model->getItemData(row));
        (resting == fill->contractNo ? cancelRow : fillRow) = row;
    }
    ASSERT_GE(cancelRow, 0);
    ASSERT_GE(fillRow, 0);
    EXPECT_EQ(cellText(model, cancelRow, "成交状态"), QStringLiteral("撤单成交"));
    EXPECT_EQ(cellText(model, cancelRow, "撤单数量"), QStringLiteral("100"));
    EXPECT_EQ(cellText(model, cancelRow, "代码"), QStringLiteral("600000"));
    EXPECT_EQ(cellText(model, fillRow, "成交状态"), QStringLiteral("普通成交"));
    EXPECT_EQ(cellText(model, fillRow, "成交数量"), QStringLiteral("100"));
    EXPECT_EQ(cellText(model, fillRow, "合同号"), QString::fromStdString(filled));

    postTradeAnswer(&view, TRADE_FUNC_STOCK_FILLS, -1);
    EXPECT_EQ(model->rowCount(), 2) << "a failed answer changes nothing";
    menuAction(&view, "刷新")->trigger();
    // Checked before events are processed: the rows are there without waiting for the new answer.
    EXPECT_EQ(model->rowCount(), 2) << "refilled from the shown rows at once";
    ASSERT_TRUE(advanceUntil([&] { return model->rowCount() == 2; }));
}

TEST_F(BusinessQueryTest, FiltersByCodeAndTypeAndNeverShowsHongKongConnect)
{
    ScriptedBusinessQuery view;
    showView(view);
    // Six fills go in and four remain, as exchanges 13 and 14 are left out even with an empty
    // filter. Trade types 11 and 14 are neither buy nor sell and so fall under index 3.
    view.answerFills({fillOf("000651", 1, 1, 100, 300000), fillOf("600000", 2, 2, 200, 100000),
                      fillOf("000006", 1, 11, 300, 50000), fillOf("600036", 2, 14, 400, 400000),
                      fillOf("00700", 13, 1, 100, 3000000), fillOf("00006", 14, 2, 100, 500000)});
    EXPECT_EQ(shownCodes(view), (QStringList{"000651", "600000", "000006", "600036"}));
    struct Case
    {
        const char* code;
        int type;
        QStringList expected;
    };
    // The code filter matches anywhere in the code: 0006 is found at the start of 000651 and at
    // the end of 000006. The Hong Kong code 00006 holds it too but stays hidden. The last case
    // clears both filters and brings all four back, so filtering does not discard records.
    const Case cases[] = {
        {"0006", 0, {"000651", "000006"}},
        {"", 3, {"000006", "600036"}},
        {"", 1, {"000651"}},
        {"", 2, {"600000"}},
        {"00000", 3, {"000006"}},
        {"6000", 2, {"600000"}},
        {"", 0, {"000651", "600000", "000006", "600036"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + std::to_string(c.type));
        // Each change filters the fills already received, with no new answer. Both inputs are set
        // before the check, since the first alone still works with the previous case's type.
        view.findChild<QLineEdit*>("filterCodeEdit")->setText(QString::fromLatin1(c.code));
        view.findChild<QComboBox*>("filterTypeBox")->setCurrentIndex(c.type);
        EXPECT_EQ(shownCodes(view), c.expected);
        EXPECT_EQ(view.listModel()->rowCount(), c.expected.size());
    }
}

TEST_F(BusinessQueryTest, ACodeFillingItsWholeFieldIsFilteredWithinIt)
{
    ScriptedBusinessQuery view;
    showView(view);
    StockFillRecord full = fillOf("", 1, 1, 100, 100000);
    // 24 sevens fill the field to its last byte, and the X put into the name follows them. A
    // comparison that ran on to the next NUL would find the sevens with the X and wrongly keep the
    // record.
    std::memset(full.code, '7', sizeof full.code);   // no terminator inside the field
    full.name[0] = 'X';
    view.answerFills({full});
    view.findChild<QLineEdit*>("filterCodeEdit")->setText(QString(24, QLatin1Char('7')));
    EXPECT_EQ(view.shownRecords().size(), 1u);
    view.findChild<QLineEdit*>("filterCodeEdit")->setText(QString(24, QLatin1Char('7')) + "X");
    EXPECT_TRUE(view.shownRecords().empty()) << "the name after the code is not part of it";
}

// Has no login of its own, so a view can be created while no account is known.
class BusinessQueryBeforeLoginTest : public QueryViewsFixture
{
};

TEST_F(BusinessQueryBeforeLoginTest, TheAccountTimerFindsTheAccountAndStops)
{
    ScriptedBusinessQuery view;
    QTimer* timer = view.findChild<QTimer*>("accountTimer");
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    // The event goes straight to the timer, which then fires without the second's wait. Its id is
    // read again for the next event, as a timer only reacts to its current one.
    QTimerEvent first(timer->timerId());
    QCoreApplication::sendEvent(timer, &first);
    EXPECT_TRUE(timer->isActive()) << "no account yet";
    login();
    QTimerEvent second(timer->timerId());
    QCoreApplication::sendEvent(timer, &second);
    EXPECT_FALSE(timer->isActive());
    EXPECT_NE(view.m_nTradeServerId, -1);
}

} // namespace
