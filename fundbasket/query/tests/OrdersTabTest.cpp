/*
 * The tests drive the orders tab with scripted trade calls instead of a connection. A test fills
 * tab->orders, posts an answer and reads the table, whose content also depends on the code and
 * kind filters, the switches in config and the entrust numbers kept by config and trade. A cancel
 * runs from cancelRow() through a question box and a lookup in tab->cancellable to cancelBatches,
 * while ScriptedBoxes presses the buttons and records the texts. The tab has to be visible before
 * an answer changes its table, so load() shows it first. The last test checks the tab's place in
 * the bottom area.
 */
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/query/orderfilterbar.h"
#include "fundbasket/query/tabcancel.h"
#include "fundbasket/query/tabentrustquery.h"
#include "fundbasket/query/tests/CancelTabSupport.h"
#include "fundbasket/query/tests/QueryTabTestSupport.h"
#include "fundbasket/tests/TradeWorkerSupport.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Clock.h"
#include "viewkit/record/TZTableModel.h"
#include "viewkit/record/TZTableView.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace canceltest;
using tradeworkertest::ScriptedBoxes;

// Replaces the calls that request and fetch data. The base class works on pointers and counts,
// which are aimed here at vectors a test can fill, so those vectors must not change while the tab
// is reading them.
class ScriptedOrdersTab : public ScriptedTrade<TabEntrustQuery>
{
public:
    using ScriptedTrade<TabEntrustQuery>::ScriptedTrade;
    // m_pCancelAns may point into cancelAnswers, which this object owns. This body runs before the
    // vector and the base class are destroyed, so the base destructor finds no pointer to vector
    // storage.
    ~ScriptedOrdersTab() override
    {
        m_pCancelAns = nullptr;
        m_nCancelAnsCount = 0;
    }

    int ordersRequests = 0;
    std::vector<std::int64_t> cancelAnswerKeys;
    std::vector<CTZStockAnsFun0201> cancelAnswers;

    // Only counts the request. No answer follows by itself; a test has to call answer() for that.
    std::int64_t ReqEntrustData(HWND, int, char flag) override
    {
        ++ordersRequests;
        EXPECT_EQ(flag, '0');
        return 1;
    }
    int GetEntrustData() override
    {
        useRecords();
        return m_nEntrustDataCount;
    }
    // Logs the key of each fetch, so a test can tell how often answers were read. With no answers
    // set it gives a null pointer and a count of 0.
    int GetEntrustCancelAns(std::int64_t key) override
    {
        cancelAnswerKeys.push_back(key);
        m_pCancelAns = cancelAnswers.empty() ? nullptr : cancelAnswers.data();
        m_nCancelAnsCount = int(cancelAnswers.size());
        return m_nCancelAnsCount;
    }

    // Without arguments this is a successful orders answer. It has been handled when the call
    // returns, as the tests check the table right after it.
    void answer(int functionId = TRADE_FUNC_STOCK_ORDERS, int result = 0)
    {
        querytabtest::postTradeAnswer(this, functionId, result);
    }
    // Sorted as text, so the tests compare which orders are shown and not their order on screen.
    // Text sorting puts "500" before "51".
    QStringList shownNumbers() const
    {
        QStringList out;
        for (const CTZStockAnsFun0304& record : shownRecords())
            out << QString::fromLatin1(record.contractNo);
        out.sort();
        return out;
    }
    // Gives the row in the table model, which is what cancelRow() takes; it may differ from the
    // row on screen, since the view sorts. Returns the first match, or -1. The row's bytes are
    // read as the order record itself, within one expression, so a temporary returned by
    // getByteRow() would still be alive.
    int rowOf(const char* entrustNo) const
    {
        const TZTableModel* model = tableView()->getTcTableModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (std::strcmp(reinterpret_cast<const CTZStockAnsFun0304*>(model->getByteRow(row).constData())->contractNo,
                            entrustNo)
                == 0)
                return row;
        return -1;
    }
};

CTZStockAnsFun0304 withStatus(CTZStockAnsFun0304 order, char status, int date = 20261228)
{
    order.status = status;
    order.date = date;
    return order;
}

class OrdersTabTest : public TabWorld
{
protected:
    void SetUp() override
    {
        TabWorld::SetUp();
        // With both switches off no order is dropped for being someone else's, so the other tests
        // see all they load.
        config->setFunctionSwitch(TabCancel::ClientOrdersSwitch, false);
        config->setFunctionSwitch(TabCancel::WindowOrdersSwitch, false);
        tab = new ScriptedOrdersTab(&tabs);
        tab->setConfigManager(config.get());
        tab->setTradeOperate(&trade);
        place(tab, QStringLiteral("委托"));
        // Lets the tab's retry find the account and send its single request; the first test counts
        // on exactly one.
        advance(TabEntrustQuery::AccountRetryMs);
    }

    // The order of the steps matters: the records are set before the tab is shown because showing
    // already reads them, and the answer comes last because a hidden tab ignores it.
    void load(std::vector<CTZStockAnsFun0304> orders)
    {
        tab->orders = std::move(orders);
        showTab(tab);
        tab->answer();
    }
    // Types real keys instead of calling setText(), so that the edit's own limits act on each
    // character. The filter follows only after the typing pause, hence the advance at the end. An
    // empty text just clears the field.
    void typeCode(const char* text)
    {
        auto* edit = tab->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(text));
        advance(OrderFilterBar::TypingPauseMs);
    }

    ScriptedOrdersTab* tab = nullptr;
};

TEST_F(OrdersTabTest, OneRequestColumnsNewestFirstAndTheMenu)
{
    EXPECT_EQ(tab->ordersRequests, 1) << "asked once the account was known";
    // Five seconds pass without a second request: the tab does not poll.
    clock.advance(5000);
    ClockTimer::fireDue();
    EXPECT_EQ(tab->ordersRequests, 1) << "and never again";

    const QStringList titles = {"序号", "时间", "类别", "合同号", "代码", "证券名称", "委托状态",
                                "委托数量", "委托价格", "成交数量", "成交价格", "撤单数量", "市场", "日期"};
    const TZTableModel* model = tab->tableView()->getTcTableModel();
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), titles[c]) << c;
    EXPECT_EQ(model->getTcRowByteSize(), 588);
    // Section 1 is the time column. Order 12 at 100000 has to stand above order 11 at 93000 though
    // it was loaded later; compared as text, 93000 would come first.
    EXPECT_EQ(tab->tableView()->horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(tab->tableView()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QStringList menu;
    for (QAction* a : tab->tableView()->getContextMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{"撤单", "刷新", "复制"}));
    auto* kinds = tab->findChild<QComboBox*>(QStringLiteral("comboBox"));
    ASSERT_EQ(kinds->count(), 4);
    EXPECT_EQ(kinds->itemText(3), QStringLiteral("其他"));

    load({withStatus(orderOf("11", "600000", 1, 1000, 93000), '8'), withStatus(orderOf("12", "510300", 2, 500, 100000), '2')});
    const QAbstractItemModel* shown = tab->tableView()->model();
    ASSERT_EQ(shown->rowCount(), 2);
    EXPECT_EQ(shown->index(0, 4).data().toString(), QStringLiteral("510300")) << "newest first";
    EXPECT_EQ(shown->index(0, 2).data().toString(), QStringLiteral("卖出"));
    EXPECT_EQ(shown->index(0, 3).data().toString(), QStringLiteral("12"));
    EXPECT_EQ(shown->index(0, 8).data().toString(), QStringLiteral("1.234"));
    EXPECT_FALSE(shown->index(0, 6).data().toString().isEmpty()) << "the status text";
    // The exact wording is left open, but statuses '8' and '2' must not share one text.
    EXPECT_NE(shown->index(0, 6).data().toString(), shown->index(1, 6).data().toString());
}

TEST_F(OrdersTabTest, AnswersWhileHiddenAndFailedAnswersAreIgnored)
{
    tab->orders = {orderOf("21", "600000", 1)};
    tab->answer();
    EXPECT_TRUE(tab->shownRecords().empty()) << "hidden";
    // load() is avoided here because it would post another answer. The order has to appear from
    // showing the tab alone.
    tabs.setCurrentWidget(tab);
    testkit::processEvents();
    EXPECT_EQ(tab->shownNumbers(), QStringList{"21"}) << "shown reads the last answer";
    tab->orders.push_back(orderOf("22", "600000", 2));
    // The failed result leaves the table as it was, although order 22 is already there to be read.
    // The refresh entry of the menu then reads it without any new answer.
    tab->answer(TRADE_FUNC_STOCK_ORDERS, -1);
    EXPECT_EQ(tab->shownNumbers(), QStringList{"21"});
    tab->tableView()->getContextMenu()->actions().at(1)->trigger();
    EXPECT_EQ(tab->shownNumbers(), (QStringList{"21", "22"})) << "刷新";
}

TEST_F(OrdersTabTest, CodeFragmentAnywhereAndDigitsOnly)
{
    // 510300 starts with 51, 600051 ends with it and 151000 has it in the middle. 600000 and
    // 159919 do not contain it.
    load({orderOf("31", "510300", 1), orderOf("32", "600051", 1), orderOf("33", "151000", 2), orderOf("34", "600000", 1),
          orderOf("35", "159919", 2)});
    typeCode("51");
    EXPECT_EQ(tab->shownNumbers(), (QStringList{"31", "32", "33"})) << "at the start, the end and the middle";
    // Letters are dropped while typing, so 5a1b leaves 51. The next input shows the limit of six
    // digits.
    typeCode("5a1b");
    EXPECT_EQ(tab->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->text(), QStringLiteral("51"));
    EXPECT_EQ(tab->shownNumbers(), (QStringList{"31", "32", "33"}));
    typeCode("1234567");
    EXPECT_EQ(tab->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->text(), QStringLiteral("123456"));
    typeCode("");
    EXPECT_EQ(tab->shownNumbers().size(), 5);
}

TEST_F(OrdersTabTest, KindChoices)
{
    load({orderOf("41", "600000", 1), orderOf("42", "600000", 2), orderOf("43", "510300", 3), orderOf("44", "510300", 4),
          orderOf("45", "000001", 60), orderOf("46", "000001", 13)});
    auto* kinds = tab->findChild<QComboBox*>(QStringLiteral("comboBox"));
    // Directions 1 and 2 have entries of their own; 3, 4, 13 and 60 all fall under the last one,
    // and entry 0 shows everything. Each list is in the text order that shownNumbers() gives.
    const struct { int index; QStringList numbers; } cases[] = {
        {0, {"41", "42", "43", "44", "45", "46"}},
        {1, {"41"}},
        {2, {"42"}},
        {3, {"43", "44", "45", "46"}},
    };
    for (const auto& c : cases) {
        kinds->setCurrentIndex(c.index);
        EXPECT_EQ(tab->shownNumbers(), c.numbers) << c.index;
    }
}

TEST_F(OrdersTabTest, OwnOrderSwitchesAsInTheCancellableTab)
{
    // Number 51 occurs twice with different codes and takes one row, so four records give three.
    load({orderOf("51", "600000", 1), orderOf("52", "600000", 2), orderOf("51", "510300", 1), orderOf("500", "000001", 1)});
    EXPECT_EQ(tab->shownNumbers(), (QStringList{"500", "51", "52"})) << "one row per entrust number";
    config->setFunctionSwitch(TabCancel::ClientOrdersSwitch, true);
    config->addEntrustNumber(QStringLiteral("52"));
    config->addEntrustNumber(QStringLiteral("500"));
    tab->updateTable();
    EXPECT_EQ(tab->shownNumbers(), (QStringList{"500", "52"})) << "this client's numbers";
    // The first switch goes off before the second goes on, so each filter is tested alone. After
    // either change updateTable() applies the new settings to the records.
    config->setFunctionSwitch(TabCancel::ClientOrdersSwitch, false);
    config->setFunctionSwitch(TabCancel::WindowOrdersSwitch, true);
    trade.addWindowEntrustNo("51");
    tab->updateTable();
    EXPECT_EQ(tab->shownNumbers(), QStringList{"51"}) << "this window's numbers";

    // the same records through the cancellable tab's filter give the same orders
    std::vector<CTZStockAnsFun0304> records = tab->orders;
    const auto same = TabCancel::filterOwnOrders(records, *config, trade.windowEntrustNumbers());
    ASSERT_EQ(same.size(), tab->shownRecords().size());
    EXPECT_STREQ(same[0].contractNo, tab->shownRecords()[0].contractNo);
}

TEST_F(OrdersTabTest, CancelOfOneOrderAlwaysAsks)
{
    load({orderOf("61", "600000", 1), orderOf("62", "510300", 2)});
    // Listed in the opposite order to the table, so a cancel that matched by position instead of
    // by number would send 62.
    tab->cancellable = {orderOf("62", "510300", 2), orderOf("61", "600000", 1)};
    {
        // The inner block ends this script before the next one begins. Refusing the question must
        // leave nothing sent.
        ScriptedBoxes boxes;
        boxes.press(QMessageBox::Cancel);
        tab->cancelRow(tab->rowOf("61"));
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("确定对选中的委托进行撤单操作?")});
        EXPECT_EQ(boxes.buttonTexts.value(0).size(), 2);
        EXPECT_TRUE(tab->cancelBatches.empty());
    }
    // With no button scripted the question is accepted, so this time the cancel goes out.
    ScriptedBoxes boxes;
    tab->cancelRow(tab->rowOf("61"));
    ASSERT_EQ(tab->cancelBatches.size(), 1u);
    ASSERT_EQ(tab->cancelBatches[0].size(), 1u);
    EXPECT_STREQ(tab->cancelBatches[0][0].contractNo, "61");
    EXPECT_EQ(boxes.texts.size(), 1) << "only the question";
    EXPECT_TRUE(trade.logTexts().join('\n').contains(QStringLiteral("61")));
    tab->cancelRow(-1);
    tab->cancelRow(99);
    EXPECT_EQ(boxes.texts.size(), 1) << "rows outside the table do nothing";
}

TEST_F(OrdersTabTest, CancelFailuresHaveTheirBoxes)
{
    // Order 71 is shown in the table but is missing from the cancellable list in the "filled"
    // case. In the "other exchange" case the list has number 71 under code 000001 instead of
    // 600000, so an equal number alone must not count as a match.
    CTZStockAnsFun0304 filled = withStatus(orderOf("71", "600000", 1), '8');
    load({filled, orderOf("72", "600000", 1)});
    ASSERT_EQ(tab->shownRecords().size(), 2u) << "a filled order is shown";

    struct Case { const char* name; std::vector<CTZStockAnsFun0304> cancellable; bool prepareFails; bool sendFails; const char* entrustNo; const char* text; };
    const Case cases[] = {
        {"none cancellable", {}, false, false, "72", "没有可撤单数据,无法进行撤单"},
        {"filled", {orderOf("72", "600000", 1)}, false, false, "71", "未找到该笔委托对应的可撤单数据,无法进行撤单"},
        {"other exchange", {orderOf("71", "000001", 1)}, false, false, "71", "未找到该笔委托对应的可撤单数据,无法进行撤单"},
        {"prepare", {orderOf("72", "600000", 1)}, true, false, "72", "委托撤单数据准备失败,无法进行撤单"},
        {"send", {orderOf("72", "600000", 1)}, false, true, "72", "发送委托撤单数据失败"},
    };
    for (const Case& c : cases) {
        // All three settings are written for each case, so no failure carries over from the one
        // before.
        tab->cancellable = c.cancellable;
        tab->prepareCancelFails = c.prepareFails;
        tab->sendCancelFails = c.sendFails;
        ScriptedBoxes boxes;
        tab->cancelRow(tab->rowOf(c.entrustNo));
        // The question comes first even when nothing can be cancelled; the failure box follows
        // once it is accepted. It has a single button, and no batch is recorded in any case.
        EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("确定对选中的委托进行撤单操作?"), QString::fromUtf8(c.text)}))
            << c.name;
        EXPECT_EQ(boxes.buttonTexts.value(1), QStringList{QStringLiteral("确认")}) << c.name;
        EXPECT_TRUE(tab->cancelBatches.empty()) << c.name;
    }
    EXPECT_EQ(tab->shownRecords().size(), 2u) << "the table stays";
}

TEST_F(OrdersTabTest, ADoubleClickAndTheMenuCancelTheirRow)
{
    load({orderOf("81", "600000", 1, 1000, 93000), orderOf("82", "510300", 2, 1000, 100000)});
    tab->cancellable = tab->orders;
    ScriptedBoxes boxes;
    // visualRect() gives viewport coordinates, so the mouse events go to the viewport and not to
    // the view. Row 1 is the order of 93000, because the later 100000 sorts above it.
    const QPoint centre = tab->tableView()->visualRect(tab->tableView()->model()->index(1, 4)).center();
    QTest::mouseClick(tab->tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(tab->tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    testkit::processEvents();
    // The single click before the double click must not cancel on its own, and both together must
    // send one batch only.
    ASSERT_EQ(tab->cancelBatches.size(), 1u);
    EXPECT_STREQ(tab->cancelBatches[0][0].contractNo, "81") << "the older order is on view row 1";

    // The menu entry acts on the current cell's row, whichever column it is in.
    tab->tableView()->setCurrentIndex(tab->tableView()->model()->index(0, 3));
    tab->tableView()->getContextMenu()->actions().at(0)->trigger();
    ASSERT_EQ(tab->cancelBatches.size(), 2u);
    EXPECT_STREQ(tab->cancelBatches[1][0].contractNo, "82");
}

// An orders answer that arrives while the question is open rebuilds the table; the order the
// user asked about is still the one cancelled.
TEST_F(OrdersTabTest, AnOrdersAnswerDuringTheQuestionDoesNotChangeTheOrder)
{
    load({orderOf("91", "600000", 1, 1000, 93000), orderOf("92", "510300", 2, 1000, 94000)});
    // Order 93 can be cancelled too. If the tab picked it by mistake, a wrong batch would show up
    // instead of a box saying that nothing was found.
    tab->cancellable = {orderOf("91", "600000", 1), orderOf("92", "510300", 2), orderOf("93", "000001", 1)};
    const int row = tab->rowOf("91");
    ASSERT_GE(row, 0);
    ScriptedBoxes boxes;
    // Runs while the question is open. Order 93 at 95000 is newer than the other two, so the
    // rebuild can move order 91 off the row number passed in. Looking that row up again after the
    // answer could hit another order, so the order has to be fixed before asking.
    boxes.act([this](QMessageBox* box) {
        // a new order sorts before the asked one in the rebuilt table
        tab->orders.insert(tab->orders.begin(), orderOf("93", "000001", 1, 1000, 95000));
        tab->answer();
        box->button(QMessageBox::Ok)->click();
    });
    tab->cancelRow(row);
    ASSERT_EQ(tab->shownRecords().size(), 3u) << "the table was rebuilt";
    ASSERT_EQ(tab->cancelBatches.size(), 1u);
    EXPECT_STREQ(tab->cancelBatches[0][0].contractNo, "91");
}

TEST_F(OrdersTabTest, CancelAnswersAreReadAndLoggedWhateverTheirResult)
{
    CTZStockAnsFun0201 refused{};
    refused.result = -1;
    std::strcpy(refused.contractNo, "101");
    std::strcpy(refused.message, "already filled");
    tab->cancelAnswers = {refused};
    const int before = trade.logRecordCount();
    // Unlike a failed orders answer, a failed cancel answer still has to be fetched, since it
    // carries the reason for the refusal. The log must gain a record naming order 101.
    tab->answer(TRADE_FUNC_STOCK_CANCEL, -1);
    ASSERT_EQ(tab->cancelAnswerKeys.size(), 1u);
    EXPECT_GT(trade.logRecordCount(), before);
    EXPECT_TRUE(trade.logTexts().join('\n').contains(QStringLiteral("101")));
    tab->answer(TRADE_FUNC_STOCK_CANCEL, 0);
    EXPECT_EQ(tab->cancelAnswerKeys.size(), 2u);
}

TEST(OrdersTabPlacement, TheBottomAreaHoldsTheTabSecond)
{
    QWidget owner;
    // Declared before the area, which is given its address below, so it is destroyed after the
    // area.
    DataManager bridge(&owner);
    BottomQueryArea area;
    ASSERT_NE(area.ordersTab(), nullptr);
    EXPECT_EQ(area.queryTabs()->widget(1), area.ordersTab());
    EXPECT_EQ(area.queryTabs()->tabText(1), QStringLiteral("委托"));
    area.setDataManager(&bridge);
    area.queryTabs()->setCurrentIndex(1);
    // Taken after the tab change, so that a refresh caused by the change itself is not counted.
    const int refreshes = area.refreshCount();
    area.refreshCurrentTab();
    EXPECT_EQ(area.refreshCount(), refreshes + 1);
}

} // namespace
