/*
 * Runs the fills tab against scripted records and a hand-driven clock, and checks its form,
 * filters, duplicate handling and timers. A test puts records in fills and either shows the tab or
 * posts an answer; the tab then fetches them through the overridden GetBusinessData(), filters
 * them and fills its table. Timers move only when the clock is advanced and fireDue() is called
 * after it. The fixture leaves the tab hidden behind another page, so tests that expect an answer
 * to be read call showFills() first.
 */
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/query/tabbusinessquery.h"
#include "fundbasket/query/tests/QueryTabTestSupport.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Clock.h"
#include "platform/win32/WindowMessages.h"
#include "viewkit/record/TZTableModel.h"
#include "viewkit/record/TZTableView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a fill with fixed quantity and price, so tests vary just what they check. The exchange
// follows the first digit: "600000" gets 2, shown as SH, and anything else gets 1, so "510300"
// counts as SZ here. The strings are copied without a length check and must fit their fields.
StockFillRecord fillOf(const char* contractNo, const char* fillNo, const char* code, int tradeType, int time = 93000)
{
    StockFillRecord fill;
    std::memset(&fill, 0, sizeof fill);
    std::strcpy(fill.contractNo, contractNo);
    std::strcpy(fill.fillNo, fillNo);
    std::strcpy(fill.code, code);
    fill.exchange = code[0] == '6' ? 2 : 1;
    fill.status = '0';
    fill.tradeType = tradeType;
    fill.date = 20261228;
    fill.time = time;
    fill.fillQty = 100;
    fill.fillPrice = 123456;
    return fill;
}

// The fills tab over fills the test hands out as the business core's last answer, with an
// account that is known at once; requests are counted, not sent.
class ScriptedFillsTab : public TabBusinessQuery
{
public:
    using TabBusinessQuery::TabBusinessQuery;
    ~ScriptedFillsTab() override
    {
        // This body runs before fills is destroyed and before the base destructor, so the base
        // part finds no pointer into the vector.
        m_pBusinessData = nullptr;   // the test's records, not the core's
        m_nBusinessDataCount = 0;
    }

    std::vector<StockFillRecord> fills;
    bool accountKnown = true;
    int requests = 0;
    int reads = 0;

    // A call from the base constructor would not reach this override, because the derived part
    // does not exist yet. That is why the account turns up at the first retry and not at
    // construction.
    int GetTradeAccountInfo() override
    {
        if (accountKnown)
            m_nTradeServerId = 7;
        return accountKnown ? 1 : 0;
    }
    std::int64_t ReqBusinessData(HWND, int, char flag) override
    {
        EXPECT_EQ(flag, '1');
        ++requests;
        return 1;
    }
    // Lends the tab a pointer into fills instead of a copy. Assigning to fills or growing it can
    // move the records, so the pointer holds until the next such change and the tab has to read
    // again after it. An empty list gives a null pointer and a count of 0.
    int GetBusinessData(bool) override
    {
        ++reads;
        m_pBusinessData = fills.empty() ? nullptr : fills.data();
        m_nBusinessDataCount = int(fills.size());
        return m_nBusinessDataCount;
    }

    // The defaults stand for a successful fills answer. Tests look at the result right after the
    // call, so the answer has to be handled by the time this returns.
    void answer(int functionId = TRADE_FUNC_STOCK_FILLS, int result = 0)
    {
        querytabtest::postTradeAnswer(this, functionId, result);
    }

    // Joins the three fields that together identify a fill, in the order of shownRecords(), so a
    // comparison checks both the content and the order.
    QStringList shownKeys() const
    {
        QStringList out;
        for (const StockFillRecord& f : shownRecords())
            out << QStringLiteral("%1/%2/%3").arg(f.contractNo, f.fillNo, f.code);
        return out;
    }
    QLineEdit* codeEdit() const { return findChild<QLineEdit*>("lineEdit"); }
    QComboBox* kindBox() const { return findChild<QComboBox*>("comboBox"); }
};

class FillsTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        config = std::make_unique<ConfigManager>(folder.path());
        // Both own-order filters start switched off; with either one on, the tab would hide fills
        // whose contract number is not in the matching list.
        config->setFunctionSwitch(TabBusinessQuery::ClientOrdersSwitch, false);
        config->setFunctionSwitch(TabBusinessQuery::WindowOrdersSwitch, false);
        tabs.resize(800, 400);
        tabs.addTab(other, QStringLiteral("可撤单"));
        tab = new ScriptedFillsTab(&tabs);
        tab->setConfigManager(config.get());
        tabs.addTab(tab, QStringLiteral("成交"));
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
        // no account is known while the tab is built; the first retry finds the scripted one
        clock.advance(TabBusinessQuery::AccountRetryMs);
        ClockTimer::fireDue();
    }

    // Making the tab current is itself a trigger to read the fills, so a test may set them before
    // this call and needs no answer().
    void showFills() { tabs.setCurrentWidget(tab); testkit::processEvents(); }

    // Members are destroyed in reverse order, so the tab widget and the pages it owns go first,
    // while the configuration and the manual clock they use still exist.
    win32::ManualClock clock;
    win32::ScopedClock useClock{&clock};
    QTemporaryDir folder;
    std::unique_ptr<ConfigManager> config;
    QTabWidget tabs;
    QWidget* other = new QWidget(&tabs);
    ScriptedFillsTab* tab = nullptr;
};

TEST_F(FillsTabTest, FormColumnsAndMenu)
{
    EXPECT_EQ(tab->requests, 1) << "asked once, the account being known";
    EXPECT_EQ(tab->kindBox()->count(), 4);
    EXPECT_EQ(tab->kindBox()->itemText(3), QStringLiteral("其他"));
    TZTableModel* model = tab->tableView()->getTcTableModel();
    EXPECT_EQ(model->getTcRowByteSize(), 476);
    const QStringList titles = {"序号", "时间", "类别", "合同号", "代码", "证券名称", "成交状态", "委托数量",
                                "委托价格", "成交数量", "成交价格", "撤单数量", "成交号", "市场", "日期"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), titles[c]) << c;
    EXPECT_EQ(tab->tableView()->horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(tab->tableView()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QStringList menu;
    for (QAction* a : tab->tableView()->getContextMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{"刷新", "复制"}));

    // the cells as the table shows them, newest first
    tab->fills = {fillOf("11", "f1", "510300", 1, 93000), fillOf("12", "f2", "600000", 2, 100000)};
    showFills();
    const QAbstractItemModel* shown = tab->tableView()->model();
    ASSERT_EQ(shown->rowCount(), 2);
    EXPECT_EQ(shown->index(0, 4).data().toString(), QStringLiteral("600000"));
    EXPECT_EQ(shown->index(0, 2).data().toString(), QStringLiteral("卖出"));
    EXPECT_EQ(shown->index(0, 6).data().toString(), QStringLiteral("普通成交"));
    EXPECT_EQ(shown->index(0, 10).data().toString(), QStringLiteral("12.346"));
    EXPECT_EQ(shown->index(0, 13).data().toString(), QStringLiteral("SH"));
    EXPECT_EQ(shown->index(1, 13).data().toString(), QStringLiteral("SZ"));
}

TEST_F(FillsTabTest, AFillCarriedTwiceShowsOnce)
{
    showFills();
    // the core's list after two answers that both carried fill f1 of order 11
    tab->fills = {fillOf("11", "f1", "510300", 1), fillOf("11", "f2", "510300", 1), fillOf("11", "f1", "510300", 1),
                  fillOf("11", "f1", "510500", 1)};
    tab->answer();
    tab->answer();
    EXPECT_EQ(tab->shownKeys(), (QStringList{"11/f1/510300", "11/f1/510500", "11/f2/510300"}));
    EXPECT_EQ(tab->tableView()->getTcTableModel()->rowCount(), 3);
}

TEST_F(FillsTabTest, KindAndCodeFilters)
{
    showFills();
    tab->fills = {fillOf("1", "a", "600000", 1), fillOf("2", "b", "510300", 2), fillOf("3", "c", "160105", 3),
                  fillOf("4", "d", "000060", 4), fillOf("5", "e", "159919", 1)};
    tab->answer();
    struct Case { const char* code; int kind; QStringList contracts; };
    // Index 0 of the kind box lets everything through, 1 keeps buys, 2 keeps sells, and 3 gathers
    // the remaining trade types, here 3 and 4. The code filter matches anywhere in the code: "60"
    // finds 600000, 160105 and 000060, and adding kind 3 drops the first of them, which is a buy.
    const Case cases[] = {
        {"", 0, {"1", "2", "3", "4", "5"}},
        {"", 1, {"1", "5"}},
        {"", 2, {"2"}},
        {"", 3, {"3", "4"}},
        {"60", 0, {"1", "3", "4"}},
        {"60", 3, {"3", "4"}},
        {"9919", 0, {"5"}},
        {"7", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + std::to_string(c.kind));
        tab->codeEdit()->setText(QString::fromLatin1(c.code));
        tab->kindBox()->setCurrentIndex(c.kind);
        // Rebuilding directly avoids waiting for the typing pause that follows a change of the
        // text.
        tab->updateTable();
        QStringList contracts;
        for (const StockFillRecord& f : tab->shownRecords())
            contracts << QString::fromLatin1(f.contractNo);
        EXPECT_EQ(contracts, c.contracts);
        EXPECT_EQ(tab->tableView()->getTcTableModel()->rowCount(), c.contracts.size());
    }

    // only digits, at most six
    tab->codeEdit()->clear();
    tab->codeEdit()->setFocus();
    // The text is typed because QLineEdit applies a validator to user input and not to setText().
    // Dropping the letters leaves 601234567, cut after six digits.
    QTest::keyClicks(tab->codeEdit(), "6a0b1234567");
    EXPECT_EQ(tab->codeEdit()->text(), QStringLiteral("601234"));
}

TEST_F(FillsTabTest, OwnOrderSwitches)
{
    showFills();
    tab->fills = {fillOf("100", "a", "600000", 1), fillOf("101", "b", "600000", 1), fillOf("1000", "c", "510300", 2),
                  fillOf("102", "d", "510300", 2)};
    tab->answer();
    ASSERT_EQ(tab->shownRecords().size(), 4u);

    config->setFunctionSwitch(TabBusinessQuery::ClientOrdersSwitch, true);
    tab->updateTable();
    // An empty list of own orders means that nothing matches; it does not turn the filter off.
    EXPECT_TRUE(tab->shownRecords().empty()) << "no order of this client today";
    EXPECT_EQ(tab->tableView()->getTcTableModel()->rowCount(), 0);

    config->addEntrustNumber(QStringLiteral("100"));
    config->addEntrustNumber(QStringLiteral("102"));
    tab->updateTable();
    EXPECT_EQ(tab->shownKeys(), (QStringList{"100/a/600000", "102/d/510300"})) << "1000 is not 100";

    // both on: in both lists
    config->setFunctionSwitch(TabBusinessQuery::WindowOrdersSwitch, true);
    tab->updateTable();
    EXPECT_TRUE(tab->shownRecords().empty()) << "no window list yet";
    // The client list holds 100 and 102 and the window list 101 and 102, so just 102 passes both.
    // Once the client switch is off, the window list decides alone and 101 comes back.
    tab->setWindowEntrustSource([] { return std::vector<std::string>{"101", "102"}; });
    tab->updateTable();
    EXPECT_EQ(tab->shownKeys(), (QStringList{"102/d/510300"}));

    config->setFunctionSwitch(TabBusinessQuery::ClientOrdersSwitch, false);
    tab->updateTable();
    EXPECT_EQ(tab->shownKeys(), (QStringList{"101/b/600000", "102/d/510300"}));
}

TEST_F(FillsTabTest, AnswersWhileHiddenWaitForTheTab)
{
    tab->fills = {fillOf("1", "a", "600000", 1)};
    const int readsBefore = tab->reads;
    tab->answer();
    // The unchanged read count shows that a hidden tab does not even fetch the fills, which is
    // stronger than finding its table empty.
    EXPECT_EQ(tab->reads, readsBefore);
    EXPECT_TRUE(tab->shownRecords().empty());

    showFills();
    EXPECT_EQ(tab->shownRecords().size(), 1u) << "showing reads the latest fills";
    EXPECT_EQ(tab->requests, 1) << "without a new request";

    tab->fills.push_back(fillOf("2", "b", "600000", 1));
    tab->answer(TRADE_FUNC_STOCK_FILLS, -1);
    tab->answer(110304, 0);
    EXPECT_EQ(tab->shownRecords().size(), 1u) << "failed answers and other functions change nothing";
    tab->answer();
    EXPECT_EQ(tab->shownRecords().size(), 2u);

    tab->fills.push_back(fillOf("3", "c", "600000", 1));
    // The first menu entry rereads the records by itself: the third fill appears without an answer
    // being posted.
    tab->tableView()->getContextMenu()->actions().at(0)->trigger();
    EXPECT_EQ(tab->shownRecords().size(), 3u) << "刷新";
}

TEST_F(FillsTabTest, TypingRebuildsOnceAfterThePause)
{
    showFills();
    tab->fills = {fillOf("1", "a", "600000", 1), fillOf("2", "b", "510300", 1)};
    tab->answer();
    const int before = tab->rebuildCount();
    tab->codeEdit()->setFocus();
    QTest::keyClicks(tab->codeEdit(), "51");
    // The second burst of typing must restart the pause. Counted from the first keys, 200 + 299 =
    // 499 ms would already be past it, yet no rebuild is expected until a full 300 ms after the
    // last key.
    clock.advance(200);
    ClockTimer::fireDue();
    QTest::keyClicks(tab->codeEdit(), "03");
    clock.advance(299);
    ClockTimer::fireDue();
    EXPECT_EQ(tab->rebuildCount(), before) << "still typing";
    EXPECT_EQ(tab->shownRecords().size(), 2u);
    clock.advance(1);
    ClockTimer::fireDue();
    EXPECT_EQ(tab->rebuildCount(), before + 1);
    EXPECT_EQ(tab->shownKeys(), (QStringList{"2/b/510300"}));
}

TEST_F(FillsTabTest, TheAccountIsAskedForEverySecondUntilKnownThenFillsOnce)
{
    ScriptedFillsTab waiting;
    // The flag is cleared before the clock moves, so the first retry already fails. This tab has
    // its own request counter, apart from the fixture's tab, which lives on the same clock.
    waiting.accountKnown = false;
    // no account at construction: nothing asked yet
    EXPECT_EQ(waiting.requests, 0);
    for (int second = 0; second < 3; ++second) {
        clock.advance(TabBusinessQuery::AccountRetryMs);
        ClockTimer::fireDue();
    }
    EXPECT_EQ(waiting.requests, 0);
    waiting.accountKnown = true;
    // One millisecond short of the next retry nothing may happen, although the account is already
    // known: the tab learns of it at a retry, not when the flag changes.
    clock.advance(TabBusinessQuery::AccountRetryMs - 1);
    ClockTimer::fireDue();
    EXPECT_EQ(waiting.requests, 0);
    clock.advance(1);
    ClockTimer::fireDue();
    EXPECT_EQ(waiting.requests, 1);
    // Ten more periods pass without another request, so finding the account must end the retries.
    clock.advance(10 * TabBusinessQuery::AccountRetryMs);
    ClockTimer::fireDue();
    testkit::processEvents();
    EXPECT_EQ(waiting.requests, 1) << "once in the tab's life";
}

} // namespace
