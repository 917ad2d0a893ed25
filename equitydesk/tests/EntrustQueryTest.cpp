/*
 * Drives the orders view through a full round: an answer fills the list, filters narrow it, and a
 * cancel goes from a picked row through the question box to a prepared request. Tests either place
 * orders at the simulated broker with buy() and wait with advanceUntil, or hand records over with
 * answerOrders and script the cancellable ones. A view has to be shown before it is answered,
 * because a hidden one drops the orders answer. Cancelling opens boxes, so a BoxAnswerer must
 * exist before the click or call that leads to them. The main fixture logs the account in before a
 * view is built; the last test does so afterwards.
 */
#include "QueryViewsFixture.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class EntrustQueryTest : public QueryViewsFixture
{
protected:
    // The account and the market server are both up before a test builds its view. A fatal failure
    // here makes gtest skip the test body, so no test runs half connected.
    void SetUp() override
    {
        QueryViewsFixture::SetUp();
        login();
        ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    }

    // Keeps the order of shownRecords(), so the comparisons in the tests check the sequence of the
    // orders as well as the selection.
    static QStringList shownContracts(const CTZStk_EntrustQuery& view)
    {
        QStringList out;
        for (const CTZStockAnsFun0304& r : view.shownRecords())
            out << QString::fromLatin1(r.contractNo);
        return out;
    }

    // Gives a row of the model, not of the sorted table, and -1 when the contract number is not
    // listed. Each row's item data is the order record itself, so the number is compared with the
    // record and not with displayed text.
    static int rowOf(CTZStk_EntrustQuery& view, const std::string& contract)
    {
        TZ_QListView* model = view.listModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (contract == reinterpret_cast<const CTZStockAnsFun0304*>(model->getItemData(row))->contractNo)
                return row;
        }
        return -1;
    }

    // Takes a model row, as rowOf returns it, and looks for the table row that modelDataIndex maps
    // back to it. The assertions leave only this helper when they fail, so callers still check the
    // boxes or the sends themselves.
    void doubleClickRow(CTZStk_EntrustQuery& view, int modelRow)
    {
        auto* table = view.findChild<TcTableView*>("tableView");
        ASSERT_NE(table, nullptr);
        // the view may show the rows in another order than the model holds them
        QModelIndex viewIndex;
        for (int r = 0; r < table->model()->rowCount(); ++r) {
            const QModelIndex candidate = table->model()->index(r, 5);
            if (table->modelDataIndex(candidate).row() == modelRow)
                viewIndex = candidate;
        }
        ASSERT_TRUE(viewIndex.isValid());
        // visualRect is in viewport coordinates, which is why the mouse events go to the viewport
        // and not to the table.
        const QPoint at = table->visualRect(viewIndex).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // A condition that is never true makes advanceUntil use up its whole time: 50 ms in steps
        // of 5 are ten ticks, each of which also processes events.
        advanceUntil([] { return false; }, 50);
    }
};

TEST_F(EntrustQueryTest, TheFormTheTableAndTheMenu)
{
    ScriptedEntrustQuery view;
    EXPECT_EQ(view.objectName(), QStringLiteral("CTZStk_EntrustQuery"));
    EXPECT_EQ(view.size(), QSize(706, 363));
    auto* types = view.findChild<QComboBox*>("filterTypeBox");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->count(), 4);
    EXPECT_EQ(types->itemText(3), QStringLiteral("其他"));
    EXPECT_EQ(view.findChild<QLineEdit*>("filterCodeEdit")->size(), QSize(80, 22));
    TZ_QListView* model = view.listModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->viewKind(), 5002);
    // The filler is the last of the 18 columns, index 17, so header 16 below is the last one that
    // carries data.
    EXPECT_EQ(model->columnCount(), 18) << "seventeen columns and the filler";
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("审单状态"));
    EXPECT_EQ(model->headerData(16, Qt::Horizontal).toString(), QStringLiteral("日期"));
    auto* table = view.findChild<TcTableView*>("tableView");
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 0);
    QStringList menu;
    for (QAction* a : table->getContextMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{"撤单", "刷新", "复制"}));
    EXPECT_FALSE(view.findChild<QTimer*>("accountTimer")->isActive()) << "the account was known";
}

// Follows real broker orders: the third argument of buy() decides whether the order is filled at
// once or rests, which shows as 100 or 0 in the filled quantity.
TEST_F(EntrustQueryTest, TheBrokersOrdersWhileVisibleAndARefresh)
{
    const std::string resting = buy("600000", TRADE_EXCHANGE_SH, false);
    const std::string filled = buy("600036", TRADE_EXCHANGE_SH, true);
    ASSERT_FALSE(resting.empty());
    ASSERT_FALSE(filled.empty());
    ScriptedEntrustQuery view;
    // Gives answers to anything asked while the view was built time to arrive while it is still
    // hidden; the posted answer then tests the hidden case by itself.
    advanceUntil([] { return false; }, 300);
    postTradeAnswer(&view, TRADE_FUNC_STOCK_ORDERS, 0);
    EXPECT_TRUE(view.shownRecords().empty()) << "hidden: the answer is dropped";

    showView(view);
    ASSERT_TRUE(advanceUntil([&] { return view.listModel()->rowCount() == 2; })) << "showing asked for the orders";
    TZ_QListView* model = view.listModel();
    const int filledRow = rowOf(view, filled);
    ASSERT_GE(filledRow, 0);
    EXPECT_EQ(cellText(model, filledRow, "代码"), QStringLiteral("600036"));
    EXPECT_EQ(cellText(model, filledRow, "成交数量"), QStringLiteral("100"));
    EXPECT_EQ(cellText(model, filledRow, "类别"), QStringLiteral("买入"));
    EXPECT_EQ(cellText(model, rowOf(view, resting), "成交数量"), QStringLiteral("0"));

    postTradeAnswer(&view, TRADE_FUNC_STOCK_ORDERS, -1);
    EXPECT_EQ(model->rowCount(), 2) << "a failed answer changes nothing";

    // "刷新" asks again; a third order shows with the answer
    buy("000001", TRADE_EXCHANGE_SZ, false);
    // The new order is at the broker already but not in the list, so the count of three can only
    // come from a fresh answer.
    menuAction(&view, "刷新")->trigger();
    ASSERT_TRUE(advanceUntil([&] { return model->rowCount() == 3; }));
}

// The numbers after the code are exchange and trade type. Contracts 3 and 4 are on exchanges 13
// and 14 and are left out before any filter is applied, which leaves 1, 2, 5 and 6.
TEST_F(EntrustQueryTest, FiltersByCodeAndTypeAndNeverShowsHongKongConnect)
{
    ScriptedEntrustQuery view;
    showView(view);
    view.answerOrders({cancellable("1", "600000", 2, 1, 93000), cancellable("2", "000605", 1, 2, 93001),
                       cancellable("3", "601600", 13, 1, 93002), cancellable("4", "00605", 14, 2, 93003),
                       cancellable("5", "000001", 1, 60, 93004), cancellable("6", "159919", 1, 11, 93005)});
    EXPECT_EQ(shownContracts(view), (QStringList{"1", "2", "5", "6"}));
    struct Case
    {
        const char* code;
        int type;
        QStringList expected;
    };
    // The code filter matches anywhere in the code: "60" finds 600000 and also 000605, where it
    // starts at the fourth digit. Box entry 1 keeps trade type 1, entry 2 keeps type 2, and entry
    // 3 keeps the rest, here 60 and 11. The last case clears both filters and must bring all four
    // orders back.
    const Case cases[] = {
        {"60", 0, {"1", "2"}}, {"60", 1, {"1"}}, {"", 2, {"2"}}, {"", 3, {"5", "6"}}, {"0006", 0, {"2"}},
        {"", 0, {"1", "2", "5", "6"}},
    };
    // One view runs through all cases, so each case sets both filters; otherwise the values of the
    // case before would still narrow the list.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + std::to_string(c.type));
        view.findChild<QLineEdit*>("filterCodeEdit")->setText(QString::fromLatin1(c.code));
        view.findChild<QComboBox*>("filterTypeBox")->setCurrentIndex(c.type);
        EXPECT_EQ(shownContracts(view), c.expected);
        EXPECT_EQ(view.listModel()->rowCount(), c.expected.size());
    }
}

TEST_F(EntrustQueryTest, MenuCancelWithoutACurrentRowDoesNothing)
{
    buy("600000", TRADE_EXCHANGE_SH, false);
    // With the cancellable records fetched beforehand, an empty cancellable list cannot be the
    // reason why nothing happens below.
    askCancellables();
    ScriptedEntrustQuery view;
    showView(view);
    ASSERT_TRUE(advanceUntil([&] { return view.listModel()->rowCount() == 1; }));
    auto* table = view.findChild<TcTableView*>("tableView");
    // clear() drops the current index along with the selection. clearSelection() would leave the
    // current row in place, and the menu would still have an order to act on.
    table->selectionModel()->clear();
    ASSERT_FALSE(table->selectionModel()->currentIndex().isValid());
    {
        // The block ends this answerer before the refusing one is made, so that two of them never
        // compete for the same box.
        BoxAnswerer boxes;
        menuAction(&view, "撤单")->trigger();
        advanceUntil([] { return false; }, 50);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
        EXPECT_EQ(view.cancelSends, 0);
    }

    // with a current row the menu asks
    table->setCurrentIndex(table->model()->index(0, 5));
    BoxAnswerer refuse(false);
    menuAction(&view, "撤单")->trigger();
    advanceUntil([] { return false; }, 50);
    EXPECT_TRUE(refuse.saw("确定对选中的委托进行撤单操作?"));
    EXPECT_EQ(view.cancelSends, 0) << "refused";
}

// The view asks first and looks for a cancellable record only after the yes. A filled order
// therefore brings two boxes and no send, a resting one brings the question alone and one send.
TEST_F(EntrustQueryTest, DoubleClickCancelsARestingOrderAndAFilledOneIsNotFound)
{
    const std::string resting = buy("600000", TRADE_EXCHANGE_SH, false);
    const std::string filled = buy("600036", TRADE_EXCHANGE_SH, true);
    askCancellables();
    ScriptedEntrustQuery view;
    showView(view);
    ASSERT_TRUE(advanceUntil([&] { return view.listModel()->rowCount() == 2; }));

    {
        BoxAnswerer boxes;
        doubleClickRow(view, rowOf(view, filled));
        // Fatal, because the lines below index texts and widths 0 and 1.
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('\n').toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("确定对选中的委托进行撤单操作?"));
        EXPECT_EQ(boxes.widths[0], 300);
        EXPECT_TRUE(boxes.texts[1].contains("未找到该笔委托对应的可撤单数据,无法进行撤单"));
        EXPECT_EQ(boxes.widths[1], 400);
        EXPECT_EQ(view.cancelSends, 0);
    }
    {
        BoxAnswerer boxes;
        doubleClickRow(view, rowOf(view, resting));
        EXPECT_EQ(boxes.texts.size(), 1) << "only the question";
        ASSERT_EQ(view.cancelSends, 1);
        ASSERT_EQ(view.m_nCancelReqCount, 1);
        EXPECT_EQ(std::string(view.m_pCancelReq[0].contractNo), resting);
    }
    EXPECT_TRUE(moduleLogLines().join('\n').contains(QString::fromStdString(resting)));
    // the broker cancels it: the next list shows its cancelled quantity
    menuAction(&view, "刷新")->trigger();
    // The row is looked up anew on every turn, since the refreshed list may place the order
    // elsewhere or not hold it yet; -1 just means another turn.
    ASSERT_TRUE(advanceUntil([&] {
        const int row = rowOf(view, resting);
        return row >= 0 && cellText(view.listModel(), row, "撤单数量") == QStringLiteral("100");
    }));
}

// Each case breaks one step after the question, in the order the steps are listed. Only the last
// gets as far as sending, which is why it alone expects a send although that send fails.
TEST_F(EntrustQueryTest, TheRefusalsOfASingleCancel)
{
    struct Case
    {
        const char* name;
        int cancellableKind;       // -1: no cancellable records at all
        bool failPrepare;
        bool failSend;
        const char* box;
        int width;
        int sends;
    };
    const Case cases[] = {
        {"no cancellable records", -1, false, false, "没有可撤单数据,无法进行撤单", 280, 0},
        {"new issue", 60, false, false, "该类型交易无法撤单，请重新选择", 300, 0},
        {"creation", 3, false, false, "该类型交易无法撤单，请重新选择", 300, 0},
        {"preparation failed", 1, true, false, "委托撤单数据准备失败,无法进行撤单", 320, 0},
        {"send failed", 1, false, true, "发送委托撤单数据失败", 250, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case starts cancelSends at zero and carries no failure switch over.
        ScriptedEntrustQuery view;
        showView(view);
        // The listed order needs some trade type even when no cancellable record exists, so -1
        // becomes 1 here while the scripted cancellable list stays empty.
        view.answerOrders({cancellable("11", "600000", 2, c.cancellableKind < 0 ? 1 : c.cancellableKind, 93000)});
        view.scriptCancellables = true;
        if (c.cancellableKind >= 0)
            view.cancellables = {cancellable("11", "600000", 2, c.cancellableKind, 93000)};
        view.failPrepare = c.failPrepare;
        view.failSend = c.failSend;
        BoxAnswerer boxes;
        view.cancelModelRow(0);
        // Box 0 is the question and box 1 the refusal under test.
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('\n').toStdString();
        EXPECT_TRUE(boxes.texts[1].contains(QString::fromUtf8(c.box))) << boxes.texts[1].toStdString();
        EXPECT_EQ(boxes.widths[1], c.width);
        EXPECT_EQ(view.cancelSends, c.sends);
    }
}

// A contract number alone does not identify an order, because two exchanges can use the same one.
// The Shanghai record stands first, so a search that stopped at the first "77" would send exchange
// and shareholder account of the wrong order.
TEST_F(EntrustQueryTest, OfTwoRecordsWithOneContractNumberTheOneOnTheOrdersExchangeIsCancelled)
{
    ScriptedEntrustQuery view;
    showView(view);
    view.answerOrders({cancellable("77", "000001", TRADE_EXCHANGE_SZ, 1, 93000)});
    view.scriptCancellables = true;
    CTZStockAnsFun0304 shanghai = cancellable("77", "000001", TRADE_EXCHANGE_SH, 1, 93000);
    std::strcpy(shanghai.holderId, "A880001001");
    CTZStockAnsFun0304 shenzhen = cancellable("77", "000001", TRADE_EXCHANGE_SZ, 1, 93000);
    std::strcpy(shenzhen.holderId, "0880001001");
    view.cancellables = {shanghai, shenzhen};
    BoxAnswerer boxes;
    view.cancelModelRow(0);
    ASSERT_EQ(view.cancelSends, 1) << boxes.texts.join('\n').toStdString();
    ASSERT_EQ(view.m_nCancelReqCount, 1);
    EXPECT_EQ(view.m_pCancelReq[0].exchange, TRADE_EXCHANGE_SZ);
    EXPECT_STREQ(view.m_pCancelReq[0].holderId, "0880001001");
}

TEST_F(EntrustQueryTest, TheOrderConfirmedIsTheOneCancelledWhenTheListChangesDuringTheQuestion)
{
    ScriptedEntrustQuery view;
    showView(view);
    view.answerOrders({cancellable("1", "600000", 2, 1, 93000), cancellable("2", "600036", 2, 1, 93100)});
    view.scriptCancellables = true;
    view.cancellables = {cancellable("1", "600000", 2, 1, 93000), cancellable("2", "600036", 2, 1, 93100)};
    // while the question is open an orders answer drops order 1: row 0 is order 2 now
    QTimer::singleShot(0, [&] {
        view.orders = {cancellable("2", "600036", 2, 1, 93100)};
        postTradeAnswer(&view, TRADE_FUNC_STOCK_ORDERS, 0);
    });
    BoxAnswerer boxes;
    view.cancelModelRow(0);
    // Row 0 was order 1 when the question opened and is order 2 when it closes. Reading the row
    // again after the question would put "2" into the request.
    ASSERT_EQ(view.m_nCancelReqCount, 1);
    EXPECT_STREQ(view.m_pCancelReq[0].contractNo, "1");
}

// The tab built before any login, as the main window may be.
class EntrustQueryBeforeLoginTest : public QueryViewsFixture
{
};

TEST_F(EntrustQueryBeforeLoginTest, ShowingFindsTheAccountAndAsksAtOnce)
{
    // Only the market server is connected at this point; with no account known, the view has to
    // start its timer.
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    ScriptedEntrustQuery view;
    QTimer* timer = view.findChild<QTimer*>("accountTimer");
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    login();
    buy("600000", TRADE_EXCHANGE_SH, false);
    showView(view);
    ASSERT_TRUE(advanceUntil([&] { return view.listModel()->rowCount() == 1; }))
        << "showing found the account and asked at once";
    // A timer event carrying the timer's own id makes it time out at once, so the test need not
    // wait for the 1000 ms interval. The timer stops itself when its tick finds the account known.
    QTimerEvent tick(timer->timerId());
    QCoreApplication::sendEvent(timer, &tick);
    EXPECT_FALSE(timer->isActive());
}

} // namespace
