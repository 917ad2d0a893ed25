/*
 * Runs a position tab's cancel, repair and cancel-plus-repair actions against a FakeStore and
 * checks the notices, the questions and the records sent. A test usually loads components, ticks
 * rows, creates a ScriptedBoxes and then calls the action. The ScriptedBoxes has to exist before
 * the call, because the boxes open and are answered inside it. Afterwards the test compares the
 * collected box texts with the requests the store kept.
 */
#include "fundbasket/query/tests/PositionTabSupport.h"
#include "fundbasket/query/tz_qryposinfo.h"
#include "fundbasket/tests/TradeWorkerSupport.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "deskwidgets/record/TcTableView.h"
#include "spreadbook/common/CombTools.h"
#include "spreadbook/common/TZ_QListView.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace positiontabtest;
using tradeworkertest::ScriptedBoxes;

namespace {

class PositionTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tab = std::make_unique<TZ_QryPosInfo>();
        tab->resize(900, 250);
        tab->show();
        QApplication::processEvents();
    }

    void load(std::vector<ComTradeInfoRecord> components)
    {
        // The components must be in place before attach, which makes the tab show what the store
        // holds at that moment.
        store.components = std::move(components);
        store.attach(*tab);
    }
    void tick(int row) { tab->model()->checkRow(row, true); }
    QString header(int column) const { return tab->model()->headerData(column, Qt::Horizontal).toString(); }

    // Declared before the tab so that it is destroyed after it; the tab's calls point into this
    // store.
    FakeStore store;
    std::unique_ptr<TZ_QryPosInfo> tab;
};

TEST_F(PositionTabTest, ShowsThirteenColumnsUnderTheModuleKeyAndOffersNoClose)
{
    load({component("600000", 100)});
    const QStringList titles{"", "序", "代码", "名称", "委托方式", "状态", "成交进度", "委价", "委量",
                             "成交金额", "挂单量", "已开量", "待开量"};
    // Thirteen titles and the filler make 14 columns. A different count stops the test before the
    // loop reads headers by position.
    ASSERT_EQ(tab->model()->columnCount(), titles.size() + 1) << "the table library's filler comes last";
    for (int column = 0; column < titles.size(); ++column) {
        EXPECT_EQ(header(column), titles[column]) << column;
        EXPECT_FALSE(tab->tableView()->isColumnHidden(column)) << column;
    }
    // Columns count from the untitled one at 0, so 2 is "代码" and 10 is "挂单量", which shows the 100
    // given to component().
    EXPECT_EQ(tab->model()->index(0, 2).data().toString(), "600000");
    EXPECT_EQ(tab->model()->index(0, 10).data().toString(), "100") << "pending quantity";
    auto* close = tab->findChild<QPushButton*>("btnPosClose");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isHidden());
    QStringList entries;
    for (QAction* action : tab->tableView()->findChild<QMenu*>()->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList{"刷新", "复制", "关闭当前标签"}));
    // Without this check the loop below would pass even if the tab had never called the store.
    ASSERT_FALSE(store.keys.empty());
    for (const std::string& key : store.keys)
        EXPECT_EQ(key, OemSetManager::etfTransactionId());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // key begins with "ETF-".
    EXPECT_EQ(OemSetManager::etfTransactionId().rfind("ETF-", 0), 0u);
}

TEST_F(PositionTabTest, TheMenuEntryAsksToCloseTheTab)
{
    int asked = 0;
    QObject::connect(tab.get(), &TZ_QryPosInfo::currentLabelClose, [&] { ++asked; });
    QMenu* menu = tab->tableView()->findChild<QMenu*>();
    // The entries are taken by position, in the order the test above fixes: 0 is "刷新" and 2 is
    // "关闭当前标签". Reordering the menu breaks both tests.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(asked, 1);
    menu->actions().at(0)->trigger();   // "刷新" is not a close
    EXPECT_EQ(asked, 1);
}

// Every notice and question is the module's box: "提示", "确认" and "取消" as asked.
TEST_F(PositionTabTest, CancelChecksTheTicksFirstThenThePositionThenThePendingQuantities)
{
    struct Case
    {
        const char* name;
        // False leaves the tab without store calls or a position, whereas withCombination false
        // attaches a store that reports no combination.
        bool position;
        bool withCombination;
        std::vector<ComTradeInfoRecord> rows;
        bool tickFirst;
        QString shown;
    };
    // The first case fails both the tick and the position check, and the tick notice wins, which
    // proves the order. The last two have a tick and so reach the later checks.
    const std::vector<Case> cases = {
        {"no position, nothing ticked", false, true, {}, false, "请勾选需要撤单的数据！"},
        {"rows, nothing ticked", true, true, {component("600000", 100)}, false, "请勾选需要撤单的数据！"},
        {"ticked, no combination", true, false, {component("600000", 100)}, true, "头寸信息为空，撤单失败！"},
        {"ticked, nothing pending", true, true, {component("600000", 0), component("601318", 0)}, true,
         "无需要撤单的成分股！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old tab goes away before the store it points to is reset. The store is assigned in
        // place, so its address stays the same for the next attach.
        tab = std::make_unique<TZ_QryPosInfo>();
        store = FakeStore();
        store.components = c.rows;
        if (!c.withCombination)
            store.comId.clear();
        if (c.position)
            store.attach(*tab);
        if (c.tickFirst)
            tick(0);
        ScriptedBoxes boxes;
        tab->cancelComponents();
        EXPECT_EQ(boxes.texts, QStringList{c.shown}) << "no question";
        EXPECT_EQ(boxes.titles, QStringList{"提示"});
        // value(0) gives an empty list when no box was shown, so the comparison fails instead of
        // reading past the end.
        EXPECT_EQ(boxes.buttonTexts.value(0), QStringList{"确认"});
        EXPECT_TRUE(store.sent.empty());
    }
}

TEST_F(PositionTabTest, CancelSendsTheTickedComponentsAfterTheQuestion)
{
    // Row 1 has nothing pending but goes out with row 0, whose 100 is enough to pass the pending
    // check. Row 2 has 300 pending but is not ticked, so it stays behind.
    load({component("600000", 100), component("601318", 0), component("000001", 300)});
    tick(0);
    tick(1);
    // With no button scripted the question is confirmed, so the action goes on to the store.
    ScriptedBoxes boxes;
    tab->cancelComponents();
    EXPECT_EQ(boxes.texts, QStringList{"请确认对选择的成分股进行撤单操作！"});
    EXPECT_EQ(boxes.titles, QStringList{"提示"});
    EXPECT_EQ(boxes.buttonTexts.value(0), (QStringList{"确认", "取消"}));
    EXPECT_EQ(store.sent, std::vector<std::string>{"cancel 00000001 00000001-01"});
    ASSERT_EQ(store.cancelled.size(), 2u) << "ticked rows only, pending or not";
    EXPECT_STREQ(store.cancelled[0].code, "600000");
    EXPECT_STREQ(store.cancelled[1].code, "601318");
    EXPECT_EQ(store.keys.back(), OemSetManager::etfTransactionId());
}

TEST_F(PositionTabTest, RepairSendsOnlyTheTickedComponentsEachFlaggedTraded)
{
    // Nothing is pending in these rows, which does not stop a repair. Ticking rows 1 and 2 makes
    // sent item 0 come from row 1, so mixing up item and row numbers would show in the codes and
    // directions.
    load({component("600000", 0, 1), component("601318", 0, 2), component("000001", 0, 1)});
    tick(1);
    tick(2);
    tab->findChild<QComboBox*>("cmbPriceType")->setCurrentIndex(0);
    tab->findChild<QComboBox*>("cmbFloatType")->setCurrentIndex(3);
    ScriptedBoxes boxes;
    tab->repairComponents();
    EXPECT_EQ(boxes.texts, QStringList{"请确认进行补单操作！"});
    EXPECT_EQ(store.sent, std::vector<std::string>{"repair 00000001 00000001-01"});
    ASSERT_EQ(store.entrusted.size(), 2u);
    const char* codes[] = {"601318", "000001"};
    const int directions[] = {2, 1};
    for (int i = 0; i < 2; ++i) {
        const ComEntrustItem& item = store.entrusted[std::size_t(i)];
        EXPECT_STREQ(item.code, codes[i]);
        EXPECT_EQ(int(item.direction), directions[i]) << "unchanged";
        // The tab leaves the quantity at 0 and marks the component as traded, so the request
        // carries no amount of its own.
        EXPECT_EQ(int(item.notTraded), 0);
        EXPECT_EQ(std::int64_t(item.quantity), 0);
        EXPECT_EQ(int(item.priceType), comb::combTools().priceTypeFromIndex(0));
        EXPECT_EQ(int(item.floatType), comb::combTools().floatTypeFromIndex(3));
    }
}

TEST_F(PositionTabTest, RepairAndCancelPlusRepairCheckThePositionTheRowsThenTheTicks)
{
    struct Case
    {
        const char* name;
        // Holds a pointer to a member function, so the same case can run on the tab created anew
        // in each round.
        std::function<void(TZ_QryPosInfo&)> action;
        bool withCombination;
        bool rows;
        QString shown;
    };
    // Here the ticks are checked last, unlike in cancelling. Nothing is ticked in the cases
    // without a combination or without rows either, yet the position or rows notice is the one
    // shown.
    const std::vector<Case> cases = {
        {"补单 without combination", &TZ_QryPosInfo::repairComponents, false, true, "头寸信息为空，补单失败！"},
        {"补单 without rows", &TZ_QryPosInfo::repairComponents, true, false, "当前无可以补单的成分股！"},
        {"补单 nothing ticked", &TZ_QryPosInfo::repairComponents, true, true, "请勾选需要进行补单的数据！"},
        {"撤+补 without combination", &TZ_QryPosInfo::cancelAndRepair, false, true, "头寸信息为空，撤+补失败！"},
        {"撤+补 without rows", &TZ_QryPosInfo::cancelAndRepair, true, false, "当前无可以撤+补的成分股！"},
        {"撤+补 nothing ticked", &TZ_QryPosInfo::cancelAndRepair, true, true, "请勾选需要进行，撤+补的数据！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab = std::make_unique<TZ_QryPosInfo>();
        store = FakeStore();
        if (c.rows)
            store.components = {component("600000", 100)};
        if (!c.withCombination)
            store.comId.clear();
        store.attach(*tab);
        ScriptedBoxes boxes;
        c.action(*tab);
        EXPECT_EQ(boxes.texts, QStringList{c.shown}) << "no question";
        EXPECT_TRUE(store.sent.empty());
    }
}

TEST_F(PositionTabTest, CancelPlusRepairSendsTheTickedCodesWithThePriceChoice)
{
    load({component("600000", 100), component("601318", 200)});
    tick(1);
    // Only the float choice is set. The price choice keeps its initial index, which the
    // expectation below takes to be 1.
    tab->findChild<QComboBox*>("cmbFloatType")->setCurrentIndex(0);
    ScriptedBoxes boxes;
    tab->cancelAndRepair();
    EXPECT_EQ(boxes.texts, QStringList{"请确认进行撤+补操作！"});
    EXPECT_EQ(store.sent, std::vector<std::string>{"reentrust 00000001 00000001-01"});
    ASSERT_EQ(store.cancelled.size(), 1u);
    EXPECT_STREQ(store.cancelled[0].code, "601318");
    EXPECT_EQ(int(store.params.priceType), comb::combTools().priceTypeFromIndex(1));
    EXPECT_EQ(int(store.params.floatType), comb::combTools().floatTypeFromIndex(0));
    EXPECT_EQ(int(store.params.reserved20), 1);
}

TEST_F(PositionTabTest, CancelInAnyQuestionSendsNothingAndARefusalSaysSo)
{
    // The first text also forms the failure notice: "撤单" becomes "撤单失败！".
    const std::pair<const char*, std::function<void(TZ_QryPosInfo&)>> actions[] = {
        {"撤单", &TZ_QryPosInfo::cancelComponents},
        {"补单", &TZ_QryPosInfo::repairComponents},
        {"撤+补", &TZ_QryPosInfo::cancelAndRepair},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.first);
        load({component("600000", 100)});
        tick(0);
        // Clears the previous action's refused request, so the counts below belong to this action
        // alone.
        store.sent.clear();
        {
            // Each ScriptedBoxes lives in its own block, so the scripted Cancel is gone before the
            // second run, which confirms.
            ScriptedBoxes boxes;
            boxes.press(QMessageBox::Cancel);
            action.second(*tab);
            EXPECT_EQ(boxes.texts.size(), 1) << "the question only";
            EXPECT_TRUE(store.sent.empty());
        }
        // The question is now confirmed but the store refuses, so two boxes follow: the question
        // and the failure notice. The request still counts as sent, because the store records it
        // before answering.
        store.accept = false;
        {
            ScriptedBoxes boxes;
            action.second(*tab);
            ASSERT_EQ(boxes.texts.size(), 2);
            EXPECT_EQ(boxes.texts[1], QString::fromUtf8(action.first) + QStringLiteral("失败！"));
            EXPECT_EQ(store.sent.size(), 1u);
        }
        store.accept = true;
        // Neither cancelling the question nor a refusal clears the tick, so the user can try again
        // without selecting the rows anew.
        EXPECT_TRUE(tab->model()->getItemChecked(0)) << "the tick stays";
    }
}

TEST_F(PositionTabTest, AQuestionWhileAnotherBoxOfTheModuleIsOpenIsAnsweredCancelUnseen)
{
    load({component("600000", 100)});
    tick(0);
    TZ_QryPosInfo other;
    FakeStore otherStore;
    otherStore.components = {component("601318", 100)};
    otherStore.attach(other, "00000002");
    other.model()->checkRow(0, true);

    {
        ScriptedBoxes boxes;
        bool openDuringBox = false;
        bool boxOfThisTab = false;
        // Runs while this tab's question is open, which is the only moment when the other tab's
        // actions can meet an open box.
        boxes.act([&](QMessageBox* box) {
            openDuringBox = TZ_QryPosInfo::isModuleBoxOpen();
            boxOfThisTab = tab->isBoxOpen() && !other.isBoxOpen();
            // Both calls must return without waiting for an answer, as their questions count as
            // cancelled. The other tab has a ticked row with 100 pending, so nothing but the open
            // box holds them back.
            other.repairComponents();
            other.cancelComponents();
            // Confirms this tab's own question, which lets cancelAndRepair continue and send its
            // one request.
            box->button(QMessageBox::Ok)->click();
        });
        tab->cancelAndRepair();
        EXPECT_TRUE(openDuringBox);
        EXPECT_TRUE(boxOfThisTab);
        EXPECT_EQ(boxes.texts, QStringList{"请确认进行撤+补操作！"}) << "the other tab's questions were never shown";
    }
    EXPECT_TRUE(otherStore.sent.empty());
    EXPECT_EQ(store.sent.size(), 1u);
    EXPECT_FALSE(TZ_QryPosInfo::isModuleBoxOpen());
    EXPECT_FALSE(tab->isBoxOpen());

    // with the box gone, the other tab asks again
    ScriptedBoxes after;
    // The row is still ticked from before, so this repair gets as far as its question and is sent.
    other.repairComponents();
    EXPECT_EQ(after.texts, QStringList{"请确认进行补单操作！"});
    EXPECT_EQ(otherStore.sent.size(), 1u);
}

} // namespace
