/*
 * Drives the cancellable-orders tab through its own widgets and checks what it shows, stores,
 * cancels and enters again. The fixture builds the tab over scripted trade and market data, leaves
 * another page current, and lets each test choose when the tab is shown, answered or moved on by a
 * second. Message boxes are answered by a script, and sent batches are read back from the scripted
 * core. The last two tests use the window's real message bridge to see which answers reach the
 * trade worker.
 */
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/query/tabcancel.h"
#include "fundbasket/query/tests/CancelTabSupport.h"
#include "fundbasket/query/tests/QueryTabTestSupport.h"
#include "fundbasket/tests/TradeWorkerSupport.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Clock.h"
#include "platform/win32/WindowMessages.h"
#include "viewkit/record/TZTableModel.h"
#include "viewkit/record/TZTableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace canceltest;
using tradeworkertest::ScriptedBoxes;

// The scripted core around the real tab, with the link states and the deployment setting turned
// into fields, so that a test can change them between two clicks.
class ScriptedCancelTab : public ScriptedCore<TabCancel>
{
public:
    using ScriptedCore<TabCancel>::ScriptedCore;

    bool tradeUp = true;
    bool marketUp = true;
    // With -1 a cancellation fill is matched by its contract number; 1 also lets the report number
    // tie a fill to its order.
    int reEntrust = -1;

    // The posted answer carries no records. The tab fetches them through GetCancelData, so
    // cancellable must be filled before the call.
    void answer(int functionId = TRADE_FUNC_STOCK_CANCELLABLE, int result = 0)
    {
        querytabtest::postTradeAnswer(this, functionId, result);
    }
    // Looks up a form widget by object name; null when no child has both that name and type.
    template <typename T>
    T* child(const char* name) const
    {
        return findChild<T*>(QString::fromLatin1(name));
    }
    TZTableModel* model() const { return tableView()->getTcTableModel(); }
    // Numbers in the order of the tab's records, which is not the order on screen, where the view
    // sorts by time.
    QStringList shownNumbers() const
    {
        QStringList out;
        for (const CTZStockAnsFun0304& record : shownRecords())
            out << QString::fromLatin1(record.contractNo);
        return out;
    }
    // Returns a row of the source model, not of the sorted view, and -1 for an unknown number. The
    // row's raw bytes are read as an order record; the local copy keeps them alive during the
    // comparison.
    int rowOf(const char* entrustNo) const
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            const QByteArray bytes = model()->getByteRow(row);
            if (std::strcmp(reinterpret_cast<const CTZStockAnsFun0304*>(bytes.constData())->contractNo, entrustNo) == 0)
                return row;
        }
        return -1;
    }
    void check(std::initializer_list<const char*> numbers)
    {
        for (const char* number : numbers)
            model()->checkRow(rowOf(number), true);
    }
    int checkedCount() const { return model()->getAllRowCheck().count(true); }

protected:
    bool tradeLinkUp() override { return tradeUp; }
    bool marketLinkUp() override { return marketUp; }
    int reEntrustSetting() const override { return reEntrust; }
};

// Places the real tab first but leaves the other page current, so a test starts with the tab
// built, its account known, and nothing loaded yet.
class CancelTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Data")));
        config = std::make_unique<ConfigManager>(folder.path());
        // Written out explicitly so that the tests don't depend on the store's defaults:
        // confirmation is asked, no order filter applies, and both limit boxes start clear.
        for (unsigned index : {TabCancel::NoConfirmSwitch, TabCancel::ClientOrdersSwitch, TabCancel::WindowOrdersSwitch,
                               TabCancel::NoTradeAtLimitUpSwitch, TabCancel::NoTradeAtLimitDownSwitch})
            config->setFunctionSwitch(index, false);
        tabs.resize(1000, 400);
        tab = new ScriptedCancelTab(&tabs);
        tab->setConfigManager(config.get());
        tab->setWorkers(&trade, nullptr, &uiData);
        tabs.addTab(tab, QStringLiteral("可撤单"));
        tabs.addTab(other, QStringLiteral("委托"));
        // The first page added became current, so the other one is chosen before the window is
        // shown; otherwise the tab would get its first show here, before the codes and quotes
        // exist.
        tabs.setCurrentWidget(other);
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
        // no account is known while the tab is built; the first retry finds the scripted one
        clock.advance(TabCancel::AccountRetryMs);
        // Runs the account retry; this is where the one cancel-data request counted in the first
        // test comes from.
        ClockTimer::fireDue();
        // The order matters to tests that index quotes: 0 is 600000, 1 is 510300, 2 is 000001 and
        // 3 is 159919.
        for (const char* code : {"600000", "510300", "000001", "159919"}) {
            tab->codes.push_back(codeOf(code));
            tab->quotes.push_back(snapshotOf(code));
        }
    }

    void showTab()
    {
        tabs.setCurrentWidget(tab);
        testkit::processEvents();
    }
    // Fills the records before showing the tab, since the show as well as the answer can read
    // them.
    void load(std::vector<CTZStockAnsFun0304> records)
    {
        tab->cancellable = std::move(records);
        showTab();
        tab->answer();
    }
    // Runs one round of the tab's per-second work; no real time passes.
    void second()
    {
        clock.advance(1000);
        ClockTimer::fireDue();
        testkit::processEvents();
    }
    // a double click as the view takes it: the press that chooses the cell, then the double click
    void doubleClick(int viewRow)
    {
        QWidget* viewport = tab->tableView()->viewport();
        // Takes a row of the sorted view. Column 4 holds the code, away from the check column 0,
        // so the press chooses a row without hitting a check box.
        const QPoint centre = tab->tableView()->visualRect(tab->tableView()->model()->index(viewRow, 4)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
        testkit::processEvents();
    }
    QPushButton* cancelButton() const { return tab->child<QPushButton>("btnCancel"); }
    QPushButton* reEntrustButton() const { return tab->child<QPushButton>("btnReEntrust"); }

    win32::ManualClock clock;
    win32::ScopedClock useClock{&clock};
    QTemporaryDir folder;
    // Declared before tabs, like the worker and the UI data, so these objects outlive the tab,
    // which tabs deletes as its child.
    std::unique_ptr<ConfigManager> config;
    TestTradeOperate trade;
    UiDataManager uiData;
    QTabWidget tabs;
    QWidget* other = new QWidget(&tabs);
    ScriptedCancelTab* tab = nullptr;
};

TEST_F(CancelTabTest, FormListsAndColumns)
{
    EXPECT_EQ(tab->cancelDataRequests, 1) << "asked once the account was known";
    auto* prices = tab->child<QComboBox>("boxPriceType");
    auto* floats = tab->child<QComboBox>("boxFloatType");
    ASSERT_EQ(prices->count(), 24);
    ASSERT_EQ(floats->count(), 11);
    // Each entry pairs a list position with the code used for pricing. Position 0 is code 23 and
    // the positions after it are one above their code: 1 gives 0, 12 gives 11, 23 gives 22. The 24
    // entries are the automatic choice, two limits, ten asks, the latest price and ten bids.
    struct Item { int index; const char* text; int code; };
    const Item priceItems[] = {{0, "自动盘口", 23}, {1, "涨停价", 0}, {2, "卖⑩", 1}, {11, "卖①", 10},
                               {12, "最新", 11},   {13, "买①", 12}, {22, "买⑩", 21}, {23, "跌停价", 22}};
    for (const Item& item : priceItems) {
        EXPECT_EQ(prices->itemText(item.index), QString::fromUtf8(item.text));
        EXPECT_EQ(TabCancel::priceTypeOfIndex(item.index), item.code) << item.index;
    }
    const Item floatItems[] = {{0, "上浮20", 20}, {4, "上浮1", 1}, {5, "不浮动", 0}, {6, "下浮1", -1}, {10, "下浮20", -20}};
    for (const Item& item : floatItems) {
        EXPECT_EQ(floats->itemText(item.index), QString::fromUtf8(item.text));
        EXPECT_EQ(TabCancel::floatTicksOfIndex(item.index), item.code) << item.index;
    }
    EXPECT_EQ(TabCancel::priceTypeOfIndex(-1), -1);
    EXPECT_EQ(TabCancel::priceTypeOfIndex(24), -1);
    // A position outside the list gives -200 here, because -1 is a real value: position 6, one
    // tick down.
    EXPECT_EQ(TabCancel::floatTicksOfIndex(11), -200);

    const QStringList titles = {"全选", "序号", "时间", "类别", "代码", "证券名称", "委托数量",
                                "委托价格", "成交数量", "成交价格", "撤单数量", "合同号", "股东代码"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(tab->model()->headerData(c, Qt::Horizontal).toString(), titles[c]) << c;
    EXPECT_EQ(tab->model()->getTcRowByteSize(), 588);
    EXPECT_EQ(tab->model()->getCheckCompareColumn(), 11);
    EXPECT_EQ(tab->tableView()->horizontalHeader()->sortIndicatorSection(), 2);
    EXPECT_EQ(tab->tableView()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QStringList menu;
    for (QAction* a : tab->tableView()->getContextMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{"撤单", "刷新", "复制"}));

    load({orderOf("11", "600000", 1, 1000, 93000), orderOf("12", "510300", 2, 500, 100000)});
    const QAbstractItemModel* shown = tab->tableView()->model();
    ASSERT_EQ(shown->rowCount(), 2);
    // The order of 10:00:00 stands above the one of 9:30:00 although it was loaded second.
    EXPECT_EQ(shown->index(0, 4).data().toString(), QStringLiteral("510300")) << "newest first";
    EXPECT_EQ(shown->index(0, 3).data().toString(), QStringLiteral("卖出"));
    EXPECT_EQ(shown->index(0, 7).data().toString(), QStringLiteral("1.234"));
    EXPECT_EQ(shown->index(0, 11).data().toString(), QStringLiteral("12"));
    EXPECT_EQ(shown->index(1, 12).data().toString(), QStringLiteral("A880001001"));
}

TEST_F(CancelTabTest, ChoicesAreStoredAndTheLimitBoxesWriteTheirSwitches)
{
    auto* prices = tab->child<QComboBox>("boxPriceType");
    auto* floats = tab->child<QComboBox>("boxFloatType");
    // Position 23 is limit-down with code 22, and float position 2 is five ticks up. The store
    // below keeps the positions, 23 and 2, not the codes.
    prices->setCurrentIndex(23);
    floats->setCurrentIndex(2);
    EXPECT_EQ(tab->reEntry().priceType(), 22);
    EXPECT_EQ(tab->reEntry().floatTicks(), 5);
    tab->child<QCheckBox>("boxCheckAll")->setChecked(true);
    const ChaseSettings stored = config->chaseSettings();
    // Unary plus makes a temporary value, so the macro binds no reference to the record's field
    // and prints a small integer as a number, not a character.
    EXPECT_EQ(+stored.priceTypeIndex, 23);
    EXPECT_EQ(+stored.floatIndex, 2);
    EXPECT_EQ(+stored.selectAll, 1);

    tab->child<QCheckBox>("boxUpNoTrade")->setChecked(true);
    EXPECT_TRUE(config->functionSwitch(TabCancel::NoTradeAtLimitUpSwitch));
    EXPECT_FALSE(config->functionSwitch(TabCancel::NoTradeAtLimitDownSwitch));
    tab->child<QCheckBox>("boxDownNoTrade")->setChecked(true);
    EXPECT_TRUE(config->functionSwitch(TabCancel::NoTradeAtLimitDownSwitch));

    // a new tab over the same store starts with them, and the destructor writes the file
    {
        ScriptedCancelTab again;
        again.setConfigManager(config.get());
        EXPECT_TRUE(again.child<QCheckBox>("boxUpNoTrade")->isChecked());
        EXPECT_TRUE(again.child<QCheckBox>("boxDownNoTrade")->isChecked());
    }
    // A second manager over the same folder has to read the file, so these values show that the
    // choices reached the disk and not just the first manager's memory.
    ConfigManager reread(folder.path());
    EXPECT_EQ(+reread.chaseSettings().priceTypeIndex, 23);
    EXPECT_TRUE(reread.functionSwitch(TabCancel::NoTradeAtLimitUpSwitch));
}

// Trade type 3 is a creation, which can be double-clicked but is left out of the batch. The
// question still comes first; after it nothing is sent, and the row loses its check without a
// further message.
TEST_F(CancelTabTest, ADoubleClickedCreationIsUncheckedAndNothingIsSent)
{
    load({orderOf("21", "510300", 3), orderOf("22", "600000", 1)});
    ScriptedBoxes boxes;
    // the view sorts by time; find the creation's row there by its entrust number
    int viewRow = -1;
    for (int r = 0; r < tab->tableView()->model()->rowCount(); ++r)
        if (tab->tableView()->model()->index(r, 11).data().toString() == QLatin1String("21"))
            viewRow = r;
    // A row of -1 would give an invalid index, and the clicks would land outside the wanted row.
    ASSERT_GE(viewRow, 0);
    doubleClick(viewRow);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("确定对选中可撤单进行撤单操作?")}) << "nothing after the question";
    EXPECT_TRUE(tab->cancelBatches.empty());
    EXPECT_EQ(tab->checkedCount(), 0);

    // a double click on the buy cancels that one only
    for (int r = 0; r < tab->tableView()->model()->rowCount(); ++r)
        if (tab->tableView()->model()->index(r, 11).data().toString() == QLatin1String("22"))
            viewRow = r;
    tab->check({"21"});
    doubleClick(viewRow);
    ASSERT_EQ(tab->cancelBatches.size(), 1u);
    ASSERT_EQ(tab->cancelBatches[0].size(), 1u);
    EXPECT_STREQ(tab->cancelBatches[0][0].contractNo, "22");
}

TEST_F(CancelTabTest, OwnOrderSwitchesAndOneRowPerEntrustNumber)
{
    load({orderOf("31", "600000", 1), orderOf("32", "600000", 2), orderOf("31", "510300", 1), orderOf("300", "000001", 1)});
    // The numbers are ordered as text, so 300 comes before 31. The second record numbered 31 is
    // dropped, and the next check shows that the one for 600000 was kept.
    EXPECT_EQ(tab->shownNumbers(), (QStringList{"300", "31", "32"})) << "the first record of 31 only";
    EXPECT_STREQ(tab->shownRecords()[1].code, "600000");
    EXPECT_EQ(tab->model()->rowCount(), 3);

    config->setFunctionSwitch(TabCancel::ClientOrdersSwitch, true);
    tab->updateTable();
    EXPECT_TRUE(tab->shownNumbers().isEmpty()) << "no order of this client today";
    EXPECT_EQ(tab->model()->rowCount(), 0);
    {
        ScriptedBoxes boxes;
        cancelButton()->click();
        testkit::processEvents();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("请选择需要撤销的委托单")})
            << "the loaded records pass the empty-list check";
    }
    config->addEntrustNumber(QStringLiteral("32"));
    // 3 is the beginning of 31, 32 and 300; none of them may appear through it, so numbers are
    // compared whole.
    config->addEntrustNumber(QStringLiteral("3"));
    tab->updateTable();
    EXPECT_EQ(tab->shownNumbers(), QStringList{"32"});

    config->setFunctionSwitch(TabCancel::ClientOrdersSwitch, false);
    config->setFunctionSwitch(TabCancel::WindowOrdersSwitch, true);
    tab->updateTable();
    EXPECT_TRUE(tab->shownNumbers().isEmpty()) << "nothing sent from this window yet";
    trade.addWindowEntrustNo("32");
    trade.addWindowEntrustNo("99");
    // 99 is not among the cancellable orders and adds no row. 300 is sent after 32 and is listed
    // after it, unlike in the unfiltered list, where it came first.
    trade.addWindowEntrustNo("300");
    tab->updateTable();
    EXPECT_EQ(tab->shownNumbers(), (QStringList{"32", "300"})) << "in sending order";

    config->setFunctionSwitch(TabCancel::ClientOrdersSwitch, true);
    tab->updateTable();
    EXPECT_EQ(tab->shownNumbers(), QStringList{"32"}) << "both switches: in both lists";
}

// Fixes the order of the checks behind both buttons: trade link, market link for re-entry, an
// empty list, then no checked row. A failing check shows its own message before any question is
// asked.
TEST_F(CancelTabTest, TheButtonChecksComeFirst)
{
    struct Case
    {
        bool tradeUp;
        bool marketUp;
        bool loaded;
        bool checked;
        // A null text means the button passes its checks and reaches the confirmation question,
        // which the test answers with Cancel so that nothing is sent.
        const char* cancelText;
        const char* reEntryText;
    };
    const Case cases[] = {
        {false, true, true, true, "交易服务器连接异常,不允许交易", "交易服务器连接异常,不允许交易"},
        {true, false, true, true, nullptr, "行情服务器连接异常,不允许交易"},
        {true, true, false, false, "没有可撤单数据,无法进行撤单操作", "没有可撤单数据,无法进行追单操作"},
        {true, true, true, false, "请选择需要撤销的委托单", "请选择需要重追的委托单"},
    };
    showTab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reEntryText);
        tab->cancellable.clear();
        if (c.loaded)
            tab->cancellable = {orderOf("41", "600000", 1)};
        // Answered for every case, so the empty list of the third case clears the row checked in
        // the second, and the fourth starts with 41 unchecked.
        tab->answer();
        tab->tradeUp = c.tradeUp;
        tab->marketUp = c.marketUp;
        for (bool reEnter : {false, true}) {
            if (c.checked)
                tab->check({"41"});
            const char* expected = reEnter ? c.reEntryText : c.cancelText;
            ScriptedBoxes boxes;
            if (!expected)
                boxes.press(QMessageBox::Cancel);   // the question
            (reEnter ? reEntrustButton() : cancelButton())->click();
            testkit::processEvents();
            // Stops here when no box was shown, because front() on an empty list is undefined.
            ASSERT_FALSE(boxes.texts.isEmpty());
            if (expected)
                EXPECT_EQ(boxes.texts.front(), QString::fromUtf8(expected));
            else
                EXPECT_EQ(boxes.texts.front(), QStringLiteral("确定对选中可撤单进行撤单操作?"));
            EXPECT_EQ(boxes.titles.front(), QStringLiteral("提示"));
        }
    }
    EXPECT_TRUE(tab->cancelBatches.empty());
}

TEST_F(CancelTabTest, ASecondQuestionWhileABoxIsOpenIsAnsweredCancel)
{
    load({orderOf("51", "600000", 1)});
    tab->check({"51"});
    ScriptedBoxes boxes;
    int inner = 0;
    // Runs while the first box is open. onCancel asks its own question, which opens no second box
    // and counts as Cancel, so the checked row stays checked. The box must then be closed here, or
    // showMessage would not return.
    boxes.act([&](QMessageBox* box) {
        tab->onCancel();   // its question is refused at once
        inner = tab->checkedCount();
        box->button(QMessageBox::Ok)->click();
    });
    TabCancel::showMessage(tab, QStringLiteral("另一个提示"), QMessageBox::Ok);
    testkit::processEvents();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("另一个提示")});
    EXPECT_TRUE(tab->cancelBatches.empty()) << "nothing cancelled";
    EXPECT_EQ(inner, 1) << "the checks stay";
    // The open mark is taken back once the box closes, so later questions are asked again.
    EXPECT_FALSE(TabCancel::isMessageOpen());
}

TEST_F(CancelTabTest, CancelSendsTheCheckedRowsAndRegistersTheRequest)
{
    load({orderOf("61", "600000", 1, 1000), orderOf("62", "510300", 2, 500), orderOf("63", "000001", 1)});
    config->setFunctionSwitch(TabCancel::NoConfirmSwitch, true);
    tab->check({"61", "63"});
    ScriptedBoxes boxes;
    cancelButton()->click();
    testkit::processEvents();
    EXPECT_TRUE(boxes.texts.isEmpty()) << "switch 1: no question";
    ASSERT_EQ(tab->cancelBatches.size(), 1u);
    ASSERT_EQ(tab->cancelBatches[0].size(), 2u);
    // 62 was loaded but not checked, so the batch holds 61 and 63 in list order.
    EXPECT_STREQ(tab->cancelBatches[0][0].contractNo, "61");
    EXPECT_STREQ(tab->cancelBatches[0][1].contractNo, "63");
    // 500 is the first key the scripted core hands out; the worker keeps it to tie the later
    // answer to this request.
    EXPECT_EQ(trade.entrustRequestIds(), (std::vector<qint64>{500}));
    EXPECT_TRUE(trade.logTexts().contains(QStringLiteral("证券撤单,合同号: 61 代码: 600000 撤单数量: 1000  委托价格: 1.234")))
        << trade.logTexts().join('\n').toStdString();
    EXPECT_EQ(tab->checkedCount(), 0);
    EXPECT_TRUE(tab->reEntry().pending().empty()) << "no re-entry for a plain cancel";

    // the context menu's "撤单" does the same
    tab->check({"62"});
    tab->tableView()->getContextMenu()->actions().at(0)->trigger();
    ASSERT_EQ(tab->cancelBatches.size(), 2u);
    EXPECT_STREQ(tab->cancelBatches[1][0].contractNo, "62");
}

TEST_F(CancelTabTest, PreparationFailureKeepsTheChecksAndASendFailureClearsThem)
{
    load({orderOf("71", "600000", 1), orderOf("72", "600000", 1)});
    config->setFunctionSwitch(TabCancel::NoConfirmSwitch, true);
    tab->check({"71", "72"});
    // Preparation fails before anything is sent, so the two checks survive and the second half of
    // the test can use them without checking again.
    tab->prepareCancelFails = true;
    {
        ScriptedBoxes boxes;
        cancelButton()->click();
        testkit::processEvents();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("委托撤单数据准备失败,不允许进行撤单操作")});
    }
    EXPECT_EQ(tab->checkedCount(), 2);

    tab->prepareCancelFails = false;
    tab->sendCancelFails = true;
    {
        ScriptedBoxes boxes;
        // Uses the re-entry button to show that a cancel which could not be sent leaves no order
        // waiting for a cancellation fill. By then the checks are gone and no request is
        // registered.
        reEntrustButton()->click();
        testkit::processEvents();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("发送委托撤单数据失败")});
    }
    EXPECT_EQ(tab->checkedCount(), 0);
    EXPECT_TRUE(trade.entrustRequestIds().empty());
    EXPECT_TRUE(tab->reEntry().pending().empty()) << "nothing to wait for";
}

TEST_F(CancelTabTest, LimitBoxesStopCancelAndReEntry)
{
    // The limit test compares the latest price with the snapshot's own limits, so setting last to
    // 132000 puts 600000 at its limit-up, and 108000 puts 000001 at its limit-down.
    tab->quotes[0].last = tab->quotes[0].limitUp;   // 600000 at its limit-up
    tab->quotes[2].last = tab->quotes[2].limitDown; // 000001 at its limit-down
    load({orderOf("81", "600000", 1), orderOf("82", "000001", 2), orderOf("83", "159919", 1)});
    config->setFunctionSwitch(TabCancel::NoConfirmSwitch, true);
    tab->child<QCheckBox>("boxUpNoTrade")->setChecked(true);

    tab->check({"81"});
    cancelButton()->click();
    EXPECT_TRUE(tab->cancelBatches.empty());
    EXPECT_TRUE(trade.logTexts().contains(QStringLiteral("错误日志:代码[600000],市场[SH],勾选涨停不撤追按钮,不委托")));
    EXPECT_EQ(tab->checkedCount(), 1) << "an empty batch leaves the rows checked";

    // 81 is still checked from the refused cancel, so it needs no new check. The limit box also
    // keeps it out of the re-entry list.
    reEntrustButton()->click();
    EXPECT_TRUE(tab->cancelBatches.empty());
    EXPECT_TRUE(tab->reEntry().pending().empty()) << "neither cancelled nor re-entered";

    // the limit-down box decides the limit-down record; a record without snapshot is kept
    tab->quotes.erase(tab->quotes.begin() + 3);
    tab->check({"82", "83"});
    cancelButton()->click();
    // Both go out: 000001 is at limit-down but that box is still clear, and 159919 has no snapshot
    // to compare with. 81 stays held back by the limit-up box.
    ASSERT_EQ(tab->cancelBatches.size(), 1u);
    EXPECT_EQ(tab->cancelBatches[0].size(), 2u);
    tab->child<QCheckBox>("boxDownNoTrade")->setChecked(true);
    tab->check({"82", "83"});
    cancelButton()->click();
    ASSERT_EQ(tab->cancelBatches.size(), 2u);
    // With the limit-down box set, 000001 drops out of the same selection, and the rest of the
    // batch is still sent.
    ASSERT_EQ(tab->cancelBatches[1].size(), 1u);
    EXPECT_STREQ(tab->cancelBatches[1][0].code, "159919");
    EXPECT_TRUE(trade.logTexts().contains(QStringLiteral("错误日志:代码[000001],市场[SZ],勾选跌停不撤追按钮,不委托")));

    tab->child<QCheckBox>("boxUpNoTrade")->setChecked(false);
    tab->check({"81"});
    cancelButton()->click();
    ASSERT_EQ(tab->cancelBatches.size(), 3u);
    EXPECT_STREQ(tab->cancelBatches[2][0].contractNo, "81");
}

TEST_F(CancelTabTest, SnapshotsAreAskedWhenTheNumberOfRecordsChanges)
{
    // Lets the market side finish its delayed set-up first, so that the loaded list can subscribe
    // its codes.
    clock.advance(TabCancel::MarketSetUpMs);
    ClockTimer::fireDue();
    load({orderOf("91", "600000", 1), orderOf("92", "600000", 2), orderOf("93", "000001", 1)});
    ASSERT_EQ(tab->snapshotRequests, 1);
    // Three records name two codes. The subscription is ordered by code, 000001 before 600000, not
    // by the order of the records.
    ASSERT_EQ(tab->lastSubscription.size(), 2u) << "each code once";
    EXPECT_STREQ(tab->lastSubscription[0].code, "000001");
    EXPECT_EQ(+tab->lastSubscription[0].market, 0);
    EXPECT_STREQ(tab->lastSubscription[1].code, "600000");
    EXPECT_EQ(+tab->lastSubscription[1].market, 1);

    // The codes differ from the first list but the count is three again, and the count alone
    // decides: the rows change while the subscription stays.
    tab->cancellable = {orderOf("94", "510300", 1), orderOf("95", "159919", 2), orderOf("96", "000001", 1)};
    tab->answer();
    EXPECT_EQ(tab->snapshotRequests, 1) << "same count: no new subscription";
    EXPECT_EQ(tab->shownNumbers(), (QStringList{"94", "95", "96"}));

    tab->cancellable.pop_back();
    tab->answer();
    // Two records now instead of three, so the codes are subscribed again.
    EXPECT_EQ(tab->snapshotRequests, 2);
    EXPECT_EQ(tab->lastSubscription.size(), 2u);

    // answers while another tab is current, and failed ones, are left for later
    tabs.setCurrentWidget(other);
    // The list grows to three while the tab is hidden. The answer causes no request then; the
    // count is noticed at the next show.
    tab->cancellable.push_back(orderOf("97", "600000", 1));
    tab->answer();
    tabs.setCurrentWidget(tab);
    EXPECT_EQ(tab->snapshotRequests, 3) << "the show subscribes the snapshots of the latest list";
    EXPECT_EQ(tab->lastSubscription.size(), 3u);
    tab->answer(TRADE_FUNC_STOCK_CANCELLABLE, -1);
    EXPECT_EQ(tab->snapshotRequests, 3);
    EXPECT_EQ(tab->shownNumbers().size(), 3) << "the show reads the latest list";
    tabs.setCurrentWidget(other);
    tabs.setCurrentWidget(tab);
    EXPECT_EQ(tab->snapshotRequests, 3) << "shown again with the same count: no new subscription";
}

TEST_F(CancelTabTest, TheMonitorPriceUpdatesTheEstimateForShenzhenAndShanghaiEtfs)
{
    auto* monitor = tab->child<QDoubleSpinBox>("boxMonitor");
    EXPECT_EQ(monitor->value(), 0.0);
    struct Case { const char* etf; double price; bool estimated; };
    // The prices are exact in binary, so the stored value can be compared with ==. Three codes
    // cause an estimate on editing; 560010 stores its price without one.
    const Case cases[] = {{"159919", 1.5, true}, {"510300", 2.25, true}, {"588000", 3.0, true}, {"560010", 4.125, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.etf);
        uiData.setCurrentEtfCode(QByteArray(c.etf));
        const int before = tab->forecastCount();
        monitor->setValue(c.price);
        // setValue alone does not emit editingFinished, so the test emits it as leaving the box
        // would.
        emit monitor->editingFinished();
        EXPECT_EQ(tab->forecastCount(), before + (c.estimated ? 1 : 0));
        EXPECT_EQ(+config->chaseSettings().monitorPrice, c.price) << "stored in every case";
        EXPECT_EQ(tab->child<QLabel>("labelForcastEarn")->text(), QStringLiteral("-")) << "an ETF without components";
    }

    // the estimate follows the current ETF every second while the tab is shown
    showTab();
    int before = tab->forecastCount();
    second();
    // The current ETF is still 560010, which editing the price left without an estimate; the timed
    // estimate runs for it all the same.
    EXPECT_EQ(tab->forecastCount(), before + 1);
    tabs.setCurrentWidget(other);
    before = tab->forecastCount();
    second();
    EXPECT_EQ(tab->forecastCount(), before);

    // without a current ETF nothing happens, not even the store
    uiData.setCurrentEtfCode(QByteArray());
    monitor->setValue(9.0);
    emit monitor->editingFinished();
    // 4.125 is the price of the last case; the 9.0 just entered was not written.
    EXPECT_EQ(+config->chaseSettings().monitorPrice, 4.125);
}

// A re-entry has two halves: the cancel goes out at once, and the new order follows when a poll
// finds the cancellation fill of that order. Until then its number stays pending.
TEST_F(CancelTabTest, ReEntryWaitsForTheCancellationFillEverySecond)
{
    load({orderOf("101", "600000", 1, 1250), orderOf("102", "510300", 1, 800)});
    tab->check({"101", "102"});
    ScriptedBoxes boxes;
    boxes.press(QMessageBox::Ok);
    reEntrustButton()->click();
    testkit::processEvents();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("确定对选中可撤单进行撤单重下操作?")});
    ASSERT_EQ(tab->cancelBatches.size(), 1u);
    EXPECT_EQ(tab->reEntry().pending(), (std::vector<std::string>{"101", "102"}));
    EXPECT_EQ(tab->fillReads, 1) << "one poll at once";
    EXPECT_EQ(tab->checkedCount(), 0);

    // 102's cancel was refused (it filled): no cancellation fill ever comes for it
    tab->fills = {cancelFillOf("102", "510300", 1, 800, '0')};
    second();
    second();
    // One read at the click and one for each of the two seconds.
    EXPECT_EQ(tab->fillReads, 3) << "read every second";
    EXPECT_TRUE(tab->orderBatches.empty());

    // Chosen after the button was pressed, yet used for the new order: the price is worked out
    // when the fill is found, not at the click.
    tab->child<QComboBox>("boxPriceType")->setCurrentIndex(13);   // bid one
    tab->child<QComboBox>("boxFloatType")->setCurrentIndex(3);    // two ticks up
    tab->fills.push_back(cancelFillOf("101", "600000", 1, 1250));
    second();
    ASSERT_EQ(tab->orderBatches.size(), 1u);
    // The cancelled 1250 becomes 1300, a whole number of hundreds.
    EXPECT_EQ(std::int64_t(tab->orderBatches[0][0].quantity), 1300);
    // Bid one is 123300 and two ticks add 20, so one tick here is 10 ten-thousandths, or 0.001.
    EXPECT_EQ(std::int64_t(tab->orderBatches[0][0].price), 123320);
    EXPECT_EQ(tab->reEntry().pending(), (std::vector<std::string>{"102"}));
    second();
    EXPECT_EQ(tab->orderBatches.size(), 1u) << "re-entered once";
    // Three reads before, then one in each of the last two seconds. 102 is still pending, which
    // keeps the reads coming.
    EXPECT_EQ(tab->fillReads, 5) << "the refused one keeps the polling going";
}

// The fill carries another contract number, X111, and shares just the report number R111 with the
// order. It counts as the order's cancellation when the setting is 1 and is passed over when it is
// -1.
TEST_F(CancelTabTest, TheSecondReferenceFollowsTheDeploymentSetting)
{
    CTZStockAnsFun0304 order = orderOf("111", "600000", 1, 300);
    std::strcpy(order.reportNo, "R111");
    tab->orders = {order};
    // Aims the core's order list at the record with the report number; filling the vector alone
    // would leave that list empty.
    tab->useRecords();
    load({order});
    config->setFunctionSwitch(TabCancel::NoConfirmSwitch, true);
    StockFillRecord fill = cancelFillOf("X111", "600000", 1, 300);
    std::strcpy(fill.reportNo, "R111");
    tab->fills = {fill};
    tab->check({"111"});
    reEntrustButton()->click();
    second();
    EXPECT_TRUE(tab->orderBatches.empty());
    // Changed after the click and effective at the next poll, so the setting is read while polling
    // and not stored with the pending order.
    tab->reEntrust = 1;
    second();
    ASSERT_EQ(tab->orderBatches.size(), 1u);
    EXPECT_EQ(std::int64_t(tab->orderBatches[0][0].quantity), 300);
}

TEST_F(CancelTabTest, OtherAnswersAreTakenAndNothingBreaksWithoutAHub)
{
    // The show finds an empty list; the record is added afterwards. The three answers are not for
    // the cancellable list, so none of them brings it in, and the menu's refresh does.
    showTab();
    tab->cancellable = {orderOf("121", "600000", 1)};
    tab->answer(TRADE_FUNC_STOCK_ENTRUST, -1);
    tab->answer(TRADE_FUNC_STOCK_CANCEL, 0);
    tab->answer(TRADE_FUNC_STOCK_FILLS, 0);
    EXPECT_TRUE(tab->shownRecords().empty());
    tab->tableView()->getContextMenu()->actions().at(1)->trigger();
    EXPECT_EQ(tab->shownNumbers(), QStringList{"121"}) << "刷新";
    EXPECT_EQ(tab->refresh(), 0);
}

// With the window's message bridge, the answers to the tab's orders and cancels reach the
// window's trade worker, which ties them to the registered requests; data answers stay here.
TEST(CancelTabBridge, OrderAndCancelAnswersGoToTheWindowsTradeWorker)
{
    // Declared before the bridge and the tab, so the tab goes first, then the bridge, then the
    // owner it was given.
    QWidget owner;
    DataManager bridge(&owner);
    ScriptedCancelTab tab;
    tab.setDataManager(&bridge);
    const TradeOperate* worker = bridge.tradeOperate();
    ASSERT_NE(worker, nullptr);
    const int before = worker->tradeMessageCount();
    // Two kinds of answer with two results each make the four messages expected below.
    for (int id : {TRADE_FUNC_STOCK_ENTRUST, TRADE_FUNC_STOCK_CANCEL})
        for (int result : {0, -1})
            tab.answer(id, result);
    tab.answer(TRADE_FUNC_STOCK_CANCELLABLE, 0);
    tab.answer(TRADE_FUNC_STOCK_FILLS, 0);
    EXPECT_TRUE(testkit::processEventsUntil([&] { return worker->tradeMessageCount() == before + 4; }))
        << "failed answers too";
    // Delivers what is still queued, so a data answer forwarded by mistake would raise the count
    // above four here.
    testkit::processEvents();
    EXPECT_EQ(worker->tradeMessageCount(), before + 4);
}

// The bottom area holds the tab first and hands it the window's bridge.
TEST(CancelTabBridge, TheBottomAreaShowsTheTabFirst)
{
    QWidget owner;
    DataManager bridge(&owner);
    BottomQueryArea area;
    TabCancel* tab = area.cancelTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(area.queryTabs()->widget(0), tab);
    EXPECT_EQ(area.queryTabs()->tabText(0), QStringLiteral("可撤单"));
    area.setDataManager(&bridge);
    // The count is compared with its value from before, so the test depends only on the one answer
    // posted next.
    const int before = bridge.tradeOperate()->tradeMessageCount();
    querytabtest::postTradeAnswer(tab, TRADE_FUNC_STOCK_CANCEL, 0);
    EXPECT_TRUE(testkit::processEventsUntil([&] { return bridge.tradeOperate()->tradeMessageCount() == before + 1; }));
    // Makes the cancel tab current, so the refresh counted below is asked for with that tab in
    // front.
    area.queryTabs()->setCurrentIndex(0);
    const int refreshes = area.refreshCount();
    area.refreshCurrentTab();
    EXPECT_EQ(area.refreshCount(), refreshes + 1);
}

} // namespace
