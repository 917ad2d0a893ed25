/*
 * Checks the positions view from its form to its hand-over of a row to an entry tab. Most tests
 * start the view with scripted holdings and funds, deliver further answers with answerHoldings or
 * answerFunds, and compare the shown codes, the marks, the summary labels or the request counters.
 * A few use the simulated broker's own answers instead. The tests at the end build the view before
 * the account is logged in and fire its timers by hand, so there the order of market server, view
 * and login is what is being tested.
 */
#include "HoldQueryFixture.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "equitydesk/TZ_QEntryTab.h"
#include "ui_TZDialog_equitydesk.h"
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

class HoldQueryTest : public HoldQueryFixture
{
protected:
    static QString labelText(ScriptedHoldQuery& view, const char* name)
    {
        QLabel* label = view.part<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Total assets, market value, available and withdrawable funds, in this order; fundRecord
    // takes its amounts in the same one.
    static QStringList summary(ScriptedHoldQuery& view)
    {
        return {labelText(view, "label_stk_AssetGrossText"), labelText(view, "label_stk_FundBalanceText"),
                labelText(view, "label_stk_AvbFundText"), labelText(view, "label_stk_DrawFundText")};
    }

    // 000001 holds nothing and so tests the zero-holdings check box; 600036 has fewer shares to
    // sell than it holds.
    static std::vector<CTZStockAnsFun0302> fourHoldings()
    {
        return {heldRecord("600000", 2, 1000, 1000), heldRecord("600036", 2, 500, 300),
                heldRecord("000001", 1, 0, 0), heldRecord("601318", 2, 200, 200)};
    }
};

TEST_F(HoldQueryTest, TheFormAndTheTable)
{
    ScriptedHoldQuery view;
    EXPECT_EQ(view.objectName(), QStringLiteral("CTZStk_HoldQuery"));
    EXPECT_EQ(view.size(), QSize(1191, 374));
    auto* price = view.part<QComboBox>("comboBoxGetPrice");
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->count(), 14);
    EXPECT_EQ(price->itemText(2), QStringLiteral("卖⑤"));
    EXPECT_EQ(price->currentText(), QStringLiteral("自动盘口"));
    EXPECT_EQ(view.part<QComboBox>("comboBoxUpDownFloat")->count(), 11);
    EXPECT_EQ(view.part<QComboBox>("comboBoxUpDownFloat")->currentText(), QStringLiteral("不浮动"));
    auto* percent = view.part<QComboBox>("comboBoxCanSellPercentum");
    ASSERT_EQ(percent->count(), 5);
    EXPECT_EQ(percent->currentText(), QStringLiteral("100"));
    EXPECT_EQ(percent->itemText(4), QStringLiteral("10"));
    EXPECT_TRUE(view.part<QCheckBox>("checkBoxNotDisplayZeroPosition")->isChecked());
    EXPECT_FALSE(view.part<QCheckBox>("checkBoxCheckAllTradeLimit")->isChecked());
    EXPECT_EQ(view.part<QPushButton>("pushButtonCloseOut")->text(), QStringLiteral("平仓"));
    EXPECT_EQ(summary(view), QStringList({"-", "-", "-", "-"}));
    EXPECT_EQ(labelText(view, "label_stk_AvbFund"), QStringLiteral("可用资金："));
    EXPECT_EQ(view.part<QScrollArea>("stockArea")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    TZ_QListView* model = view.listModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->viewKind(), 5003);
    EXPECT_EQ(model->columnCount(), 15) << "fourteen columns and the filler";
    // Marks are carried over by comparing the code column, but the code is not enough on its own,
    // as MarksKeepToTheExchangeAndShareholderAccountOfTheirHolding shows.
    EXPECT_EQ(model->getCheckCompareColumn(), CTZStk_HoldQuery::COLUMN_CODE);
    EXPECT_EQ(model->headerData(CTZStk_HoldQuery::COLUMN_CODE, Qt::Horizontal).toString(), QStringLiteral("代码"));
    EXPECT_EQ(model->headerData(8, Qt::Horizontal).toString(), QStringLiteral("市值"));
    EXPECT_EQ(model->headerData(13, Qt::Horizontal).toString(), QStringLiteral("股东代码"));
    EXPECT_EQ(view.table()->horizontalHeader()->sortIndicatorSection(), 2);
    QStringList menu;
    for (QAction* action : view.table()->getContextMenu()->actions())
        menu << action->text();
    EXPECT_EQ(menu, (QStringList{"刷新", "复制"}));
    for (const char* name : {"holdRetryTimer", "fundRetryTimer", "codeTableTimer"}) {
        ASSERT_NE(view.timer(name), nullptr) << name;
        EXPECT_EQ(view.timer(name)->interval(), 1000) << name;
        EXPECT_FALSE(view.timer(name)->isActive()) << name << ": the account and the code table were known";
    }
    EXPECT_EQ(view.holdRequests, 0) << "asked by the base class's constructor, not through the override";
}

// Uses no script, so the expected figures are read from the records the view itself fetched and
// not written down here.
TEST_F(HoldQueryTest, TheBrokersHoldingsShowWithTheirFiguresAndNeverTheConnectCodes)
{
    ScriptedHoldQuery view;
    start(view);
    ASSERT_TRUE(advanceUntil([&] { return view.listModel()->rowCount() > 0; }));
    ASSERT_NE(view.m_pHoldData, nullptr);
    bool hadConnect = false;
    for (int i = 0; i < view.m_nHoldDataCount; ++i)
        hadConnect = hadConnect || view.m_pHoldData[i].exchange == 13 || view.m_pHoldData[i].exchange == 14;
    EXPECT_TRUE(hadConnect) << "the demo account holds 00700 through the connect";
    EXPECT_FALSE(view.shownCodes().contains(QStringLiteral("00700")));
    // Exactly one record, the connect holding, may be missing from the list; the filter for empty
    // holdings must remove none of the demo account's.
    EXPECT_EQ(view.listModel()->rowCount(), view.m_nHoldDataCount - 1);

    const int row = view.viewRowOf("600036");
    ASSERT_GE(row, 0);
    const CTZStockAnsFun0302* record = nullptr;
    for (const CTZStockAnsFun0302& r : view.shownRecords())
        if (std::strcmp(r.code, "600036") == 0)
            record = &r;
    ASSERT_NE(record, nullptr);
    const double marketValue = record->marketValue;
    const double floatingProfit = record->floatingProfit;
    ASSERT_NE(marketValue, 0.0);
    QAbstractItemModel* shown = view.table()->model();
    EXPECT_EQ(shown->index(row, 8).data().toString(), QString::number(marketValue, 'f', 2));
    EXPECT_EQ(shown->index(row, 9).data().toString(), QString::number(floatingProfit, 'f', 2));
    EXPECT_EQ(shown->index(row, 4).data().toString(), QStringLiteral("18600"));

    // the renminbi funds of the broker with two decimals
    ASSERT_TRUE(advanceUntil([&] { return labelText(view, "label_stk_AssetGrossText") != QStringLiteral("-"); }));
    const CTZStockAnsFun0301* fund = nullptr;
    for (int i = 0; i < view.m_nFundDataCount; ++i)
        if (view.m_pFundData[i].currency == '0')
            fund = &view.m_pFundData[i];
    ASSERT_NE(fund, nullptr);
    EXPECT_EQ(summary(view), (QStringList{QString::number(fund->totalAssets, 'f', 2),
                                          QString::number(fund->marketValue, 'f', 2),
                                          QString::number(fund->available, 'f', 2),
                                          QString::number(fund->withdrawable, 'f', 2)}));
}

// Holdings are read only while the tab is visible, funds in either state. That is why showing the
// tab has to ask again: an answer that came while it was hidden is lost to the list.
TEST_F(HoldQueryTest, AHiddenTabIgnoresHoldingsAndShowingOrRefreshingAsksAgain)
{
    ScriptedHoldQuery view;
    // Lets answers to the requests of the constructor pass before the scripted ones are posted.
    advanceUntil([] { return false; }, 300);
    view.answerHoldings(fourHoldings());
    EXPECT_TRUE(view.shownRecords().empty()) << "hidden: nothing read";
    EXPECT_EQ(view.listModel()->rowCount(), 0);
    view.answerFunds({fundRecord('0', 1.0, 2.0, 3.0, 4.0)});
    EXPECT_EQ(labelText(view, "label_stk_AssetGrossText"), QStringLiteral("1.00")) << "funds are taken hidden too";

    // Back to the broker's holdings, so the rows that appear below come from the request made on
    // showing.
    view.scriptHolds = false;
    view.resize(1191, 374);
    view.show();
    // No event is processed between show() and this check, so the request must come from the
    // showing itself and not from a timer.
    EXPECT_EQ(view.holdRequests, 1) << "showing asked";
    EXPECT_EQ(view.fundRequests, 1) << "for the funds too";
    ASSERT_TRUE(advanceUntil([&] { return view.listModel()->rowCount() > 0; })) << "and the broker answered";
    // One request came from showing the tab, and at least one more from the holdings answer.
    EXPECT_GE(view.fundRequests, 2) << "the holdings answer asks for the funds that moved with them";
    const int rows = view.listModel()->rowCount();

    view.hide();
    // A good answer to the hidden tab and then a failed one to the visible tab; neither may change
    // the rows.
    view.postHead(TRADE_FUNC_STOCK_HOLD, 0);
    view.show();
    view.postHead(TRADE_FUNC_STOCK_HOLD, -1);
    EXPECT_EQ(view.listModel()->rowCount(), rows) << "a failed answer changes nothing";

    const int fundsAsked = view.fundRequests;
    // Action 0 is "刷新". It goes through ReFreshReqData for the holdings and asks for the funds
    // alongside.
    view.table()->getContextMenu()->actions().at(0)->trigger();
    EXPECT_EQ(view.refreshRequests, 1);
    EXPECT_EQ(view.fundRequests, fundsAsked + 1);
    EXPECT_EQ(view.listModel()->rowCount(), rows) << "the shown rows stay while the answer comes";
}

// The filter text may stand anywhere in the code. "0000" matches 600000 and 000001 but not 600036,
// which has only three zeros in a row, and "0001" matches 000001 only while empty holdings are
// shown.
TEST_F(HoldQueryTest, TheFilterNarrowsAtOnceAndZeroHoldingsFollowTheirCheckBox)
{
    ScriptedHoldQuery view;
    startScripted(view);
    view.answerHoldings(fourHoldings());
    EXPECT_EQ(view.shownCodes(), (QStringList{"600000", "600036", "601318"})) << "000001 holds nothing";

    struct Case
    {
        const char* filter;
        bool hideEmpty;
        QStringList expected;
    };
    const Case cases[] = {
        {"60", true, {"600000", "600036", "601318"}},
        {"6000", true, {"600000", "600036"}},
        {"0001", true, {}},
        {"0001", false, {"000001"}},
        {"0000", false, {"600000", "000001"}},
        {"", false, {"600000", "600036", "000001", "601318"}},
        {"", true, {"600000", "600036", "601318"}},
        {"9", true, {}},
    };
    auto* filter = view.part<QLineEdit>("lineEditFilteCode");
    auto* hideEmpty = view.part<QCheckBox>("checkBoxNotDisplayZeroPosition");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.hideEmpty ? " hiding" : " showing"));
        // The check box is set before the text, and the comparison waits for both, so the state
        // left by the previous case does not matter.
        hideEmpty->setChecked(c.hideEmpty);
        filter->clear();
        // Typed key by key, so the list is narrowed after every character as it is for a user,
        // without a confirming key.
        QTest::keyClicks(filter, QString::fromLatin1(c.filter));
        EXPECT_EQ(view.shownCodes(), c.expected);
        EXPECT_EQ(view.listModel()->rowCount(), c.expected.size());
    }
}

TEST_F(HoldQueryTest, CheckAllChecksAndUnchecksEveryRow)
{
    ScriptedHoldQuery view;
    startScripted(view);
    view.answerHoldings(fourHoldings());
    // One row is checked beforehand: if the box merely flipped each row, 600036 would end up
    // unchecked.
    view.checkCode("600036");
    auto* all = view.part<QCheckBox>("checkBoxCheckAll");
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(view.checkedCodes(), (QStringList{"600000", "600036", "601318"}));
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_TRUE(view.checkedCodes().isEmpty());
}

// The record in currency '2' is passed over and the first one in '0' is shown; the second '0'
// record with its sevens must not replace it. The amounts are rounded to two decimals, 42.005 to
// 42.01, and a negative one keeps its sign.
TEST_F(HoldQueryTest, TheSummaryShowsTheRenminbiRecordOrDashes)
{
    ScriptedHoldQuery view;
    startScripted(view);
    view.answerFunds({fundRecord('2', 9.0, 9.0, 9.0, 9.0), fundRecord('0', 1234567.891, 0.0, 42.005, -3.5),
                      fundRecord('0', 7.0, 7.0, 7.0, 7.0)});
    EXPECT_EQ(summary(view), (QStringList{"1234567.89", "0.00", "42.01", "-3.50"})) << "the first renminbi record";
    // An answer without a renminbi record has to bring the dashes back; keeping the old amounts
    // would show funds that are no longer reported.
    view.answerFunds({fundRecord('1', 5.0, 5.0, 5.0, 5.0)});
    EXPECT_EQ(summary(view), QStringList({"-", "-", "-", "-"}));
    view.answerFunds({});
    EXPECT_EQ(summary(view), QStringList({"-", "-", "-", "-"}));
}

// The marks belong to holdings, not to row numbers. The marked rows 1 and 2 were 600036 and
// 601318; after the new answer the same row numbers hold 601318 and 600519, so marks kept by
// number would have moved one holding on.
TEST_F(HoldQueryTest, MarksStayOnTheirHoldingsWhenAnotherOneDisappears)
{
    ScriptedHoldQuery view;
    startScripted(view);
    view.answerHoldings(fourHoldings());
    view.checkCode("600036");
    view.checkCode("601318");
    // 600000, the first record, was sold out and is gone from the next answer
    view.answerHoldings({heldRecord("600036", 2, 500, 300), heldRecord("000001", 1, 0, 0),
                         heldRecord("601318", 2, 200, 200), heldRecord("600519", 2, 100, 100)});
    EXPECT_EQ(view.checkedCodes(), (QStringList{"600036", "601318"}));
    // the filter hides a checked holding and brings it back
    view.part<QLineEdit>("lineEditFilteCode")->setText(QStringLiteral("6000"));
    // "6000" left 600000 out of question, as it is gone, and kept 600036; 601318 does not contain
    // it, so its row went and took the mark along.
    view.part<QLineEdit>("lineEditFilteCode")->clear();
    EXPECT_EQ(view.checkedCodes(), (QStringList{"600036"})) << "a holding filtered out loses its mark";
}

// All three holdings have code 600000 and differ only in exchange or shareholder account, so a
// mark restored by code alone would land on the wrong rows or on all of them.
TEST_F(HoldQueryTest, MarksKeepToTheExchangeAndShareholderAccountOfTheirHolding)
{
    ScriptedHoldQuery view;
    startScripted(view);
    CTZStockAnsFun0302 otherAccount = heldRecord("600000", 2, 300, 300);
    std::strcpy(otherAccount.holderId, "A880001002");
    CTZStockAnsFun0302 otherExchange = heldRecord("600000", 1, 400, 400);
    const std::vector<CTZStockAnsFun0302> holdings = {heldRecord("600000", 2, 1000, 1000), otherAccount, otherExchange};
    view.answerHoldings(holdings);
    TZ_QListView* model = view.listModel();
    ASSERT_EQ(model->rowCount(), 3);
    // Gives exchange and account of each checked row, for example "2/A880001002", because the code
    // would not tell the three apart.
    const auto checkedHolders = [&] {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto* h = reinterpret_cast<const CTZStockAnsFun0302*>(model->getItemData(row));
            if (model->getItemChecked(row))
                out << QString("%1/%2").arg(h->exchange).arg(QString::fromLatin1(h->holderId));
        }
        return out;
    };
    // checkCode would mark all three rows, so the row is chosen by its account.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (std::strcmp(reinterpret_cast<const CTZStockAnsFun0302*>(model->getItemData(row))->holderId, "A880001002") == 0)
            model->checkRow(row, true);
    }
    ASSERT_EQ(checkedHolders(), QStringList{"2/A880001002"});
    // the next answer lists them in another order
    view.answerHoldings({holdings[2], holdings[1], holdings[0]});
    EXPECT_EQ(checkedHolders(), QStringList{"2/A880001002"}) << "平仓 sells the checked holding only";
}

// The number of holdings stays at three throughout. A view that asked for snapshots only when the
// count changed would never ask for 000001.
TEST_F(HoldQueryTest, ACodeSwappedForAnotherAtTheSameCountGetsItsSnapshot)
{
    ScriptedHoldQuery view;
    startScripted(view);
    view.answerHoldings({heldRecord("600000", 2, 100, 100), heldRecord("600036", 2, 100, 100),
                         heldRecord("00700", 13, 100, 100)});
    EXPECT_EQ(view.snapshotRequests, 1);
    // Entries read code_market: exchange 2 gives market 1, and exchange 1 gives market 0, as the
    // request list shows further down.
    EXPECT_EQ(view.subscribedCodes(), (QStringList{"600000_1", "600036_1"})) << "the connect code has no market";
    // Order and quantity differ but the codes do not, so no new request may go out.
    view.answerHoldings({heldRecord("600036", 2, 100, 100), heldRecord("600000", 2, 50, 50),
                         heldRecord("00700", 13, 100, 100)});
    EXPECT_EQ(view.snapshotRequests, 1) << "the same codes in another order";
    view.answerHoldings({heldRecord("600000", 2, 100, 100), heldRecord("000001", 1, 100, 100),
                         heldRecord("00700", 13, 100, 100)});
    EXPECT_EQ(view.snapshotRequests, 2);
    ASSERT_EQ(view.m_nReqListCount, 2);
    EXPECT_STREQ(view.m_pReqList[1].code, "000001");
    EXPECT_EQ(view.m_pReqList[1].market, 0);
    // The result is the number of snapshots, so 2 means that the swapped-in code has its own.
    ASSERT_TRUE(advanceUntil([&] { return view.GetMarketSnapShot() == 2; })) << "both snapshots came";
}

// Each of the 20 characters takes two bytes in GBK, which makes 40. Fifteen characters fill 30
// bytes; a 31st byte would be the first half of the next character and would spoil the end of the
// name.
TEST_F(HoldQueryTest, TheSubscriptionKeepsLongNamesWithinTheirField)
{
    ScriptedHoldQuery view;
    startScripted(view);
    CTZStockAnsFun0302 h = heldRecord("600000", 2, 100, 100);
    const std::string name = win32::utf8ToGbk("浦发银行浦发银行浦发银行浦发银行浦发银行");   // 40 bytes, unterminated
    ASSERT_EQ(name.size(), 40u);
    // Copies exactly 40 bytes, so no terminator follows and the view has to limit its reading by
    // the size of the field.
    std::memcpy(h.name, name.data(), 40);
    view.answerHoldings({h});
    ASSERT_EQ(view.m_nReqListCount, 1);
    const STTZ_SecurityCode& entry = view.m_pReqList[0];
    EXPECT_EQ(win32::fromGbk(entry.name), QStringLiteral("浦发银行浦发银行浦发银行浦发银"))
        << "cut at a whole character: 30 of the 31 bytes";
    EXPECT_EQ(entry.pinyin[0], 0) << "nothing written past the name";
}

// An entry tab that takes the holdings handed to it.
class HoldingTakingPage : public QWidget, public TZ_QEntryTab
{
public:
    int fills = 0;
    std::string code;
    std::int64_t quantity = 0;

    // The holding arrives as raw record bytes: the code at offset 60 in at most 24 bytes, the
    // quantity as 8 bytes at 191, copied because that offset is not aligned.
    void fillFromHolding(const char* record) override
    {
        ++fills;
        code = std::string(record + 60, strnlen(record + 60, 24));
        std::memcpy(&quantity, record + 191, sizeof quantity);
    }
};

// Covers the whole way: a double click in query tab 3, the main window passing the record on, and
// the current entry tab taking it through TZ_QEntryTab.
TEST_F(HoldQueryTest, ADoubleClickHandsTheRowToTheEntryTabThroughTheMainWindow)
{
    std::unique_ptr<TZDialog_equitydesk> window = openMainWindow();
    ASSERT_NE(window, nullptr);
    Ui::TZDialog_equitydesk* ui = window->form();
    EXPECT_EQ(ui->tabQueryTrade->tabText(3), QStringLiteral("持仓"));
    auto* view = qobject_cast<CTZStk_HoldQuery*>(ui->tabQueryTrade->widget(3));
    ASSERT_NE(view, nullptr) << "query tab 3 is the positions view";

    // the quick order page is the other issue's: a page of our own takes its place
    QTabWidget* entries = ui->tabStockTrade;
    const QString title = entries->tabText(0);
    // Deleting a page also removes its tab from the QTabWidget, so the insertion below puts the
    // new page at index 0 again under the old title.
    delete entries->widget(0);
    // The tab widget becomes its parent on insertion and deletes it with the window, so the plain
    // pointer is good as long as the window lives.
    auto* page = new HoldingTakingPage;
    entries->insertTab(0, page, title);
    // Made current explicitly, because after the deletion another entry tab may have become the
    // current one.
    entries->setCurrentIndex(0);

    ui->tabQueryTrade->setCurrentIndex(3);
    window->resize(1400, 800);
    window->show();
    ASSERT_TRUE(advanceUntil([&] { return view->listModel()->rowCount() > 0; }));
    auto* table = view->findChild<TcTableView*>("tableView");
    int row = -1;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        if (table->model()->index(r, CTZStk_HoldQuery::COLUMN_CODE).data().toString() == QStringLiteral("600036"))
            row = r;
    ASSERT_GE(row, 0);
    // Brings the row into the viewport first; the centre of a row scrolled out of sight lies
    // outside it, and the clicks would miss.
    table->scrollTo(table->model()->index(row, 3));
    const QPoint at = table->visualRect(table->model()->index(row, 3)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    advanceUntil([&] { return page->fills > 0; }, 50);
    // Exactly one: neither the plain click before nor the double click itself may hand the row
    // over a second time.
    ASSERT_EQ(page->fills, 1);
    EXPECT_EQ(page->code, "600036");
    EXPECT_EQ(page->quantity, 18600) << "the sellable quantity";
}

// The view built before any login, as the main window may be.
class HoldQueryBeforeLoginTest : public CancelQueryFixture
{
};

TEST_F(HoldQueryBeforeLoginTest, TheTimersFindTheAccountAndShowingAsksAtOnce)
{
    ScriptedHoldQuery view;
    // With neither account nor code table known, all three timers have to be running from the
    // start.
    for (const char* name : {"holdRetryTimer", "fundRetryTimer", "codeTableTimer"})
        EXPECT_TRUE(view.timer(name)->isActive()) << name;
    // Ticks are fired by hand, so the steps below run in a fixed order without waiting for the
    // 1000 ms intervals.
    view.tick("holdRetryTimer");
    view.tick("codeTableTimer");
    EXPECT_TRUE(view.timer("holdRetryTimer")->isActive()) << "no account yet";
    EXPECT_EQ(view.holdRequests, 0);

    // holdings known before the market server
    view.scriptHolds = true;
    view.holdRecords = {heldRecord("600000", 2, 100, 100)};
    // Puts the holdings into the view without an answer head, so nothing has been subscribed when
    // the market server appears.
    view.GetHoldData();
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    view.tick("codeTableTimer");
    EXPECT_EQ(view.subscribedCodes(), QStringList{"600000_1"}) << "subscribed once the market server is known";
    // The tick before subscribed the held codes; after this one the code table must be loaded, and
    // only then may the timer stop.
    view.tick("codeTableTimer");
    EXPECT_GT(view.m_nCodeTableCount, 0);
    EXPECT_FALSE(view.timer("codeTableTimer")->isActive());

    login();
    // One tick asks for both holdings and funds. The fund timer's own tick afterwards must only
    // stop it; a second request would make the count 2.
    view.tick("holdRetryTimer");
    EXPECT_EQ(view.holdRequests, 1);
    EXPECT_EQ(view.fundRequests, 1) << "the funds too: the fund timer now sees the account known";
    EXPECT_FALSE(view.timer("holdRetryTimer")->isActive());
    view.tick("fundRetryTimer");
    EXPECT_FALSE(view.timer("fundRetryTimer")->isActive());
    EXPECT_EQ(view.fundRequests, 1);
}

// The login comes after the view was built and no timer is fired by hand. The counts are checked
// right after show(), before any event is processed, so showing alone must have found the account.
TEST_F(HoldQueryBeforeLoginTest, ShowingFindsTheAccountAndAsksForHoldingsAndFunds)
{
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    ScriptedHoldQuery view;
    login();
    view.resize(1191, 374);
    view.show();
    EXPECT_EQ(view.holdRequests, 1);
    EXPECT_EQ(view.fundRequests, 1);
    ASSERT_TRUE(advanceUntil([&] { return view.listModel()->rowCount() > 0; }));
    // Holdings and funds arrive separately, so each is awaited for itself.
    ASSERT_TRUE(advanceUntil([&] {
        return view.findChild<QLabel*>("label_stk_AssetGrossText")->text() != QStringLiteral("-");
    }));
}

} // namespace
