/*
 * Drives a position tab against an in-memory store and checks its columns, totals, ticks,
 * questions and the records it sends. Data goes in through the store: a test fills it, then a
 * position change, a timer event, a refresh or a show makes the tab query it again. Actions go the
 * other way, from a button through a question box to the store, which logs the call and answers
 * with a preset result. The store's calls have to be installed before the tab is shown, because
 * showing loads. A derived tab at the end checks what a variant can replace.
 */
#include "CombTestSupport.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "deskwidgets/record/TcTableView.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/tradehub/StockTradeRecords.h"
#include "platform/tradehub/TradeTypes.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombTools.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/tabs/TZ_QryPosInfo.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimerEvent>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace comb;
using namespace combtest;

namespace {

// Builds one record whose name equals its code. The code has to fit both text fields with its
// terminator, since strcpy checks no bounds. Left at its default of zero, pending gives a
// component with nothing to cancel.
ComTradeInfoRecord component(const char* code, int direction, int status, std::int64_t pending = 0)
{
    ComTradeInfoRecord r;
    // Whatever is not set below stays zero, so the order and filled amounts add nothing to the
    // totals unless a test sets them.
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, code);
    std::strcpy(r.name, code);
    r.exchange = TRADE_EXCHANGE_SH;
    r.direction = direction;
    r.status = status;
    r.pending = pending;
    // something left both to open and to close, so that a repair and a close have work
    r.targetQty = 400;
    // 200 of the 400 are opened, which leaves 200 to open; nothing is closed, so the same 200 are
    // left to close.
    r.opened = 200;
    return r;
}

// Hands out copies of its records as the position manager does and keeps what it is sent.
struct FakeStore
{
    // What the next component query answers. A change here reaches the tab at its next load, not
    // before.
    std::vector<ComTradeInfoRecord> components;
    // An empty id makes the combination query succeed with no record, which is how a position
    // without a combination is played.
    std::string comId = "00000001-01";
    // The answer of the four actions. The queries ignore it, so a load still works while actions
    // are refused.
    bool accept = true;
    // Counts component queries alone; a combination query shows up in askedIds instead.
    int componentQueries = 0;
    std::vector<std::string> askedIds;
    std::vector<std::string> sentTo;   // "action position combination"
    // Overwritten by each cancel or re-entrust, so it holds the last list and not a history. The
    // list of entrusted items works the same way for repair and close.
    std::vector<ComCancelItem> cancelled;
    std::vector<ComEntrustItem> entrusted;
    ComReEntrustParams params{};

    // Copies the records into a block from new char[] and passes its ownership to the caller; the
    // store keeps no pointer to it. The byte size has to cover n records, and n alone becomes the
    // count.
    static bool handOut(const void* data, std::size_t bytes, char** records, int* count, int n)
    {
        *records = nullptr;
        *count = 0;
        // No records is a successful answer with a null pointer and a zero count, not a failure.
        // Returning here also keeps memcpy away from the data pointer of an empty vector, which
        // may be null.
        if (n == 0)
            return true;
        *records = new char[bytes];
        std::memcpy(*records, data, bytes);
        *count = n;
        return true;
    }

    // The lambdas capture this store by pointer, so a test can change its fields after
    // installation and the tab sees the new values. In return the store must stay alive and in
    // place as long as the tab may call it.
    TZ_QryPosInfo::StoreCalls calls()
    {
        TZ_QryPosInfo::StoreCalls c;
        c.combinations = [this](const std::string& key, const std::string& id, char** records, int* count) {
            // Checked inside the call, so a query under another key fails the test that caused it,
            // whichever path led there.
            EXPECT_EQ(key, ARB_POS_TYPE);
            askedIds.push_back(id);
            ComInfoRecord com;
            std::memset(&com, 0, sizeof com);
            // An id as long as the field, or longer, fills it and leaves no terminating zero, so a
            // reader has to stop by length. IdsAreCutToTheirFields makes use of this with 40
            // characters.
            std::memcpy(com.id, comId.data(), std::min(comId.size(), sizeof com.id));
            return handOut(&com, sizeof com, records, count, comId.empty() ? 0 : 1);
        };
        c.components = [this](const std::string& key, const std::string& id, char** records, int* count) {
            EXPECT_EQ(key, ARB_POS_TYPE);
            ++componentQueries;
            askedIds.push_back(id);
            return handOut(components.data(), components.size() * sizeof(ComTradeInfoRecord), records, count,
                           int(components.size()));
        };
        c.cancel = [this](const std::string&, const std::string& id, const std::string& com,
                          const std::vector<ComCancelItem>& items) {
            // Logged before the answer is given, so a refused action still counts as sent. The
            // other three actions do the same.
            sentTo.push_back("cancel " + id + " " + com);
            cancelled = items;
            return accept;
        };
        c.repair = [this](const std::string&, const std::string& id, const std::string& com,
                          const std::vector<ComEntrustItem>& items) {
            sentTo.push_back("repair " + id + " " + com);
            entrusted = items;
            return accept;
        };
        c.reEntrust = [this](const std::string&, const std::string& id, const std::string& com,
                             const std::vector<ComCancelItem>& items, const ComReEntrustParams& p) {
            // Fills the cancel list and the price parameters but leaves the entrusted items alone:
            // what to repair is not passed item by item here.
            sentTo.push_back("reentrust " + id + " " + com);
            cancelled = items;
            params = p;
            return accept;
        };
        c.close = [this](const std::string&, const std::string& id, const std::string& com,
                         const std::vector<ComEntrustItem>& items) {
            sentTo.push_back("close " + id + " " + com);
            entrusted = items;
            return accept;
        };
        return c;
    }
};

// Gives each test a fresh store and a shown tab that has no position yet.
class PositionSummaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tab = std::make_unique<TZ_QryPosInfo>();
        // Has to come before show, which loads at once and would otherwise use calls other than
        // the store's.
        tab->setStoreCalls(store.calls());
        tab->resize(1114, 253);
        tab->show();
        QApplication::processEvents();
    }

    // Fills the store first, because setPosition queries it. Loading the same position again
    // brings the ticks back by code, so a test that needs a clean start calls untickAll
    // afterwards.
    void load(std::vector<ComTradeInfoRecord> components)
    {
        store.components = std::move(components);
        tab->setPosition("00000001");
    }
    int rows() const { return tab->model()->rowCount(); }
    // Reads the display text from the tab's own model, in the order the store handed the records
    // out.
    QString cell(int row, int column) const { return tab->model()->index(row, column).data().toString(); }
    QString code(int row) const { return cell(row, 2); }
    // Sets the tick in the model directly, without a mouse click on the view.
    void tick(int row) { tab->model()->checkRow(row, true); }
    void untickAll() { tab->model()->checkAllRow(false); }
    // Lists the codes of the ticked rows from top to bottom, so a comparison checks the row order
    // as well as the ticks.
    QStringList tickedCodes() const
    {
        QStringList codes;
        for (int row = 0; row < rows(); ++row)
            if (tab->model()->getItemChecked(row))
                codes << code(row);
        return codes;
    }
    QString label(const char* name) const { return tab->findChild<QLabel*>(name)->text(); }
    // Runs the button's whole action before it returns, boxes included. A test that expects a box
    // therefore creates its answerer first. The name must be that of an existing button, as the
    // found pointer is used at once.
    void click(const char* button) { tab->findChild<QPushButton*>(button)->click(); }
    // Delivers the refresh timer's event by hand and synchronously, so no test waits a second and
    // the reload is finished on return.
    void timerTick()
    {
        QTimerEvent event(tab->refreshTimerId());
        QCoreApplication::sendEvent(tab.get(), &event);
    }

    // Declared before the tab and so destroyed after it: the tab's calls point into this store
    // until the tab is gone.
    FakeStore store;
    std::unique_ptr<TZ_QryPosInfo> tab;
};

TEST_F(PositionSummaryTest, TheFormShowsTheComponentColumnsAndTheChoices)
{
    EXPECT_EQ(tab->objectName(), "TZ_QryPosInfo");
    EXPECT_EQ(tab->tableView()->objectName(), "tableViewPosInfo");
    QStringList titles;
    for (int column = 0; column < 18; ++column)
        titles << tab->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"", "序", "代码", "名称", "账户可卖", "委托方式", "状态", "成交进度", "委价", "委量",
                                   "成交金额", "现价", "挂单量", "已开量", "待开量", "已平量", "待平量", "预估盈亏"}));
    // Column 16 is 待平量, which exists in the model but is hidden; its neighbour 已平量 stays visible.
    EXPECT_TRUE(tab->tableView()->isColumnHidden(16));
    EXPECT_FALSE(tab->tableView()->isColumnHidden(15));
    auto* priceType = tab->findChild<QComboBox*>("cmbPriceType");
    auto* floatType = tab->findChild<QComboBox*>("cmbFloatType");
    ASSERT_TRUE(priceType && floatType);
    EXPECT_EQ(priceType->count(), 25);
    EXPECT_EQ(priceType->itemText(0), "对手盘");
    EXPECT_EQ(priceType->itemText(24), "跌停价");
    EXPECT_EQ(priceType->currentText(), "自动盘口");
    EXPECT_EQ(floatType->count(), 11);
    EXPECT_EQ(floatType->currentText(), "不浮动");
    // Without a position both totals show a dash and not a zero.
    EXPECT_EQ(label("labelEntrustTotalMoney"), "-");
    EXPECT_EQ(label("labelBusinessMoney"), "-");
    QStringList buttons;
    for (const char* name : {"btnCancel", "btnAdd", "btnCancelAdd", "btnPosClose"})
        buttons << tab->findChild<QPushButton*>(name)->text();
    EXPECT_EQ(buttons, (QStringList{"撤单", "补单", "撤+补", "平仓"}));
    // no position: the timer runs without asking the position manager
    timerTick();
    EXPECT_EQ(store.componentQueries, 0);
}

// A position id keeps at most 63 characters and a combination id 31: the 70 sevens are cut to 63
// and the 40 letters to 31.
TEST_F(PositionSummaryTest, IdsAreCutToTheirFields)
{
    const std::string longId(70, '7');
    store.comId = std::string(40, 'c');
    tab->setPosition(longId.c_str());
    EXPECT_EQ(std::string(tab->positionId()), longId.substr(0, 63));
    EXPECT_EQ(std::string(tab->combinationId()), store.comId.substr(0, 31));
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(store.askedIds.empty());
    // The queries must carry the cut id that the tab keeps, not the longer argument it was given.
    for (const std::string& asked : store.askedIds)
        EXPECT_EQ(asked, longId.substr(0, 63));

    // a position without a combination: shown, but no action can run
    store.comId.clear();
    // The pending 100 and the tick below would let a cancel through, so the missing combination is
    // what stops it.
    load({component("600000", 1, ARBPOS_OPENING, 100)});
    EXPECT_EQ(rows(), 1);
    EXPECT_STREQ(tab->combinationId(), "");
    LibraryBoxAnswerer answerer;
    tick(0);
    click("btnCancel");
    click("btnPosClose");
    // Two texts for two clicks: the missing combination is reported before any question is asked.
    EXPECT_EQ(answerer.texts, (QStringList{"头寸信息为空，撤单失败！", "头寸信息为空，平仓失败！"}));
    EXPECT_TRUE(store.sentTo.empty());
}

// A closing component counts with its close figures and an opening one with its open figures. The
// figures of the other side are filled with different values, so that mixing them up changes the
// result.
TEST_F(PositionSummaryTest, AClosingComponentShowsItsClosingQuantityAndAmounts)
{
    ComTradeInfoRecord closing = component("600000", 2, ARBPOS_CLOSING);
    closing.openOrderQty = 100;
    closing.closeOrderQty = 300;
    closing.openOrderAmount = 1000;
    closing.closeOrderAmount = 3000.25;
    closing.openFilledAmount = 900;
    closing.closeFilledAmount = 2000.5;
    ComTradeInfoRecord opening = component("601318", 1, ARBPOS_OPENING);
    opening.openOrderQty = 200;
    // None of the close figures of the opening component may appear: 700 and the two 99999 would
    // show at once in the cell or in the totals.
    opening.closeOrderQty = 700;
    opening.openOrderAmount = 10;
    opening.closeOrderAmount = 99999;
    opening.openFilledAmount = 5;
    opening.closeFilledAmount = 99999;
    load({closing, opening});
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(0, 9), "300");
    EXPECT_EQ(cell(1, 9), "200");
    // 3000.25 from the closing component plus 10 from the opening one.
    EXPECT_EQ(label("labelEntrustTotalMoney"), "3010.25");
    // 2000.5 plus 5, padded to two decimals.
    EXPECT_EQ(label("labelBusinessMoney"), "2005.50");

    // the position manager answering nothing empties the tab
    store.components.clear();
    timerTick();
    // The position itself is still set; the empty answer alone removes the rows and turns the
    // totals back into dashes.
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(label("labelEntrustTotalMoney"), "-");
}

TEST_F(PositionSummaryTest, TotalsShowTwoDecimalsOrADash)
{
    struct Case { double value; const char* shown; };
    // The dash ends at 0.00000001: half of that, zero and negative values give a dash, while the
    // value itself is shown although it rounds to 0.00. The last two cases check rounding at the
    // third decimal, 1234.567 to 1234.57 and 0.005 to 0.01.
    const Case cases[] = {{0.000000005, "-"}, {0, "-"}, {-5, "-"}, {0.00000001, "0.00"}, {1234.567, "1234.57"},
                          {0.005, "0.01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        tab->showTotals(c.value, c.value);
        EXPECT_EQ(label("labelEntrustTotalMoney"), c.shown);
        EXPECT_EQ(label("labelBusinessMoney"), c.shown);
    }
}

// Checks the order of the conditions: first some row must have a pending quantity, then the
// question is asked, and the ticks are examined after that.
TEST_F(PositionSummaryTest, CancelNeedsAPendingQuantityThenATick)
{
    // Both pending quantities are zero by default, so ticking the rows does not help.
    load({component("600000", 1, ARBPOS_OPENED), component("601318", 1, ARBPOS_OPENED)});
    tick(0);
    tick(1);
    {
        LibraryBoxAnswerer answerer;
        click("btnCancel");
        EXPECT_EQ(answerer.texts, QStringList{"无需要撤单的成分股！"}) << "no confirmation";
    }
    // One row with 100 pending is enough to get as far as the question.
    load({component("600000", 1, ARBPOS_OPENING, 100), component("601318", 1, ARBPOS_OPENED)});
    untickAll();   // the same position again: its ticks came back by code
    {
        LibraryBoxAnswerer answerer;
        QStringList titles;
        // Runs while a box is open, the one moment at which it is the active modal widget and its
        // title can be read.
        answerer.duringBox = [&] {
            titles << static_cast<TZQBiz_MessageBoxDlg*>(QApplication::activeModalWidget())->titleText();
        };
        click("btnCancel");
        EXPECT_EQ(answerer.texts, (QStringList{"确定对选择的成分股进行撤单操作？", "成分股均设置为不交易，撤单失败！"}));
        EXPECT_EQ(titles, (QStringList{"确认", "提示"}));
    }
    EXPECT_TRUE(store.sentTo.empty());

    // the pending quantity of any row will do; the ticked rows are cancelled
    tick(1);
    LibraryBoxAnswerer answerer;
    click("btnCancel");
    EXPECT_EQ(answerer.texts, QStringList{"确定对选择的成分股进行撤单操作？"});
    EXPECT_EQ(store.sentTo, std::vector<std::string>{"cancel 00000001 00000001-01"});
    ASSERT_EQ(store.cancelled.size(), 1u);
    ComCancelItem expected;
    // Zeroed as a whole because memcmp below also compares unused characters and padding; the sent
    // item must be zero there too.
    std::memset(&expected, 0, sizeof expected);
    std::strcpy(expected.code, "601318");
    // TRADE_EXCHANGE_SH goes out as market 1; the repair and close test shows TRADE_EXCHANGE_SZ
    // going out as 0.
    expected.market = 1;
    // Taken from the result so that the comparison leaves it open; the next check demands only
    // that it is not zero.
    expected.direction = store.cancelled[0].direction;
    EXPECT_NE(+expected.direction, 0) << "names the component, as the position keys it";
    EXPECT_EQ(0, std::memcmp(&store.cancelled[0], &expected, sizeof expected));
}

// repair and close hand over every component, the unticked ones flagged not to trade
TEST_F(PositionSummaryTest, RepairAndCloseSendEveryComponentFlaggingTheUnticked)
{
    // Repair and close run through the same steps and differ in their texts, the store call they
    // reach and the direction they send.
    struct Case { const char* button; const char* question; const char* action; const char* noneTicked; };
    const Case cases[] = {
        {"btnAdd", "确认进行补单操作？", "repair", "成分股均设置为不交易，补单失败！"},
        {"btnPosClose", "确认进行平仓操作？", "close", "成分股均设置为不交易，平仓失败！"},
    };
    ComTradeInfoRecord first = component("600000", 1, ARBPOS_CLOSING);
    // 34 characters, more than the 31 an order item is expected to take over.
    std::strcpy(first.name, "a name of thirty-five bytes length");
    ComTradeInfoRecord second = component("000001", 2, ARBPOS_CLOSED);
    second.exchange = TRADE_EXCHANGE_SZ;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        load({first, second});
        // Needed in the second round: row 1 was ticked in the first, and loading the same position
        // restores that tick.
        untickAll();
        // The log grows with each action, so the first round's entry would spoil the check for an
        // empty log.
        store.sentTo.clear();
        {
            LibraryBoxAnswerer answerer;
            click(c.button);
            EXPECT_EQ(answerer.texts, (QStringList{c.question, c.noneTicked}));
            EXPECT_TRUE(store.sentTo.empty());
        }
        // Chosen after the failed attempt and before the real one: the order must carry what the
        // boxes show at the click.
        tab->findChild<QComboBox*>("cmbPriceType")->setCurrentIndex(3);
        tab->findChild<QComboBox*>("cmbFloatType")->setCurrentIndex(0);
        tick(1);
        LibraryBoxAnswerer answerer;
        click(c.button);
        EXPECT_EQ(answerer.texts, QStringList{c.question});
        ASSERT_EQ(store.sentTo, std::vector<std::string>{std::string(c.action) + " 00000001 00000001-01"});
        // Two items although one row is ticked; the unticked one is sent along and flagged.
        ASSERT_EQ(store.entrusted.size(), 2u);
        // a repair keeps each component's entry direction, a close trades against it
        const bool closing = std::string(c.action) == "close";
        ComEntrustItem expected[2];
        std::memset(expected, 0, sizeof expected);
        std::strcpy(expected[0].code, "600000");
        // The bytes after the 31st stay zero from the memset above.
        std::memcpy(expected[0].name, first.name, 31);
        expected[0].market = 1;
        // The first component entered with 1: a repair sends 1 again, a close sends 2. The second
        // entered with 2, so its values are the other way round.
        expected[0].direction = closing ? 2 : 1;
        // Row 0 is unticked. The second item keeps the zero from the memset because its row is
        // ticked.
        expected[0].notTraded = 1;
        std::strcpy(expected[1].code, "000001");
        std::strcpy(expected[1].name, "000001");
        expected[1].market = 0;
        expected[1].direction = closing ? 1 : 2;
        for (ComEntrustItem& item : expected) {
            // The item carries the codes that combTools assigns to the two chosen indexes, not the
            // indexes themselves.
            item.priceType = combTools().priceTypeFromIndex(3);
            item.floatType = combTools().floatTypeFromIndex(0);
        }
        EXPECT_EQ(0, std::memcmp(&store.entrusted[0], &expected[0], sizeof(ComEntrustItem)));
        EXPECT_EQ(0, std::memcmp(&store.entrusted[1], &expected[1], sizeof(ComEntrustItem)));
        // Moves both boxes to other entries, so the next round's choice is a real change and not a
        // leftover.
        tab->findChild<QComboBox*>("cmbPriceType")->setCurrentIndex(1);
        tab->findChild<QComboBox*>("cmbFloatType")->setCurrentIndex(5);
    }
}

// The record keeps the direction the component entered with, also while it closes: a close
// always trades against it.
TEST_F(PositionSummaryTest, CloseTradesAgainstTheEntryDirectionInEveryPhase)
{
    struct Case { int status; int direction; int sent; };
    // The phase varies but does not count: 1 and 11 are closed with 2, 2 and 12 with 1. A
    // direction that is neither, here 5, goes out as -1.
    const Case cases[] = {
        {ARBPOS_OPENING, 1, 2}, {ARBPOS_CLOSING, 2, 1}, {ARBPOS_INITIAL, 2, 1}, {ARBPOS_OPENED, 11, 2},
        {ARBPOS_OPENED, 12, 1}, {ARBPOS_CLOSE_STARTED, 1, 2}, {ARBPOS_OPEN_STARTED, 5, -1},
        {ARBPOS_CLOSED, 1, 2},
    };
    std::vector<ComTradeInfoRecord> components;
    for (const Case& c : cases)
        components.push_back(component(("60000" + std::to_string(components.size())).c_str(), c.direction, c.status));
    load(components);
    tab->findChild<QCheckBox*>("checkAll")->setChecked(true);
    LibraryBoxAnswerer answerer;
    click("btnPosClose");
    ASSERT_EQ(store.entrusted.size(), std::size(cases));
    // Relies on the items being sent in the order in which the components were loaded.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+store.entrusted[i].direction, cases[i].sent);
        EXPECT_EQ(+store.entrusted[i].notTraded, 0);
    }
}

// Unlike a plain repair, this action sends the ticked components alone, with one price choice for
// the whole call.
TEST_F(PositionSummaryTest, CancelAndRepairSendsTheTickedComponentsWithThePrice)
{
    load({component("600000", 1, ARBPOS_OPENING, 100), component("601318", 1, ARBPOS_OPENING, 200)});
    {
        LibraryBoxAnswerer answerer;
        click("btnCancelAdd");
        EXPECT_EQ(answerer.texts, (QStringList{"确认进行撤+补操作？", "成分股均设置为不交易，撤+补失败！"}));
        EXPECT_TRUE(store.sentTo.empty());
    }
    // The other row has 200 pending but stays unticked, and so must be missing from the list.
    tick(0);
    tab->findChild<QComboBox*>("cmbPriceType")->setCurrentIndex(0);
    tab->findChild<QComboBox*>("cmbFloatType")->setCurrentIndex(2);
    LibraryBoxAnswerer answerer;
    click("btnCancelAdd");
    EXPECT_EQ(store.sentTo, std::vector<std::string>{"reentrust 00000001 00000001-01"});
    ASSERT_EQ(store.cancelled.size(), 1u);
    EXPECT_STREQ(store.cancelled[0].code, "600000");
    ComReEntrustParams expected;
    // As with the items, a bytewise comparison: fields not named here have to arrive as zero.
    std::memset(&expected, 0, sizeof expected);
    expected.priceType = combTools().priceTypeFromIndex(0);
    expected.floatType = combTools().floatTypeFromIndex(2);
    expected.reserved20 = 1;
    EXPECT_EQ(0, std::memcmp(&store.params, &expected, sizeof expected));
}

TEST_F(PositionSummaryTest, ADeclinedConfirmationSendsNothing)
{
    // The pending quantity lets the cancel button reach its question; without it another text
    // would appear.
    load({component("600000", 1, ARBPOS_OPENING, 100)});
    tick(0);
    LibraryBoxAnswerer decline(false);
    for (const char* button : {"btnCancel", "btnAdd", "btnCancelAdd", "btnPosClose"})
        click(button);
    // One text per button: declining ends the action without a further message.
    EXPECT_EQ(decline.texts, (QStringList{"确定对选择的成分股进行撤单操作？", "确认进行补单操作？",
                                          "确认进行撤+补操作？", "确认进行平仓操作？"}));
    EXPECT_TRUE(store.sentTo.empty());
}

// Each action asks, reaches the store, is refused and reports its failure, which makes eight texts
// for four clicks.
TEST_F(PositionSummaryTest, ARefusalShowsTheFailureAndKeepsRowsAndTicks)
{
    load({component("600000", 1, ARBPOS_OPENING, 100), component("601318", 1, ARBPOS_OPENING, 100)});
    tick(1);
    store.accept = false;
    LibraryBoxAnswerer answerer;
    for (const char* button : {"btnCancel", "btnAdd", "btnCancelAdd", "btnPosClose"})
        click(button);
    EXPECT_EQ(answerer.texts, (QStringList{"确定对选择的成分股进行撤单操作？", "撤单失败！", "确认进行补单操作？",
                                           "补单失败！", "确认进行撤+补操作？", "撤+补失败！", "确认进行平仓操作？",
                                           "平仓失败！"}));
    EXPECT_EQ(store.sentTo.size(), 4u);
    EXPECT_EQ(rows(), 2);
    // Neither the actions nor their failure may clear the tick on the second row.
    EXPECT_EQ(tickedCodes(), QStringList{"601318"});
}

TEST_F(PositionSummaryTest, ATabWithoutRowsHasNothingToDo)
{
    // The combination still exists in the store, so the texts speak of missing components and not
    // of a missing position.
    load({});
    LibraryBoxAnswerer answerer;
    for (const char* button : {"btnCancel", "btnAdd", "btnCancelAdd", "btnPosClose"})
        click(button);
    EXPECT_EQ(answerer.texts, (QStringList{"无需要撤单的成分股！", "当前无可以补单的成分股！", "当前无可以撤+补的成分股！",
                                           "当前无可以平仓的成分股！"}));
    // A null id drops the position. The text then changes, which shows that the position is
    // checked before the rows.
    tab->setPosition(nullptr);
    answerer.texts.clear();
    click("btnAdd");
    EXPECT_EQ(answerer.texts, QStringList{"头寸信息为空，补单失败！"});
}

// the ticks stay on their components when a reload brings them back in another order
TEST_F(PositionSummaryTest, RefreshKeepsTheTicksOnTheSameCodes)
{
    load({component("600000", 1, ARBPOS_OPENING), component("601318", 1, ARBPOS_OPENING),
          component("600036", 1, ARBPOS_OPENING)});
    tick(0);
    tick(2);
    // The first three codes in reverse order and one new code at the end, which must arrive
    // unticked.
    store.components = {component("600036", 1, ARBPOS_OPENING), component("601318", 1, ARBPOS_OPENING),
                        component("600000", 1, ARBPOS_OPENING), component("000001", 2, ARBPOS_OPENING)};
    tab->reloadKeepingTicks();
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(code(0), "600036");
    EXPECT_EQ(tickedCodes(), (QStringList{"600036", "600000"}));

    // the menu's "刷新" and the query area's request do the same
    std::swap(store.components[0], store.components[2]);
    // value(0) gives null for an empty menu, and the assertion below catches that before the
    // action is used.
    QAction* refresh = tab->tableView()->findChild<QMenu*>()->actions().value(0);
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->text(), "刷新");
    refresh->trigger();
    EXPECT_EQ(code(0), "600000");
    EXPECT_EQ(tickedCodes(), (QStringList{"600000", "600036"}));
    // The ticked codes now sit in rows 1 and 2 instead of 0 and 2, which ticks kept by row number
    // would miss.
    std::swap(store.components[0], store.components[1]);
    static_cast<CombQueryTab*>(tab.get())->refreshOnRequest();
    EXPECT_EQ(tickedCodes(), (QStringList{"600000", "600036"}));
    EXPECT_EQ(code(1), "600000");

    // the one-second refresh keeps them as well
    std::swap(store.components[0], store.components[3]);
    timerTick();
    EXPECT_EQ(code(0), "000001");
    EXPECT_EQ(tickedCodes(), (QStringList{"600000", "600036"}));
}

// A deletion counts when it names the shown position or covers all; another id, a null and an
// empty one are ignored.
TEST_F(PositionSummaryTest, OnlyTheShownPositionsDeletionEmptiesTheTab)
{
    load({component("600000", 1, ARBPOS_OPENING)});
    // Taken after the load, so that any query caused by a deletion shows as a difference.
    const int queries = store.componentQueries;
    tab->onPositionDeleted(false, "00000002");
    tab->onPositionDeleted(false, nullptr);
    tab->onPositionDeleted(false, "");
    EXPECT_EQ(store.componentQueries, queries) << "no refresh";
    EXPECT_EQ(rows(), 1);
    EXPECT_STREQ(tab->positionId(), "00000001");

    // Clears the rows and both ids without asking the store, as the query count at the end
    // confirms.
    tab->onPositionDeleted(false, "00000001");
    EXPECT_EQ(rows(), 0);
    EXPECT_STREQ(tab->positionId(), "");
    EXPECT_STREQ(tab->combinationId(), "");

    load({component("600000", 1, ARBPOS_OPENING)});
    // The record's amounts are zero and the totals already show dashes; a visible 5.00 is needed
    // to prove that they are reset.
    tab->showTotals(5, 5);
    tab->onPositionDeleted(true, nullptr);
    EXPECT_EQ(rows(), 0);
    EXPECT_STREQ(tab->positionId(), "");
    EXPECT_EQ(label("labelEntrustTotalMoney"), "-");
    EXPECT_EQ(store.componentQueries, queries + 1) << "only the second load asked";
}

TEST_F(PositionSummaryTest, TheTimerRefreshesWhetherShownOrNot)
{
    load({component("600000", 1, ARBPOS_OPENING)});
    tab->hide();
    // Changes the store behind the hidden tab; the second row can arrive only through the timer
    // event.
    store.components.push_back(component("601318", 1, ARBPOS_OPENING));
    timerTick();
    EXPECT_EQ(rows(), 2);
    // another timer of the widget is not the refresh
    store.components.clear();
    // A different id on purpose: the event must be ignored even though the store would now answer
    // with nothing.
    QTimerEvent other(tab->refreshTimerId() + 1000);
    QCoreApplication::sendEvent(tab.get(), &other);
    EXPECT_EQ(rows(), 2);
    tab->show();   // showing loads at once
    EXPECT_EQ(rows(), 0);
}

// Setting the check box in code has to work like a user's click, in both directions.
TEST_F(PositionSummaryTest, CheckAllTicksAndUnticksEveryRow)
{
    load({component("600000", 1, ARBPOS_OPENING), component("601318", 1, ARBPOS_OPENING)});
    auto* all = tab->findChild<QCheckBox*>("checkAll");
    all->setChecked(true);
    EXPECT_EQ(tickedCodes(), (QStringList{"600000", "601318"}));
    all->setChecked(false);
    EXPECT_TRUE(tickedCodes().isEmpty());
}

} // namespace

namespace {

// A variant as another module builds it: its own key, a subset of the columns, a third menu
// entry, no close button and its own boxes.
class VariantTab : public TZ_QryPosInfo
{
public:
    // The base is fully built by the time the body runs, so its menu and close button exist and
    // can be changed here.
    VariantTab()
        : TZ_QryPosInfo(nullptr, "ETF-0001",
                        componentColumns({"", "序", "代码", "名称", "委托方式", "状态", "成交进度", "委价", "委量",
                                          "成交金额", "挂单量", "已开量", "待开量"}),
                        -1)
    {
        contextMenu()->addAction(QStringLiteral("关闭当前标签"));
        closeButton()->hide();
    }
    QStringList shown;

protected:
    // Collects the text instead of opening a box, so the variant's test needs no box answerer.
    void notify(const QString& text, int) override { shown << text; }
    // Notes the question and agrees at once, which lets an action run on to its next check.
    bool confirm(const QString& text, int) override
    {
        shown << text;
        return true;
    }
};

TEST(PositionSummaryVariant, AVariantTakesItsKeyColumnsMenuAndBoxes)
{
    VariantTab tab;
    std::vector<std::string> keys;
    // Starts from the real calls and replaces the two queries. The actions stay real, so this test
    // has to stop before one of them is reached.
    TZ_QryPosInfo::StoreCalls calls = TZ_QryPosInfo::StoreCalls::real();
    calls.combinations = [&](const std::string& key, const std::string&, char** records, int* count) {
        keys.push_back(key);
        *records = nullptr;
        *count = 0;
        return true;
    };
    calls.components = [&](const std::string& key, const std::string&, char** records, int* count) {
        keys.push_back(key);
        // A local record is enough, since handOut copies it before the lambda returns.
        const ComTradeInfoRecord r = component("510300", 1, ARBPOS_OPENING, 100);
        return FakeStore::handOut(&r, sizeof r, records, count, 1);
    };
    tab.setStoreCalls(calls);
    tab.setPosition("00000001");
    // One position change makes two queries, combination and components, both under the variant's
    // key.
    EXPECT_EQ(keys, (std::vector<std::string>{"ETF-0001", "ETF-0001"}));
    EXPECT_EQ(tab.model()->columnCount(), 14) << "13 and the filler";
    EXPECT_EQ(tab.model()->headerData(12, Qt::Horizontal).toString(), "待开量");
    // Column 8 is 委量 in this shorter list, and the record's order quantity is zero. The cells
    // follow the variant's own column positions.
    EXPECT_EQ(tab.model()->index(0, 8).data().toString(), "0");
    for (int column = 0; column < 13; ++column)
        EXPECT_FALSE(tab.tableView()->isColumnHidden(column)) << column;
    // The entry added by the constructor comes on top of the two the base provides.
    EXPECT_EQ(tab.tableView()->findChild<QMenu*>()->actions().size(), 3);
    // isHidden reports the explicit hide; isVisible would be false in any case because the tab is
    // never shown.
    EXPECT_TRUE(tab.findChild<QPushButton*>("btnPosClose")->isHidden());
    // The row has 100 pending, so the missing combination is the one obstacle. The text arrives
    // through the overridden notify.
    tab.cancelComponents();   // no combination id came back
    EXPECT_EQ(tab.shown, QStringList{"头寸信息为空，撤单失败！"});
}

} // namespace
