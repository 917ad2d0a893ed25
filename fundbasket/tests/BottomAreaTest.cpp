/*
 * Runs a shown BottomQueryArea through the life of its position tabs: basketLocalTradeSlot opens
 * one, a timer tick reads its progress from the position list, and the title changes or the tab
 * closes. The fixture stands in for the position service, so a test sets positions and answer
 * first and then ticks. Ticks are sent by hand as timer events and finish before the next line,
 * while the destruction of a closed tab waits for the event loop. Tests that care about this hold
 * the view in a QPointer and let events run before they expect it to be null.
 */
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/query/tests/PositionTabSupport.h"
#include "fundbasket/query/tz_qryposinfo.h"
#include "fundbasket/tests/TradeWorkerSupport.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "deskwidgets/record/TcTableView.h"
#include "platform/testkit/TestSupport.h"
#include "spreadbook/common/TZ_QListView.h"
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimerEvent>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace positiontabtest;
using tradeworkertest::ScriptedBoxes;

namespace {

// Zeroes the whole label and copies at most one byte less than the name holds, so the text is
// always terminated. The limit counts bytes, not characters, and a Chinese character takes three
// bytes in UTF-8.
BasketBuySell caption(const char* text)
{
    BasketBuySell label{};
    std::strncpy(label.name, text, sizeof label.name - 1);
    return label;
}

// Clears every byte first, so fields the tests do not set read as zero and the id stays terminated
// even when it fills its array. The progress is a percentage: 100.0 means complete.
ArbPositionRecord position(const char* id, double progress)
{
    ArbPositionRecord r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.id, id, sizeof r.id - 1);
    r.openProgress = progress;
    return r;
}

// The bottom area shown, its position list answered from the test's records.
class BottomAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        area = std::make_unique<BottomQueryArea>();
        // The call is recorded before the answer is decided, so keys and kinds also count the
        // requests that fail. The lambda holds this, which ties the area's life to the fixture's.
        area->setPositionListCall([this](const std::string& key, int kind, char** records, int* count) {
            keys.push_back(key);
            kinds.push_back(kind);
            // With answer false the short circuit skips handOut, so the area gets a failure with
            // its output arguments left as it passed them.
            return answer && handOut(positions, records, count);
        });
        area->resize(900, 395);
        // The area has to be visible before any tick, because a hidden one does not ask for the
        // position list.
        area->show();
        QApplication::processEvents();
    }

    QTabWidget* tabs() const { return area->queryTabs(); }
    // The title of a position tab by its number, or "gone".
    QString title(int number) const
    {
        // A closed tab gives a plain text instead of a null view, so a test can compare titles
        // without checking first whether the tab still exists.
        TZ_QryPosInfo* view = area->positionTab(number);
        return view ? tabs()->tabText(tabs()->indexOf(view)) : QStringLiteral("gone");
    }
    // The area's 2-second timer fires.
    void tickTimer()
    {
        // The event carries the area's own timer id, since events of other timers are ignored.
        // sendEvent delivers directly, so the update is complete when this helper returns.
        QTimerEvent event(area->positionTimerId());
        QCoreApplication::sendEvent(area.get(), &event);
    }
    // Replaces the whole list and ticks once. A foreign position at 50 % comes first, so an area
    // that took the first record instead of searching by id would show 50.00% and fail.
    void progress(double value, const char* id = "00000001")
    {
        positions = {position("00000009", 50.0), position(id, value)};
        tickTimer();
    }

    std::vector<ArbPositionRecord> positions;
    bool answer = true;
    std::vector<std::string> keys;
    std::vector<int> kinds;
    // Declared last and therefore destroyed first: the list call refers to the vectors above,
    // which must outlive the area.
    std::unique_ptr<BottomQueryArea> area;
};

TEST_F(BottomAreaTest, HoldsTheQueryTabsAndTheOrderPanelsWithTheRefreshButtonInTheCorner)
{
    ASSERT_EQ(tabs()->count(), 5);
    const QStringList titles{"可撤单", "委托", "成交", "持仓", "日志"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tabs()->tabText(i), titles[i]);
        EXPECT_EQ(tabs()->widget(i)->objectName(), QStringLiteral("tab_%1").arg(i + 1));
    }
    EXPECT_EQ(tabs()->currentIndex(), 0);
    ASSERT_EQ(area->panelTabs()->count(), 3);
    EXPECT_EQ(area->panelTabs()->tabText(1), "买入(F1)");
    EXPECT_EQ(area->panelTabs()->widget(2)->objectName(), "tab_9");
    EXPECT_EQ(area->panelTabs()->currentIndex(), 0);
    auto* flush = qobject_cast<QPushButton*>(tabs()->cornerWidget(Qt::TopRightCorner));
    ASSERT_TRUE(flush);
    EXPECT_EQ(flush->objectName(), "btnFlush");
    EXPECT_EQ(flush->text(), "刷新(F5)");
    EXPECT_EQ(flush->shortcut(), QKeySequence(Qt::Key_F5));
    // The five query tabs take the numbers 0 to 4, so the first position tab gets 5. Number and
    // tab index agree only until a position tab is closed.
    EXPECT_EQ(area->lastPositionTabNumber(), 4);
}

TEST_F(BottomAreaTest, PositionTabsAreNumberedFromFiveWhateverWasClosed)
{
    area->basketLocalTradeSlot("00000001", caption("买510050×1"));
    ASSERT_TRUE(area->positionTab(5));
    EXPECT_EQ(tabs()->count(), 6);
    EXPECT_EQ(tabs()->currentIndex(), 5) << "a new tab comes to the front";
    EXPECT_EQ(title(5), "买510050×1");
    EXPECT_STREQ(area->positionTab(5)->positionId(), "00000001");
    // The close request concerns the tab in front. It works here without a switch because opening
    // the tab has just made it current.
    emit area->positionTab(5)->currentLabelClose();
    EXPECT_FALSE(area->positionTab(5));
    EXPECT_EQ(tabs()->count(), 5);
    // This tab stands at index 5 again but gets number 6, so a tab has to be looked up by its
    // number and not by its index.
    area->basketLocalTradeSlot("00000002", caption("卖510050×2"));
    EXPECT_FALSE(area->positionTab(5)) << "numbers are never reused";
    EXPECT_EQ(title(6), "卖510050×2");
    EXPECT_EQ(area->lastPositionTabNumber(), 6);
}

TEST_F(BottomAreaTest, TheTitleShowsTheOpeningProgressAfterItsCaption)
{
    struct Case
    {
        const char* caption;
        double progress;
        const char* title;
    };
    // The new title is the text before the first hyphen, then a hyphen and the progress with two
    // decimals. "卖-买-" is cut to "卖" and becomes "卖-5.50%", and an older percentage is replaced in
    // the same way. 0.004 is written as 0.00% because it differs from the starting 0.0, although
    // it rounds to it.
    const Case cases[] = {
        {"买510050×1-12.50%", 37.25, "买510050×1-37.25%"},
        {"买510050×1", 37.25, "买510050×1-37.25%"},
        {"卖510050×1×1/2", 0.004, "卖510050×1×1/2-0.00%"},
        {"卖-买-", 5.5, "卖-5.50%"},
    };
    // Raised before each use, so the position id and the tab number are the same figure, 5 to 8.
    // Tabs of earlier cases stay open, and their ids are missing from the later lists.
    int number = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        area->basketLocalTradeSlot(QString::number(++number), caption(c.caption));
        progress(c.progress, std::to_string(number).c_str());
        EXPECT_EQ(title(number), QString::fromUtf8(c.title));
    }
    for (const std::string& key : keys)
        EXPECT_EQ(key, OemSetManager::etfTransactionId());
    EXPECT_EQ(kinds.front(), 0);
}

TEST_F(BottomAreaTest, TheTitleIsWrittenOnlyWhenTheProgressMoves)
{
    area->basketLocalTradeSlot("00000001", caption("买510050×1"));
    progress(0.0);
    EXPECT_EQ(title(5), "买510050×1") << "0.0 is what the tab opened with";
    progress(12.5);
    EXPECT_EQ(title(5), "买510050×1-12.50%");
    // A title the area would never write itself, so that any rewrite shows up in the next check.
    tabs()->setTabText(tabs()->indexOf(area->positionTab(5)), "marked");
    progress(12.5);
    EXPECT_EQ(title(5), "marked") << "the same progress leaves the title alone";
    // The new title starts from the text now on the tab, not from a caption kept since opening,
    // which is why "marked" survives in it.
    progress(12.51);
    EXPECT_EQ(title(5), "marked-12.51%");
}

TEST_F(BottomAreaTest, ATabClosesInTheTickItsPositionReachesExactlyOneHundred)
{
    area->basketLocalTradeSlot("00000001", caption("买510050×1"));
    QPointer<TZ_QryPosInfo> view = area->positionTab(5);
    // The title is rounded but the test for completion uses the raw value: 99.999 reads as 100.00%
    // and still leaves the tab open. The second tick with the same value shows that it is not
    // closed late either.
    progress(99.999);
    EXPECT_EQ(title(5), "买510050×1-100.00%") << "two decimals round up";
    progress(99.999);
    ASSERT_TRUE(area->positionTab(5));
    progress(100.0);
    EXPECT_FALSE(area->positionTab(5));
    EXPECT_EQ(tabs()->count(), 5);
    EXPECT_EQ(tabs()->indexOf(view), -1) << "off the tab widget at once";
    // Closing takes the page off the tab widget but leaves the object alive, so the event loop
    // must run before the QPointer turns null.
    testkit::processEvents();
    EXPECT_TRUE(view.isNull()) << "destroyed once back in the event loop";
    progress(100.0);   // the id stays known and has no tab any more
    EXPECT_EQ(tabs()->count(), 5);
}

TEST_F(BottomAreaTest, AFailedOrEmptyListOrAnUnlistedPositionChangesNothing)
{
    area->basketLocalTradeSlot("00000001", caption("买510050×1"));
    answer = false;
    // The list holds a usable 50 % for this tab, so the title would change if the area read the
    // records despite the failed call.
    progress(50.0);
    EXPECT_EQ(title(5), "买510050×1");
    answer = true;
    // The call succeeds again, now with no records. An absent position must not be taken for a
    // finished one.
    positions.clear();
    tickTimer();
    // The complete position belongs to another id, so the open tab must neither close nor show
    // 100.00%.
    positions = {position("00000002", 100.0)};
    tickTimer();
    EXPECT_EQ(title(5), "买510050×1");
    EXPECT_EQ(tabs()->count(), 6);
}

TEST_F(BottomAreaTest, TheTimerUpdatesOnlyWhileTheAreaIsShown)
{
    area->basketLocalTradeSlot("00000001", caption("买510050×1"));
    area->hide();
    // The position is already complete, so one update would close the tab. Its survival and the
    // empty keys both show that the tick was dropped before the list was requested.
    progress(100.0);
    EXPECT_TRUE(keys.empty()) << "not asked while hidden";
    EXPECT_TRUE(area->positionTab(5));
    area->show();
    // The list still holds 100 % from the hidden tick, and nothing was remembered from that one:
    // the tab closes on the first tick after the area is shown.
    tickTimer();
    EXPECT_FALSE(area->positionTab(5));
    // The offset merely gives an id different from the area's own. Had this event counted as an
    // update, keys would hold two entries.
    QTimerEvent other(area->positionTimerId() + 1000);
    QCoreApplication::sendEvent(area.get(), &other);
    EXPECT_EQ(keys.size(), 1u) << "another timer is not the update";
}

TEST_F(BottomAreaTest, ASecondTabOfTheSamePositionIsNeitherUpdatedNorClosed)
{
    area->basketLocalTradeSlot("00000001", caption("买510050×1"));
    area->basketLocalTradeSlot("00000001", caption("买510050×2"));
    // Both tabs carry the same id, but the tick reaches the one opened first. Closing that one at
    // 100 % does not hand the position on to the second tab, whose title stays as it was opened.
    progress(40.0);
    EXPECT_EQ(title(5), "买510050×1-40.00%");
    EXPECT_EQ(title(6), "买510050×2");
    progress(100.0);
    EXPECT_EQ(title(5), "gone");
    EXPECT_EQ(title(6), "买510050×2");
    // the first tab closed by hand leaves the second unfollowed as well
    area->basketLocalTradeSlot("00000003", caption("卖510050×1"));
    area->basketLocalTradeSlot("00000003", caption("卖510050×3"));
    // Opening tab 8 put it in front, so tab 7 must be made current before its close request can
    // take effect.
    tabs()->setCurrentIndex(tabs()->indexOf(area->positionTab(7)));
    emit area->positionTab(7)->currentLabelClose();
    progress(100.0, "00000003");
    EXPECT_EQ(title(8), "卖510050×3");
}

TEST_F(BottomAreaTest, RefreshServesTheQueryTabsOnlyAndF1F2SwitchThePanelsAnywhere)
{
    auto* flush = qobject_cast<QPushButton*>(tabs()->cornerWidget(Qt::TopRightCorner));
    for (int index = 0; index < 5; ++index) {
        tabs()->setCurrentIndex(index);
        const int before = area->refreshCount();
        flush->click();
        EXPECT_EQ(area->refreshCount(), before + 1) << index;
    }
    area->basketLocalTradeSlot("00000001", caption("买510050×1"));
    const int before = area->refreshCount();
    flush->click();
    // Called directly as well as through the button, to show that the refusal lies in the refresh
    // itself and not just in the button.
    area->refreshCurrentTab();
    EXPECT_EQ(area->refreshCount(), before) << "a position tab is not refreshed";

    // Two query tabs and, at index 5, the position tab: the keys must work whichever page is
    // shown.
    for (int index : {0, 3, 5}) {
        SCOPED_TRACE(index);
        tabs()->setCurrentIndex(index);
        QTest::keyClick(area.get(), Qt::Key_F1);
        EXPECT_EQ(area->panelTabs()->currentIndex(), 1);
        QTest::keyClick(area.get(), Qt::Key_F2);
        EXPECT_EQ(area->panelTabs()->currentIndex(), 2);
        QTest::keyClick(area.get(), Qt::Key_F3);
        EXPECT_EQ(area->panelTabs()->currentIndex(), 2) << "other keys leave the panels";
        // Back to the first panel, so that the next round's F1 check proves a real switch.
        area->panelTabs()->setCurrentIndex(0);
    }
    EXPECT_EQ(tabs()->currentIndex(), 5) << "F1 and F2 leave the query tabs";
}

// The view's own menu entry: the area must not destroy the view inside the menu's handler.
TEST_F(BottomAreaTest, TheMenuEntryClosesTheShownTabSafely)
{
    area->basketLocalTradeSlot("00000001", caption("买510050×1"));
    area->basketLocalTradeSlot("00000002", caption("买510050×2"));
    QPointer<TZ_QryPosInfo> view = area->positionTab(6);
    TcTableView* table = view->tableView();
    QMenu* menu = table->findChild<QMenu*>();
    const QPoint at = table->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    // Sent to the viewport, where a real right click on the table would arrive. The menu opens
    // through the view's own code, so the later click runs inside that view's handler.
    QCoreApplication::sendEvent(table->viewport(), &event);
    // The menu has to be on screen before one of its entries can be clicked by position.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return menu->isVisible(); }));
    QAction* close = menu->actions().at(2);
    ASSERT_EQ(close->text(), "关闭当前标签");
    // A real mouse click instead of a trigger call, so the close request arrives while the menu of
    // the closing view is still handling the event. Destroying the view at that moment would pull
    // the menu away under its own handler.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(close).center());
    EXPECT_FALSE(area->positionTab(6));
    EXPECT_EQ(tabs()->count(), 6);
    EXPECT_EQ(title(5), "买510050×1") << "the other tab stays";
    testkit::processEvents();
    EXPECT_TRUE(view.isNull());

    // asked while a query tab is current: nothing happens
    tabs()->setCurrentIndex(1);
    // Tab 5 asks while the second query tab is in front. The sender alone does not decide what
    // closes, so the position tab stays.
    emit area->positionTab(5)->currentLabelClose();
    EXPECT_TRUE(area->positionTab(5));
}

// A tab that reaches 100 % while its question is open goes only once the box is closed.
TEST_F(BottomAreaTest, ACompleteTabWithItsQuestionOpenClosesAfterTheBox)
{
    area->basketLocalTradeSlot("00000001", caption("买510050×1"));
    QPointer<TZ_QryPosInfo> view = area->positionTab(5);
    FakeStore store;
    store.components = {component("600000", 100)};
    store.attach(*view);
    // One row is ticked so that the cancel action has a component to ask about and to send.
    view->model()->checkRow(0, true);

    ScriptedBoxes boxes;
    // Gathered while the box is open and checked after it: the tab may be gone by then, and the
    // action must reach its click whatever it finds.
    QString titleDuringBox;
    bool keptDuringBox = false;
    boxes.act([&](QMessageBox* box) {
        // The first tick moves the title to 100.00% and would normally close the tab. The second
        // repeats the value, to show that a later tick does not close it under the open box
        // either.
        progress(100.0);
        progress(100.0);
        // Gives a wrongly scheduled destruction the chance to run now, while the box is still
        // open.
        testkit::processEvents();
        keptDuringBox = !view.isNull() && area->positionTab(5) == view;
        titleDuringBox = title(5);
        box->button(QMessageBox::Ok)->click();
    });
    // Runs the question and, after OK, sends the cancel from within the view. The view must
    // therefore survive the whole call and not just the life of the box.
    view->cancelComponents();
    ASSERT_FALSE(view.isNull()) << "the action ran to its end on a living tab";
    EXPECT_TRUE(keptDuringBox);
    EXPECT_EQ(titleDuringBox, "买510050×1-100.00%") << "written in the tick that reached 100";
    EXPECT_EQ(store.sent, std::vector<std::string>{"cancel 00000001 00000001-01"});
    EXPECT_TRUE(area->positionTab(5)) << "until the next tick";
    // The progress has not moved since the last tick, yet the tab closes: the rule that skips an
    // unchanged title does not hold back the closing.
    progress(100.0);
    EXPECT_FALSE(area->positionTab(5));
    testkit::processEvents();
    EXPECT_TRUE(view.isNull());
}

TEST_F(BottomAreaTest, TheAreaDestroysItsPositionTabs)
{
    area->basketLocalTradeSlot("00000001", caption("买510050×1"));
    QPointer<TZ_QryPosInfo> view = area->positionTab(5);
    // No events are run afterwards. The views must go together with the area, not through a
    // deferred deletion as on a normal close.
    area.reset();
    EXPECT_TRUE(view.isNull());
}

} // namespace
