/*
 * Checks the cancellable orders tab from its widgets inwards: filters, row order, marks, cancel
 * requests, refusals and snapshot requests. A test usually shows the view, delivers a scripted
 * list with answerCancelList, marks or clicks something, and then reads the boxes that came up and
 * the request block the view prepared. Two row orders matter throughout: the model keeps rows by
 * order time, while the table on top of it sorts by code. Most tests begin logged in; the last
 * class builds the view before any login to follow the timers that look for the account and the
 * code table.
 */
#include "CancelQueryFixture.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include "deskwidgets/record/TcTableView.h"
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CancelQueryTest : public CancelQueryFixture
{
protected:
    // The trade login comes before a view is built, so the view finds its account at construction
    // and accountTimer stays idle. CancelQueryBeforeLoginTest derives from the plain fixture to
    // get the opposite.
    void SetUp() override
    {
        CancelQueryFixture::SetUp();
        login();
        ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    }

    static QLineEdit* codeFilter(ScriptedCancelQuery& view) { return view.findChild<QLineEdit*>("filterCodeEdit"); }
    static QComboBox* box(ScriptedCancelQuery& view, const char* name) { return view.findChild<QComboBox*>(name); }
    static QPushButton* button(ScriptedCancelQuery& view, const char* name) { return view.findChild<QPushButton*>(name); }

    // Reads the view's filtered records, not the model; the filter test compares both to show that
    // they agree.
    static QStringList shownContracts(const ScriptedCancelQuery& view)
    {
        QStringList out;
        for (const CTZStockAnsFun0304& r : view.shownRecords())
            out << QString::fromLatin1(r.contractNo);
        return out;
    }

    // A click that raises a box returns only after the box is closed, so a BoxAnswerer must be
    // alive by then. The ASSERT leaves this helper but not the calling test.
    void click(ScriptedCancelQuery& view, const char* name)
    {
        QPushButton* b = button(view, name);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        advanceUntil([] { return false; }, 20);
    }

    // Three orders: 101 at 10:00, 102 at 09:30, 103 at 14:00.
    static std::vector<CTZStockAnsFun0304> threeOrders()
    {
        // Times are plain numbers in hour, minute, second form, so 93000 sorts before 100000. The
        // records are deliberately not in time order: the model has to turn them into 102, 101,
        // 103.
        return {cancellable("101", "600000", 2, 1, 100000), cancellable("102", "600036", 2, 2, 93000),
                cancellable("103", "000001", 1, 1, 140000)};
    }
};

TEST_F(CancelQueryTest, TheFormAndTheTable)
{
    ScriptedCancelQuery view;
    EXPECT_EQ(view.objectName(), QStringLiteral("CTZStk_CancelQuery"));
    ASSERT_NE(box(view, "filterTypeBox"), nullptr);
    EXPECT_EQ(box(view, "filterTypeBox")->count(), 4);
    EXPECT_EQ(box(view, "filterTypeBox")->itemText(3), QStringLiteral("其他"));
    EXPECT_EQ(box(view, "comboBoxGetPrice")->count(), 14);
    EXPECT_EQ(box(view, "comboBoxGetPrice")->currentText(), QStringLiteral("自动盘口"));
    // The default of no float is the entry at index 5, the middle of the eleven; the chase tests
    // pass that index for zero ticks.
    EXPECT_EQ(box(view, "comboBoxUpDownFloat")->count(), 11);
    EXPECT_EQ(box(view, "comboBoxUpDownFloat")->currentText(), QStringLiteral("不浮动"));
    EXPECT_EQ(button(view, "pushButtonAfterSigle")->text(), QStringLiteral("追单"));
    TZ_QListView* model = view.listModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->viewKind(), 5002);
    // Marks are carried over a refresh by contract number, since several orders may share a code.
    EXPECT_EQ(model->getCheckCompareColumn(), CTZStk_CancelQuery::COLUMN_CONTRACT);
    EXPECT_EQ(model->headerData(CTZStk_CancelQuery::COLUMN_CONTRACT, Qt::Horizontal).toString(), QStringLiteral("合同号"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("代码"));
    EXPECT_EQ(model->columnCount(), 17) << "sixteen columns and the filler";
    auto* table = view.findChild<TcTableView*>("tableView");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 3);
    EXPECT_EQ(table->getContextMenu()->actions().size(), 4);
    for (const char* name : {"accountTimer", "codeTableTimer", "reEntrustTimer"}) {
        ASSERT_NE(view.timer(name), nullptr) << name;
        EXPECT_EQ(view.timer(name)->interval(), 1000) << name;
    }
    EXPECT_FALSE(view.timer("accountTimer")->isActive()) << "the account was known at construction";
    EXPECT_TRUE(view.timer("reEntrustTimer")->isActive());
}

TEST_F(CancelQueryTest, AHiddenTabDropsTheListAndShowingItAsksAgain)
{
    // A real order at the broker, so the unscripted view has exactly one row to fetch once it is
    // shown.
    restingBuy("600000", 2);
    ScriptedCancelQuery view;
    advanceUntil([] { return false; }, 300);
    view.postHead(TRADE_FUNC_STOCK_CANCELLABLE, 0);
    EXPECT_TRUE(view.shownRecords().empty()) << "hidden: nothing read";
    EXPECT_EQ(view.listModel()->rowCount(), 0);

    start(view);
    ASSERT_TRUE(advanceUntil([&] { return view.listModel()->rowCount() == 1; })) << "showing asked for the list";
    EXPECT_STREQ(view.shownRecords().front().code, "600000");
    view.hide();
    // A failed head is delivered once while hidden and once while shown, so the single row has to
    // survive both states.
    view.postHead(TRADE_FUNC_STOCK_CANCELLABLE, -1);
    view.show();
    view.postHead(TRADE_FUNC_STOCK_CANCELLABLE, -1);
    EXPECT_EQ(view.listModel()->rowCount(), 1) << "a failed answer changes nothing";
}

TEST_F(CancelQueryTest, FiltersByCodeAndTypeAndNeverShowsHongKongConnect)
{
    ScriptedCancelQuery view;
    start(view);
    // Orders 3 and 4 are on exchanges 13 and 14, the Hong Kong connect ones, and must be missing
    // even before a filter is set. Orders 5 and 6 have kinds 53 and 3, neither the buy 1 nor the
    // sell 2, so they belong to the last entry of the type box.
    view.answerCancelList({cancellable("1", "600000", 2, 1, 93000), cancellable("2", "000605", 1, 2, 93001),
                           cancellable("3", "601600", 13, 1, 93002), cancellable("4", "00605", 14, 2, 93003),
                           cancellable("5", "000001", 1, 53, 93004), cancellable("6", "159919", 1, 3, 93005)});
    EXPECT_EQ(shownContracts(view), (QStringList{"1", "2", "5", "6"}));

    struct Case
    {
        const char* code;
        int type;
        QStringList expected;
    };
    // The code filter matches anywhere in the code: "60" finds 600000 and also 000605. "0006"
    // finds only 000605, and as that is a sell, the type 其他 leaves nothing. The last case clears
    // both filters and expects the full list back.
    const Case cases[] = {
        {"60", 0, {"1", "2"}},
        {"60", 1, {"1"}},
        {"60", 2, {"2"}},
        {"", 3, {"5", "6"}},
        {"0006", 3, {}},
        {"", 0, {"1", "2", "5", "6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + std::to_string(c.type));
        codeFilter(view)->setText(QString::fromLatin1(c.code));
        box(view, "filterTypeBox")->setCurrentIndex(c.type);
        EXPECT_EQ(shownContracts(view), c.expected);
        EXPECT_EQ(view.listModel()->rowCount(), c.expected.size());
    }
}

TEST_F(CancelQueryTest, TheModelHoldsTheRowsByOrderTimeAndTheViewItsSortColumn)
{
    ScriptedCancelQuery view;
    start(view);
    std::vector<CTZStockAnsFun0304> orders = threeOrders();
    orders.push_back(cancellable("104", "600519", 2, 1, 93000));   // same second as 102, after it
    view.answerCancelList(orders);
    TZ_QListView* model = view.listModel();
    ASSERT_EQ(model->rowCount(), 4);
    QStringList modelOrder;
    for (int row = 0; row < 4; ++row)
        modelOrder << QString::fromLatin1(reinterpret_cast<const CTZStockAnsFun0304*>(model->getItemData(row))->contractNo);
    // 102 and 104 carry the same time, and 102 arrived first; equal times keep the order of
    // arrival.
    EXPECT_EQ(modelOrder, (QStringList{"102", "104", "101", "103"}));
    auto* table = view.findChild<TcTableView*>("tableView");
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 3);
    QStringList shownCodes;
    // Read through the table's own model, which is sorted by column 3, and not through
    // listModel(), whose rows were just seen in time order.
    for (int row = 0; row < 4; ++row)
        shownCodes << table->model()->index(row, 3).data().toString();
    EXPECT_EQ(shownCodes, (QStringList{"000001", "600000", "600036", "600519"})) << "the view shows by code";
}

TEST_F(CancelQueryTest, MarksFollowTheirOrdersThroughARefreshAndCancelExactlyThem)
{
    ScriptedCancelQuery view;
    start(view);
    view.answerCancelList(threeOrders());
    view.checkContract("101");
    view.checkContract("103");
    // the earliest order (102, model row 0) is gone at the next answer: the others move up
    view.answerCancelList({cancellable("101", "600000", 2, 1, 100000), cancellable("103", "000001", 1, 1, 140000),
                           cancellable("105", "600036", 2, 1, 150000)});
    // Were marks kept by row number, this would fail: 101 and 103 were rows 1 and 2 behind 102,
    // and those rows now hold 103 and 105.
    EXPECT_EQ(view.checkedContracts(), (QStringList{"101", "103"}));

    BoxAnswerer boxes;
    click(view, "pushButtonCancel");
    ASSERT_TRUE(boxes.saw(QStringLiteral("确定对选中可撤单进行撤单操作?")));
    EXPECT_EQ(boxes.widths.value(0), 320);
    EXPECT_EQ(view.requestedCancels(), (QStringList{"101", "103"}));
    EXPECT_TRUE(view.checkedContracts().isEmpty()) << "the marks are cleared after the request";
    // The count comes from the broker's real answers; the test double only rewrites their result.
    EXPECT_TRUE(advanceUntil([&] { return view.m_nCancelAnsCount == 2; })) << "the broker answered both";
}

TEST_F(CancelQueryTest, CancelAllTakesTheFilteredRowsAndSkipsTheUncancellableKinds)
{
    ScriptedCancelQuery view;
    start(view);
    view.answerCancelList(threeOrders());
    codeFilter(view)->setText(QStringLiteral("600"));
    BoxAnswerer boxes;
    click(view, "pushButtonAllCancel");
    EXPECT_TRUE(boxes.saw(QStringLiteral("确定对所有可撤单进行撤单操作?")));
    // No row is marked here. The filter leaves 600000 (101) and 600036 (102) and drops 000001, and
    // the request follows the model's time order, so 102 of 09:30 comes before 101 of 10:00.
    EXPECT_EQ(view.requestedCancels(), (QStringList{"102", "101"}));

    std::vector<CTZStockAnsFun0304> kinds;
    int time = 93000;
    // Each kind doubles as its contract number, and the rising time keeps the rows in the order
    // written. The two cancellable kinds stand last, so the kinds before them must be passed over
    // without ending the run.
    for (int kind : {3, 4, 5, 6, 9, 10, 50, 51, 52, 60, 61, 53, 1})
        kinds.push_back(cancellable(std::to_string(kind).c_str(), "600000", 2, kind, time++));
    codeFilter(view)->clear();
    view.answerCancelList(kinds);
    view.listModel()->checkAllRow(true);
    boxes.texts.clear();
    click(view, "pushButtonCancel");
    EXPECT_EQ(view.requestedCancels(), (QStringList{"53", "1"}));
    EXPECT_EQ(boxes.texts.size(), 1) << "only the confirmation: the kinds left out say nothing";
}

TEST_F(CancelQueryTest, ADoubleClickCancelsThatRowAlone)
{
    ScriptedCancelQuery view;
    start(view);
    view.answerCancelList(threeOrders());
    view.checkContract("102");
    view.checkContract("103");
    auto* table = view.findChild<TcTableView*>("tableView");
    // view row of order 101 (code 600000) under the code sort
    const QModelIndex cell = table->model()->index(1, 3);
    ASSERT_EQ(cell.data().toString(), QStringLiteral("600000"));
    const QPoint at = table->visualRect(cell).center();

    BoxAnswerer refuse(false);
    // Counts the signal itself, so that a click which missed the cell fails here and not as a
    // puzzling mark further down.
    int doubleClicks = 0;
    QObject::connect(table, &QAbstractItemView::doubleClicked, [&] { ++doubleClicks; });
    // The view emits doubleClicked only for a cell that was pressed before, hence the single click
    // first.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    advanceUntil([] { return false; }, 20);
    ASSERT_EQ(doubleClicks, 1);
    ASSERT_TRUE(refuse.saw(QStringLiteral("确定对选中可撤单进行撤单操作?")));
    // The double click replaces the marks of 102 and 103 before the question is asked, so refusing
    // it leaves the clicked row marked and no request prepared.
    EXPECT_EQ(view.checkedContracts(), QStringList{"101"}) << "the other marks went";
    EXPECT_EQ(view.m_nCancelReqCount, 0);

    refuse.accept = true;
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    advanceUntil([] { return false; }, 20);
    EXPECT_EQ(view.requestedCancels(), QStringList{"101"});
    EXPECT_TRUE(view.checkedContracts().isEmpty());
}

TEST_F(CancelQueryTest, AFailedPreparationKeepsTheMarksAndAFailedSendClearsThem)
{
    ScriptedCancelQuery view;
    start(view);
    view.answerCancelList(threeOrders());
    view.checkContract("101");
    BoxAnswerer boxes;
    view.failPrepare = true;
    click(view, "pushButtonCancel");
    EXPECT_TRUE(boxes.saw(QStringLiteral("委托撤单数据准备失败,不允许进行撤单操作")));
    // Box 0 is the confirmation, so the failure message is the second box.
    EXPECT_EQ(boxes.widths.value(1), 360);
    EXPECT_EQ(view.checkedContracts(), QStringList{"101"});

    view.failPrepare = false;
    view.failSend = true;
    boxes.texts.clear();
    click(view, "pushButtonCancel");
    EXPECT_TRUE(boxes.saw(QStringLiteral("发送委托撤单数据失败")));
    // After a failed send the marks go, just as after a successful one; only a failed preparation
    // leaves them for another try.
    EXPECT_TRUE(view.checkedContracts().isEmpty());
}

TEST_F(CancelQueryTest, TheButtonsRefuseWithoutRowsOrMarks)
{
    ScriptedCancelQuery view;
    start(view);
    view.answerCancelList({});
    BoxAnswerer boxes;
    click(view, "pushButtonCancel");
    click(view, "pushButtonAllCancel");
    click(view, "pushButtonAfterSigle");
    click(view, "pushButtonAfterAll");
    // Four clicks give four boxes: each button stops at its own message and asks no confirmation.
    EXPECT_EQ(boxes.texts.size(), 4);
    EXPECT_TRUE(boxes.saw(QStringLiteral("没有可撤单数据,无法进行撤单操作")));
    EXPECT_TRUE(boxes.saw(QStringLiteral("没有可撤单数据,无法进行全撤操作")));
    EXPECT_TRUE(boxes.saw(QStringLiteral("没有可撤单数据,无法进行追单操作")));
    EXPECT_TRUE(boxes.saw(QStringLiteral("没有可撤单数据,无法进行全单操作")));

    view.answerCancelList(threeOrders());
    boxes.texts.clear();
    click(view, "pushButtonCancel");
    click(view, "pushButtonAfterSigle");
    // With rows but no marks, the two buttons that work on marked rows refuse with other texts
    // than for an empty list.
    EXPECT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.saw(QStringLiteral("请勾选需要进行撤单的数据")));
    EXPECT_TRUE(boxes.saw(QStringLiteral("请勾选需要进行撤单重下的数据")));
    EXPECT_EQ(view.m_nCancelReqCount, 0);
}

TEST_F(CancelQueryTest, ANewCodeAsksOneSnapshotRequestForEveryCodeSeen)
{
    ScriptedCancelQuery view;
    start(view);
    view.answerCancelList({cancellable("1", "600000", 2, 1, 93000)});
    EXPECT_EQ(view.snapshotRequests, 1);
    view.answerCancelList({cancellable("1", "600000", 2, 1, 93000), cancellable("2", "600000", 2, 2, 93001)});
    EXPECT_EQ(view.snapshotRequests, 1) << "no new code";
    view.answerCancelList({cancellable("3", "000001", 1, 1, 93002)});
    EXPECT_EQ(view.snapshotRequests, 2);
    // The second new code is added to the codes seen before, so one request covers both although
    // the latest answer holds only 000001.
    ASSERT_EQ(view.m_nReqListCount, 2) << "600000 is still listed";
    QStringList listed;
    for (int i = 0; i < view.m_nReqListCount; ++i)
        listed << QString::fromLatin1(view.m_pReqList[i].code) + "/" + QString::number(view.m_pReqList[i].market);
    listed.sort();
    // The exchange is translated for the market side: trade exchange 2 becomes market 1, and 1
    // becomes 0. The list is sorted first because its order is not what is being checked.
    EXPECT_EQ(listed, (QStringList{"000001/0", "600000/1"}));
    ASSERT_TRUE(advanceUntil([&] { return view.GetMarketSnapShot("000001", 0) > 0; })) << "the snapshot came";
}

// The tab built before any login, as the main window may be.
class CancelQueryBeforeLoginTest : public CancelQueryFixture
{
};

TEST_F(CancelQueryBeforeLoginTest, TheTimersFindTheAccountAndTheCodeTableAndShowingAsksAtOnce)
{
    ScriptedCancelQuery view;
    EXPECT_TRUE(view.timer("accountTimer")->isActive());
    EXPECT_TRUE(view.timer("codeTableTimer")->isActive());
    // Ticks that find nothing must leave both timers running, or a later login would go unnoticed.
    view.tick("accountTimer");
    view.tick("codeTableTimer");
    EXPECT_TRUE(view.timer("accountTimer")->isActive()) << "no account yet";
    EXPECT_TRUE(view.timer("codeTableTimer")->isActive());

    // The market login alone brings the code table, so that timer can stop while there is still no
    // trade account.
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    view.tick("codeTableTimer");
    EXPECT_GT(view.m_nCodeTableCount, 0);
    EXPECT_FALSE(view.timer("codeTableTimer")->isActive());

    login();
    restingBuy("600000", 2);
    // shown before the account timer ticked: the account is found and the list asked at once
    start(view);
    ASSERT_TRUE(advanceUntil([&] { return view.listModel()->rowCount() == 1; }));
    view.tick("accountTimer");
    EXPECT_FALSE(view.timer("accountTimer")->isActive());
}

} // namespace
