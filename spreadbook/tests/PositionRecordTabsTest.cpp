/*
 * Tests the query tabs of the module at two levels. The first fixture builds record tabs whose
 * query function is replaced by a fake, which serves a prepared block of records and notes each id
 * asked for, so loads can be counted exactly. The second opens a real position on the simulated
 * exchange and follows it through the module window, from orders and fills to cancelling and
 * deletion. Both send timer events by hand instead of waiting for the tabs' timers.
 */
#include "CombTestSupport.h"
#include "CombWorld.h"
#include "deskwidgets/record/TcTableView.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/TradeTypes.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "platform/tradelink/TradeLink.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/shell/TZStk_TradeWnd.h"
#include "spreadbook/shell/TZWnd_QueryTable.h"
#include "spreadbook/tabs/TZ_QryBusiness.h"
#include "spreadbook/tabs/TZ_QryCancel.h"
#include "spreadbook/tabs/TZ_QryEntrust.h"
#include "spreadbook/tabs/TZ_QryLog.h"
#include "spreadbook/tabs/TZ_QryPosInfo.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimerEvent>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace comb;
using namespace combtest;

namespace {

// The position manager's answer to the record tabs under test: the block it hands out and
// the ids it was asked for.
QByteArray g_answer;
// Kept apart from the bytes because the record size depends on the type last passed to answer().
int g_answerCount = 0;
// One entry for each query, so the size tells how often the tabs loaded and the entries tell for
// which position.
std::vector<std::string> g_asked;

// A tab kind holds a plain function pointer, which cannot carry state; that is why the answer and
// the log of ids are globals.
bool fakeQuery(const std::string& key, const std::string& positionId, char** records, int* count)
{
    EXPECT_EQ(key, ARB_POS_TYPE);
    g_asked.push_back(positionId);
    *records = nullptr;
    *count = 0;
    // No records is still a successful query: it returns true with a null block and a count of 0.
    if (g_answerCount == 0)
        return true;
    *records = new char[std::size_t(g_answer.size())];
    // Each query hands out a fresh copy that the caller has to release, so a test may replace
    // g_answer while a tab is still showing earlier records.
    std::memcpy(*records, g_answer.constData(), std::size_t(g_answer.size()));
    *count = g_answerCount;
    return true;
}

// A family member's kind answered by fakeQuery.
CombRecordTabKind faked(const CombRecordTabKind& real)
{
    // Works on a copy, so the real kind keeps its own query while columns, record size and names
    // stay those of the tab under test.
    CombRecordTabKind kind = real;
    kind.query = &fakeQuery;
    return kind;
}

template <typename Record>
void answer(const std::vector<Record>& records)
{
    // The records are taken as raw bytes, so Record must be a plain structure without pointers to
    // owned data. Two records give a block of 2 * sizeof(Record) bytes and a count of 2.
    g_answer = QByteArray(reinterpret_cast<const char*>(records.data()), int(records.size() * sizeof(Record)));
    g_answerCount = int(records.size());
}

ComTradeOrderRecord order(const char* code, char status)
{
    ComTradeOrderRecord r;
    // Fields not set below must read as zero or as empty strings, since the tabs get the whole
    // structure as bytes.
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, code);
    std::strcpy(r.holderId, "A123456789");
    r.status = status;
    r.date = 20261228;
    r.time = 93015;
    r.quantity = 100;
    return r;
}

QStringList titles(const CombRecordTab& tab)
{
    QStringList out;
    // Leaves out the model's last column. The cancellable tab, for example, yields 13 titles from
    // a model of 14 columns.
    for (int column = 0; column < tab.model()->columnCount() - 1; ++column)
        out << tab.model()->headerData(column, Qt::Horizontal).toString();
    return out;
}

QString cell(const CombRecordTab& tab, int row, int column)
{
    return tab.model()->index(row, column).data().toString();
}

void pollTick(CombRecordTab& tab)
{
    // Sent with the tab's own timer id, the event is handled before sendEvent returns, so one call
    // is exactly one poll and no real time passes.
    QTimerEvent event(tab.pollTimerId());
    QCoreApplication::sendEvent(&tab, &event);
}

class RecordTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_asked.clear();
        // The default answer, two orders with different status codes, is in place before a test
        // builds its tab; a test wanting other records calls answer() before the next load.
        answer(std::vector<ComTradeOrderRecord>{order("600000", '8'), order("601318", 'e')});
    }
    void TearDown() override
    {
        g_answer.clear();
        g_answerCount = 0;
    }
};

TEST_F(RecordTabTest, TheFourTabsDifferOnlyByTheirKind)
{
    TZ_QryBusiness fills;
    TZ_QryCancel cancellable;
    TZ_QryEntrust orders;
    TZ_QryLog log;
    struct Case { CombRecordTab* tab; const char* name; const char* view; int kind; int size; QString last; int columns; };
    const Case cases[] = {
        {&fills, "TZ_QryBusiness", "tableViewBusiness", TZ_QListView::KindFill, 587, "日期", 14},
        {&cancellable, "TZ_QryCancel", "tableViewCancel", TZ_QListView::KindCancellable, 627, "股东代码", 13},
        {&orders, "TZ_QryEntrust", "tableViewEntrust", TZ_QListView::KindOrder, 627, "日期", 14},
        {&log, "TZ_QryLog", "tableViewLog", TZ_QListView::KindLog, 272, "日志信息", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tab->objectName(), c.name);
        EXPECT_EQ(c.tab->windowTitle(), c.name);
        EXPECT_EQ(c.tab->tableView()->objectName(), c.view);
        EXPECT_EQ(c.tab->model()->tableKind(), c.kind);
        const QStringList shown = titles(*c.tab);
        EXPECT_EQ(shown.size(), c.columns);
        EXPECT_EQ(shown.value(0), "序");
        EXPECT_EQ(shown.last(), c.last);
        // The poll timer already runs in a tab that has never been shown; whether a tick loads
        // anything is decided when it arrives.
        EXPECT_EQ(c.tab->pollTimerId() != 0, true);
    }
    EXPECT_EQ(TZ_QryBusiness::tabKind().recordSize, 587);
    EXPECT_EQ(TZ_QryCancel::tabKind().recordSize, 627);
    EXPECT_EQ(TZ_QryEntrust::tabKind().recordSize, 627);
    EXPECT_EQ(TZ_QryLog::tabKind().recordSize, 272);
    EXPECT_EQ(titles(cancellable), (QStringList{"序", "时间", "代码", "证券名称", "类别", "委托数量", "委托价格",
                                               "成交数量", "成交价格", "撤单数量", "合同号", "市场", "股东代码"}));
    EXPECT_EQ(TZ_QryCancel::tabKind().columns.value(1).width, 70);
    EXPECT_EQ(TZ_QryEntrust::tabKind().columns.value(1).width, 80);
    EXPECT_EQ(TZ_QryCancel::tabKind().columns.value(5).offset, 496);
    // Column 5 is where the layouts part: orders and fills have a status there, while the
    // cancellable tab goes straight on to the quantity.
    EXPECT_EQ(titles(orders).value(5), "委托状态");
    EXPECT_EQ(titles(fills).value(5), "成交状态");
}

TEST_F(RecordTabTest, AnEmptyIdAsksNothingAndALongOneIsCut)
{
    CombRecordTab tab(faked(TZ_QryEntrust::tabKind()));
    // An empty string and a null pointer both mean that no position is selected, and then even an
    // explicit refresh asks nothing.
    tab.setPosition("");
    tab.setPosition(nullptr);
    tab.refresh();
    EXPECT_TRUE(g_asked.empty());
    EXPECT_EQ(tab.model()->rowCount(), 0);

    const std::string longId(64, '9');
    tab.setPosition(longId.c_str());
    ASSERT_EQ(g_asked.size(), 1u);
    // At most 63 characters of an id are kept, so the query sees this one of 64 digits without its
    // last digit.
    EXPECT_EQ(g_asked[0], longId.substr(0, 63));
    EXPECT_EQ(tab.model()->rowCount(), 2);
    EXPECT_EQ(cell(tab, 1, 2), "601318");

    // no records: an empty table, no message
    answer(std::vector<ComTradeOrderRecord>{});
    tab.refresh();
    EXPECT_EQ(tab.model()->rowCount(), 0);
    tab.setPosition(nullptr);
    // Still the two queries from before, one from selecting the long id and one from the refresh:
    // clearing the position does not ask.
    EXPECT_EQ(g_asked.size(), 2u);
}

TEST_F(RecordTabTest, OnlyTheShownTabPolls)
{
    QTabWidget tabs;
    auto* other = new QWidget;
    auto* tab = new CombRecordTab(faked(TZ_QryEntrust::tabKind()));
    // Added first, this page is the current one, which leaves the record tab hidden until the test
    // switches to it.
    tabs.addTab(other, "other");
    tabs.addTab(tab, "委托");
    tabs.show();
    QApplication::processEvents();
    tab->setPosition("00000001");   // selecting loads, shown or not
    ASSERT_EQ(g_asked.size(), 1u);
    pollTick(*tab);
    EXPECT_EQ(g_asked.size(), 1u) << "hidden: the tick does nothing";
    tabs.setCurrentWidget(tab);
    EXPECT_EQ(g_asked.size(), 2u) << "showing loads at once";
    pollTick(*tab);
    EXPECT_EQ(g_asked.size(), 3u);
    // An id that is not the poll timer's must not cause a load, even though the tab is visible by
    // now.
    QTimerEvent foreign(tab->pollTimerId() + 1000);
    QCoreApplication::sendEvent(tab, &foreign);
    EXPECT_EQ(g_asked.size(), 3u);
}

TEST_F(RecordTabTest, StatusCodesShowAsTexts)
{
    CombRecordTab orders(faked(TZ_QryEntrust::tabKind()));
    orders.setPosition("00000001");
    EXPECT_EQ(cell(orders, 1, 5), "已确认");

    ComTradeFillRecord fill;
    std::memset(&fill, 0, sizeof fill);
    std::strcpy(fill.code, "600000");
    fill.status = '1';
    // The answer is replaced before the fills tab gets its position, because setPosition loads at
    // once.
    answer(std::vector<ComTradeFillRecord>{fill});
    CombRecordTab fills(faked(TZ_QryBusiness::tabKind()));
    fills.setPosition("00000001");
    ASSERT_EQ(fills.model()->rowCount(), 1);
    EXPECT_EQ(cell(fills, 0, 5), "撤单成交");
    EXPECT_EQ(cell(fills, 0, 2), "600000");
}

TEST_F(RecordTabTest, CopyPutsTheWholeTableOnTheClipboard)
{
    CombRecordTab tab(faked(TZ_QryCancel::tabKind()));
    tab.setPosition("00000001");
    // Only one cell is current, yet the copy has to bring both rows and all columns.
    tab.tableView()->setCurrentIndex(tab.tableView()->model()->index(0, 3));
    QApplication::clipboard()->clear();
    const QList<QAction*> actions = tab.tableView()->findChild<QMenu*>()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "刷新");
    EXPECT_EQ(actions[1]->text(), "复制");
    actions[1]->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains("600000"));
    EXPECT_TRUE(copied.contains("601318"));
    EXPECT_TRUE(copied.contains("A123456789")) << "the last column too";
    EXPECT_GE(copied.split('\n', Qt::SkipEmptyParts).size(), 2);

    // Triggering the refresh action must replace the two rows rather than add to them, so a single
    // row is left.
    answer(std::vector<ComTradeOrderRecord>{order("000001", '2')});
    actions[0]->trigger();
    EXPECT_EQ(tab.model()->rowCount(), 1);
}

// A position opened on the simulated broker through the position manager's own calls, as
// the basket trade does it, and the module window showing it.
class PositionTabsLiveTest : public CombWorld
{
protected:
    void SetUp() override
    {
        CombWorld::SetUp();
        open();
        query = window->lowerArea()->queryArea();
    }
    void advance(int ms)
    {
        // Simulated time moves in steps of 5 ms with the event queue run after each, so what the
        // exchange reports reaches the tabs in between. A wait that is no multiple of 5 is rounded
        // up: 7 becomes 10.
        for (int done = 0; done < ms; done += 5) {
            sim::SimExchange::instance().step(5);
            testkit::processEvents();
        }
    }
    bool advanceUntil(const std::function<bool()>& condition, int maxMs = 10000)
    {
        // The condition is tested before each step and once more for the result, so it must bear
        // being repeated; the callers below use it to reload a tab as well. The default limit
        // allows 2000 steps.
        for (int done = 0; done < maxMs && !condition(); done += 5)
            advance(5);
        return condition();
    }

    // One component that trades at once and one that rests below the market.
    std::string openPosition()
    {
        // a broker session of its own: the module's listed login has none
        login = LoginDemoNormalAccount([this](const std::function<bool()>& c) { return advanceUntil(c); });
        entry.serverId = login.serverId;
        entry.accountType = TZDCTRADE_NORMAL;
        // Points into the fixture's own login member, which therefore has to outlive the use of
        // the entry; a local login would leave the pointer dangling.
        entry.account = &login.account;
        entry.accountCount = 1;
        EXPECT_TRUE(sim::SimExchange::instance().holdPrice("600000", 1, true));
        EXPECT_TRUE(sim::SimExchange::instance().holdPrice("601318", 1, true));
        std::string id = createPosition(QStringLiteral("测试头寸"));
        std::string comId;
        EXPECT_TRUE(TZ_COMPOS_CreateCom(ARB_POS_TYPE, id, 1, comId, ""));
        EXPECT_TRUE(TZ_COMPOS_SetComAccount(ARB_POS_TYPE, id, comId, &entry));
        EXPECT_TRUE(TZ_COMPOS_SetComUseStore(ARB_POS_TYPE, id, comId, false));
        EXPECT_TRUE(TZ_COMPOS_SetComLimitUpDown(ARB_POS_TYPE, id, comId, false, false));
        std::vector<ComEntrustItem> items(2);
        // Clears both items, so that the fields not set below, such as the first one's floatType,
        // are zero.
        std::memset(items.data(), 0, items.size() * sizeof(ComEntrustItem));
        std::strcpy(items[0].code, "600000");
        items[0].market = 1;
        items[0].direction = 1;
        items[0].quantity = 200;
        items[0].priceType = PRICETYPE_LIMITUP;
        std::strcpy(items[1].code, "601318");
        items[1].market = 1;
        items[1].direction = 1;
        items[1].quantity = 300;
        items[1].priceType = 16;    // the fifth bid ...
        items[1].floatType = -5;    // ... five ticks lower: it rests
        EXPECT_TRUE(TZ_COMPOS_ComEntrustOpen(ARB_POS_TYPE, id, comId, items));
        return id;
    }

    TZ_QryPosInfo* summary() const { return static_cast<TZ_QryPosInfo*>(query->tab(TZWnd_QueryTable::Summary)); }
    // The cast is unchecked: Summary is a different class and must be fetched through summary()
    // instead.
    CombRecordTab* recordTab(int index) const { return static_cast<CombRecordTab*>(query->tab(index)); }
    // Looks the row up by the code in column 2, so the tests do not depend on the order of the
    // rows; -1 means that the code is not listed.
    int summaryRowOf(const char* code) const
    {
        TZ_QListView* model = summary()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 2).data().toString() == code)
                return row;
        return -1;
    }
    QString summaryCell(const char* code, int column) const
    {
        return summary()->model()->index(summaryRowOf(code), column).data().toString();
    }
    void summaryTick()
    {
        QTimerEvent event(summary()->refreshTimerId());
        QCoreApplication::sendEvent(summary(), &event);
    }

    TZWnd_QueryTable* query = nullptr;
    DemoAccountLogin login;
    CTZTradeAccountEntry entry;
};

TEST_F(PositionTabsLiveTest, TheSelectedPositionFollowsTheBrokerAndIsRepaired)
{
    const std::string id = openPosition();
    ASSERT_FALSE(id.empty());
    send(WM_COMB_POS_SELECTED, reinterpret_cast<WPARAM>(id.c_str()), 1);
    EXPECT_EQ(query->tabWidget()->currentIndex(), int(TZWnd_QueryTable::Summary));
    ASSERT_EQ(summary()->model()->rowCount(), 2);
    EXPECT_STREQ(summary()->positionId(), id.c_str());
    // The first combination of a position has the position's id with "-01" added, so "00000001"
    // would give "00000001-01".
    EXPECT_EQ(std::string(summary()->combinationId()), id + "-01");

    // the one-second refresh follows the fills
    ASSERT_TRUE(advanceUntil([&] {
        // Each try first refreshes the table, since the cell would otherwise keep the value of the
        // last load.
        summaryTick();
        return summaryCell("600000", 13) == "200";
    }));
    ASSERT_TRUE(advanceUntil([&] {
        summaryTick();
        return summaryCell("601318", 12) == "300";
    })) << "the resting component's orders are pending";
    EXPECT_EQ(summaryCell("601318", 13), "0");
    EXPECT_NE(summary()->findChild<QLabel*>("labelBusinessMoney")->text(), "-");

    // every record tab shows this position, whether shown or not
    for (int index : {TZWnd_QueryTable::Cancellable, TZWnd_QueryTable::Fills, TZWnd_QueryTable::Orders,
                      TZWnd_QueryTable::Log})
        recordTab(index)->setPosition(id.c_str());
    EXPECT_GE(recordTab(TZWnd_QueryTable::Orders)->model()->rowCount(), 2);
    CombRecordTab* fills = recordTab(TZWnd_QueryTable::Fills);
    EXPECT_TRUE(advanceUntil([&] {
        fills->loadRecords();
        return fills->model()->rowCount() >= 1;
    })) << "the broker's fill push";
    EXPECT_GE(recordTab(TZWnd_QueryTable::Log)->model()->rowCount(), 2);
    CombRecordTab* cancellable = recordTab(TZWnd_QueryTable::Cancellable);
    // The order for 600000 is completely filled by now, so only the resting 601318 can still be
    // cancelled.
    ASSERT_EQ(cancellable->model()->rowCount(), 1);
    EXPECT_EQ(cancellable->model()->index(0, 2).data().toString(), "601318");

    // "撤+补" on the resting component: cancelled and entered again at the chosen price
    const int ordersBefore = recordTab(TZWnd_QueryTable::Orders)->model()->rowCount();
    summary()->model()->checkRow(summaryRowOf("601318"), true);
    {
        // The answerer must exist before the click, because the question is asked and answered
        // while click() is still running.
        LibraryBoxAnswerer answerer;
        summary()->findChild<QPushButton*>("btnCancelAdd")->click();
        EXPECT_EQ(answerer.texts, QStringList{"确认进行撤+补操作？"});
    }
    CombRecordTab* orders = recordTab(TZWnd_QueryTable::Orders);
    ASSERT_TRUE(advanceUntil([&] {
        orders->loadRecords();
        return orders->model()->rowCount() > ordersBefore;
    })) << "the re-entered order";
    CombRecordTab* log = recordTab(TZWnd_QueryTable::Log);
    log->loadRecords();
    bool reordered = false;
    for (int row = 0; row < log->model()->rowCount(); ++row) {
        ComTradeLogRecord line;
        // The row's data is a raw record, copied into a local before its kind is read.
        std::memcpy(&line, log->model()->getItemData(row), sizeof line);
        reordered = reordered || line.kind == COMLOG_REORDER_SENT;
    }
    EXPECT_TRUE(reordered);
    summaryTick();
    EXPECT_EQ(summary()->model()->getItemChecked(summaryRowOf("601318")), true) << "the tick stays on its code";
}

TEST_F(PositionTabsLiveTest, DeletingTheCurrentPositionEmptiesEveryTabWithoutAsking)
{
    const std::string id = openPosition();
    ASSERT_FALSE(id.empty());
    // Waits for a fill in the store itself, as the fills tab could not be shown non-empty further
    // down without one. The block is released on each try; the count is a separate variable and
    // stays readable.
    ASSERT_TRUE(advanceUntil([&] {
        char* records = nullptr;
        int count = 0;
        TZ_COMPOS_GetAllComTradeBusinessInfo_1(ARB_POS_TYPE, id, &records, &count);
        TZ_COMPOS_ReleasePtr(&records, 1);
        return count > 0;
    }));
    ArbPositionRecord record;
    ASSERT_TRUE(TZ_COMPOS_GetArbPosInfoByIdentify(ARB_POS_TYPE, id, reinterpret_cast<char*>(&record)));
    send(WM_COMB_POS_ACTIVATED, reinterpret_cast<WPARAM>(&record));
    const int tabsShown[] = {TZWnd_QueryTable::Cancellable, TZWnd_QueryTable::Fills, TZWnd_QueryTable::Orders,
                             TZWnd_QueryTable::Log};
    // All tabs must hold rows before the deletion, or finding them empty afterwards would prove
    // nothing.
    for (int index : tabsShown)
        EXPECT_GT(recordTab(index)->model()->rowCount(), 0) << index;
    ASSERT_GT(summary()->model()->rowCount(), 0);

    // the position is still in the store: an empty table proves that nothing was asked
    send(WM_COMB_POS_DELETED, 0, reinterpret_cast<LPARAM>(id.c_str()));
    for (int index : tabsShown) {
        EXPECT_EQ(recordTab(index)->model()->rowCount(), 0) << index;
        // With its id gone the tab has no position to ask for, so later polls cannot bring the
        // rows back.
        EXPECT_STREQ(recordTab(index)->positionId(), "");
    }
    EXPECT_EQ(summary()->model()->rowCount(), 0);
    EXPECT_EQ(summary()->findChild<QLabel*>("labelEntrustTotalMoney")->text(), "-");
}

} // namespace
