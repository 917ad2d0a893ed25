/*
 * Checks the samples tab from both ends: what it shows and repaints when items are set, and which
 * messages it sends when rows are marked. Most tests run the tab alone, with a small receiver
 * window registered as the module's main window, so marks arrive there as native messages. Two
 * tests open the whole module and follow items posted to it and the trade tab's timer. The last
 * part checks how a trade tab handles the run of marks that one header press produces.
 */
#include "CombWorld.h"
#include "deskwidgets/record/TcTableView.h"
#include "platform/testkit/PaintCounter.h"
#include "platform/testkit/TestSupport.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/shell/TZStk_TradeWnd.h"
#include "spreadbook/shell/TZWnd_QueryTable.h"
#include "spreadbook/shell/TZWnd_TradeTable.h"
#include "spreadbook/tabs/CombTradeTab.h"
#include "spreadbook/tabs/TZ_BasketTrade.h"
#include "spreadbook/tabs/TZ_QryBasketInfo.h"
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTimerEvent>
#include <cstring>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>
#include <utility>

using namespace comb;

namespace {

// The module's main window as the samples tab sees it: it keeps every toggle it was sent.
class ToggleReceiver : public QWidget
{
public:
    // Code and new state in order of arrival, with "<run>" in place of a missing code.
    std::vector<std::pair<std::string, int>> toggles;

protected:
    // Picks the toggle message out of the window's native messages and leaves the others to
    // QWidget.
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        if (eventType == "windows_generic_MSG" && msg && msg->message == WM_COMB_SAMPLE_TOGGLED) {
            // a message without a code brackets the toggles of one press
            const char* code = reinterpret_cast<const char*>(msg->wParam);
            // The code is copied into a string here, so the list does not depend on the sender's
            // buffer afterwards.
            toggles.emplace_back(code ? code : "<run>", int(msg->lParam));
            return true;
        }
        return QWidget::nativeEvent(eventType, message, result);
    }
};

// Prices are in ten-thousandths: 105000 is shown as 10.50. The item takes part, so its row starts
// unmarked, and its order quantity equals its sample quantity.
BasketItemRecord sample(const char* code, std::int64_t quantity, std::int64_t price)
{
    BasketItemRecord item;
    std::memset(&item, 0, sizeof item);
    item.takePart = 1;
    std::strcpy(item.code, code);
    item.sampleQuantity = quantity;
    item.orderQuantity = quantity;
    item.orderPrice = price;
    item.direction = 1;
    return item;
}

class SamplesTabTest : public ::testing::Test
{
protected:
    // The main window is a setting shared by the whole module, so the earlier one is kept and put
    // back after the test. Waiting for exposure matters because the simulated clicks need a
    // laid-out, visible view.
    void SetUp() override
    {
        previousMain = CombModule::mainWindow();
        CombModule::setMainWindow(win32::handleOf(&receiver));
        tab.resize(900, 300);
        tab.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    }
    // Runs before the receiver is destroyed, so the module never keeps a handle to a window that
    // is gone.
    void TearDown() override { CombModule::setMainWindow(previousMain); }

    // Reads through the view's model, so after sorting the row is the one the user sees.
    QString shown(int row, int column) { return view()->model()->index(row, column).data().toString(); }
    TcTableView* view() { return tab.tableView(); }
    // a click on the cell's check box, or the middle of any other cell
    void clickCell(int row, int column)
    {
        QStyleOptionViewItem option;
        option.initFrom(view()->viewport());
        option.rect = view()->visualRect(view()->model()->index(row, column));
        // The style reserves room for the check box only when told that the cell has one; the
        // position of the click depends on it.
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        const QPoint at = column == 0
                              ? view()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view()).center()
                              : option.rect.center();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at);
    }
    void pressHeader(int section)
    {
        QHeaderView* header = view()->horizontalHeader();
        // The viewport position takes scrolling into account; half the section's width keeps the
        // press away from the resize edges.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at);
    }

    HWND previousMain = 0;
    ToggleReceiver receiver;
    TZ_QryBasketInfo tab;
};

} // namespace

TEST_F(SamplesTabTest, ColumnsAndTheOrderValueOfEachItem)
{
    // The second item has a price but no quantity, so its order value must come out as zero.
    tab.setSamples({sample("600000", 300, 105000), sample("000001", 0, 120000)});
    ASSERT_EQ(view()->model()->rowCount(), 2);
    QStringList titles;
    for (int column = 0; column < 15; ++column)
        titles << view()->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"不交易", "序", "代码", "名称", "样本数量", "状态", "涨幅", "现价", "委托方式", "取价",
                                   "委托价格", "委托数量", "委托总市值", "持股数量", "可卖/可平数"}));
    EXPECT_EQ(shown(0, 2), "600000");
    EXPECT_EQ(shown(0, 10), "10.50");
    EXPECT_EQ(shown(0, 11), "300");
    // 300 pieces at 10.50 each.
    EXPECT_EQ(shown(0, 12), "3150.00");
    EXPECT_EQ(double(tab.samples()[0].orderValue), 3150.0);
    EXPECT_EQ(double(tab.samples()[1].orderValue), 0.0);
    EXPECT_EQ(view()->objectName(), "tableViewBasketInfo");
    EXPECT_EQ(tab.model()->tableKind(), TZ_QListView::KindBasketItem);
    // Column 2 is the code, the column by which ticks find their rows again after a reload.
    EXPECT_EQ(tab.model()->getCheckCompareColumn(), 2);

    tab.setSamples({});
    EXPECT_EQ(view()->model()->rowCount(), 0);
    EXPECT_TRUE(tab.samples().empty());
}

// Each click sends exactly one message with the state after the click, first 1 and then 0, and
// without the run markers of a header press.
TEST_F(SamplesTabTest, OneClickOnACheckBoxSendsOneToggleWithTheNewState)
{
    tab.setSamples({sample("600000", 100, 100000), sample("600016", 200, 50000), sample("000001", 300, 120000)});
    clickCell(1, 0);
    EXPECT_EQ(receiver.toggles, (std::vector<std::pair<std::string, int>>{{"600016", 1}}));
    clickCell(1, 0);
    EXPECT_EQ(receiver.toggles.back(), (std::pair<std::string, int>{"600016", 0}));
    EXPECT_EQ(receiver.toggles.size(), 2u);

    receiver.toggles.clear();
    // Cells and headers outside the check column may select or sort but must not send a toggle.
    for (int column : {1, 2, 11}) {
        clickCell(0, column);
        pressHeader(column);
    }
    EXPECT_TRUE(receiver.toggles.empty());
}

TEST_F(SamplesTabTest, APressOnTheCheckHeaderSendsOneTogglePerRowWithTheInvertedStates)
{
    tab.setSamples({sample("600000", 100, 100000), sample("600016", 200, 50000), sample("000001", 300, 120000)});
    // Three rows give five messages: a marker with 1, one toggle per row and a marker with 0. The
    // second press turns the states back to 0 while the markers stay the same.
    pressHeader(0);
    EXPECT_EQ(receiver.toggles, (std::vector<std::pair<std::string, int>>{
                                    {"<run>", 1}, {"600000", 1}, {"600016", 1}, {"000001", 1}, {"<run>", 0}}));
    receiver.toggles.clear();
    pressHeader(0);
    EXPECT_EQ(receiver.toggles, (std::vector<std::pair<std::string, int>>{
                                    {"<run>", 1}, {"600000", 0}, {"600016", 0}, {"000001", 0}, {"<run>", 0}}));
}

TEST_F(SamplesTabTest, TicksStayWithTheirRowsAcrossARefresh)
{
    tab.setSamples({sample("600000", 100, 100000), sample("600016", 200, 50000)});
    clickCell(1, 0);
    tab.refresh();
    QList<bool> ticks;
    // Filled in the order of the items, so the second entry belongs to 600016.
    tab.model()->getAllItemChecked(ticks);
    EXPECT_EQ(ticks, (QList<bool>{false, true}));
}

// The box of cells a reload of the same items reports changed: first row, first column, last
// row, last column; all -1 for none.
struct ChangedBox { int top = -1, left = -1, bottom = -1, right = -1; };
// Used by the expectation below, which compares whole boxes at once.
bool operator==(const ChangedBox& a, const ChangedBox& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
// Lets a failed comparison print the box in readable form.
std::ostream& operator<<(std::ostream& out, const ChangedBox& box)
{
    return out << "rows " << box.top << ".." << box.bottom << ", columns " << box.left << ".." << box.right;
}

TEST_F(SamplesTabTest, ARepricingOfTheSameItemsReportsOnlyTheCellsItMoved)
{
    struct RepriceCase {
        const char* name;
        // Edits the items between the two setSamples calls; the codes stay the same, so the table
        // can be updated in place.
        std::function<void(std::vector<BasketItemRecord>&)> change;
        ChangedBox reported;
    };
    const RepriceCase cases[] = {
        {"nothing moved", [](std::vector<BasketItemRecord>&) {}, {}},
        {"an item marked not to trade: its price, quantity and value",
         [](std::vector<BasketItemRecord>& items) {
             items[1].takePart = 0;
             items[1].orderQuantity = 0;
             items[1].orderPrice = 0;
         },
         {1, 10, 1, 12}},
        {"the price and change of the first and the last item",
         [](std::vector<BasketItemRecord>& items) {
             // Two separate rows give one box over rows 0 to 2, so the untouched middle row is
             // reported as well.
             items[0].currentPrice = 101000;
             items[0].change = 1.0;
             items[2].currentPrice = 99000;
             items[2].change = -1.0;
         },
         {0, 6, 2, 7}},
        // the price's colour follows the change of its record: a lone column repaints its rows
        {"only the change of one item", [](std::vector<BasketItemRecord>& items) { items[2].change = 1.5; },
         {2, 0, 2, 14}},
        {"only the change of two items",
         [](std::vector<BasketItemRecord>& items) {
             items[0].change = 1.5;
             items[1].change = -1.5;
         },
         {0, 0, 1, 14}},
    };
    for (const RepriceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BasketItemRecord> items{sample("600000", 100, 100000), sample("600016", 200, 50000),
                                            sample("000001", 300, 120000)};
        tab.setSamples(items);
        // The spies start after the first fill, so they see the second call alone.
        QSignalSpy changed(tab.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(tab.model(), &QAbstractItemModel::modelReset);
        c.change(items);
        tab.setSamples(items);
        EXPECT_EQ(reset.count(), 0);
        ChangedBox box;
        for (const QList<QVariant>& signal : changed) {
            const auto topLeft = signal.at(0).toModelIndex();
            const auto bottomRight = signal.at(1).toModelIndex();
            // A top of -1 means no signal yet, and the first one is taken as it is; a minimum with
            // -1 would stick there. Later signals widen the box.
            box = box.top < 0 ? ChangedBox{topLeft.row(), topLeft.column(), bottomRight.row(), bottomRight.column()}
                              : ChangedBox{std::min(box.top, topLeft.row()), std::min(box.left, topLeft.column()),
                                           std::max(box.bottom, bottomRight.row()),
                                           std::max(box.right, bottomRight.column())};
        }
        EXPECT_EQ(box, c.reported);
        // One signal must cover the whole change, not one per cell or row.
        EXPECT_LE(changed.count(), 1);
    }
}

// What a user sees after such a reload stays: the moved figures, the marks by code, the order
// of a sorted column and a column wide enough for a longer figure.
TEST_F(SamplesTabTest, AfterARepricingTheTableShowsItsFiguresMarksAndOrder)
{
    std::vector<BasketItemRecord> items{sample("600000", 100, 100000), sample("600016", 200, 50000),
                                        sample("000001", 300, 120000)};
    tab.setSamples(items);
    clickCell(1, 0);
    // The quantities 300, 200 and 100 put 000001 on top.
    view()->sortByColumn(11, Qt::DescendingOrder);
    QApplication::processEvents();
    ASSERT_EQ(shown(0, 2), "000001");
    const int narrow = view()->horizontalHeader()->sectionSize(11);

    items[0].orderQuantity = 123456789012LL;   // the first item now the largest, and far wider
    tab.setSamples(items);
    QApplication::processEvents();
    EXPECT_EQ(shown(0, 2), "600000");
    EXPECT_EQ(shown(0, 11), "123456789012");
    // 300 is now the second largest quantity, so the sort was applied again after the reload.
    EXPECT_EQ(shown(1, 2), "000001");
    QList<bool> ticks;
    tab.model()->getAllItemChecked(ticks);
    // Listed in the order of the items and not of the sorted view: 600016 is second here although
    // the view shows it last.
    EXPECT_EQ(ticks, (QList<bool>{false, true, false}));
    QStyleOptionViewItem option;
    option.initFrom(view());
    option.font = view()->font();
    const QModelIndex wide = view()->model()->index(0, 11);
    EXPECT_GT(view()->horizontalHeader()->sectionSize(11), narrow);
    // The cell must be at least as wide as its delegate asks for, or the long figure would be cut
    // off.
    EXPECT_GE(view()->visualRect(wide).width(), view()->itemDelegate(wide)->sizeHint(option, wide).width());
}

// A press on the check header and a repricing repaint the cells that moved, not the table.
TEST_F(SamplesTabTest, APressAndARepricingRepaintTheCellsThatMoved)
{
    std::vector<BasketItemRecord> items{sample("600000", 100, 100000), sample("600016", 200, 50000),
                                        sample("000001", 300, 120000)};
    tab.setSamples(items);
    // the window's activation and the view's focus repaint it whole: over before counting
    tab.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
    view()->setFocus();
    const auto cell = [this](int row, int column) { return view()->visualRect(view()->model()->index(row, column)); };
    testkit::PaintCounter counter({view()->viewport()});
    // Processes events until one round brings no new paint, for at most five seconds. Late paints
    // of the whole view would otherwise be counted as part of the press.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const int before = counter.paints;
        testkit::processEvents();
        return counter.paints == before;
    }, 5000));
    counter.reset();

    pressHeader(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
    EXPECT_TRUE(counter.painted.contains(cell(0, 0)) && counter.painted.contains(cell(2, 0)));
    EXPECT_FALSE(counter.painted.intersects(cell(0, 2))) << "the code column did not change";

    counter.reset();
    items[1].orderQuantity = 500;
    tab.setSamples(items);
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 5000));
    // The cell is clipped to the viewport because a part scrolled out of sight is never painted.
    EXPECT_TRUE(counter.painted.contains(cell(1, 11) & view()->viewport()->rect()));
    EXPECT_FALSE(counter.painted.intersects(cell(1, 2)));
    EXPECT_EQ(shown(1, 11), "500");
}

TEST_F(SamplesTabTest, NoItemsAgainDrawNothing)
{
    // Lets the paints from showing the tab pass before the counting starts.
    QApplication::processEvents();
    testkit::PaintCounter counter({view()->viewport()});
    for (int i = 0; i < 3; ++i) {
        tab.setSamples({});
        QApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    // Shows that the counter does notice a paint, so the zero above means something.
    tab.setSamples({sample("600000", 100, 100000)});
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    counter.reset();
    tab.setSamples({});   // the items that were shown go
    QApplication::processEvents();
    EXPECT_EQ(view()->model()->rowCount(), 0);
    EXPECT_GT(counter.paints, 0);
}

using SamplesTabInTheModule = combtest::CombWorld;

TEST_F(SamplesTabInTheModule, ItemsPostedWhileAnotherTabIsCurrentShowWhenTheTabIsChosen)
{
    open();
    QTabWidget* tabs = window->lowerArea()->queryArea()->tabWidget();
    auto* samples = static_cast<TZ_QryBasketInfo*>(tabs->widget(0));
    // Hides the samples tab before the items are posted.
    tabs->setCurrentIndex(1);
    std::vector<BasketItemRecord> items{sample("600000", 300, 105000), sample("600016", 100, 50000)};
    CombModule::postRecordCopy(WM_COMB_SHOW_SAMPLES, items);
    // The items are posted, not sent, so they arrive only once events are processed.
    testkit::processEvents();
    // The hidden tab keeps the two items but leaves its table empty; choosing the tab fills it.
    EXPECT_EQ(samples->model()->rowCount(), 0);
    EXPECT_EQ(samples->samples().size(), 2u);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(samples->model()->rowCount(), 2);
    EXPECT_EQ(samples->tableView()->model()->index(0, 12).data().toString(), "3150.00");
}

TEST_F(SamplesTabInTheModule, TheBasketTabsRefreshWithNoBasketChosenDrawsNoSamples)
{
    open();
    auto* samples = static_cast<TZ_QryBasketInfo*>(window->lowerArea()->queryArea()->tabWidget()->widget(0));
    auto* trade = static_cast<TZ_BasketTrade*>(window->lowerArea()->tradeArea()->tab(0));
    ASSERT_TRUE(samples->isVisible());
    testkit::processEvents();
    // Watches the tab and the table's viewport, so a repaint of either one counts.
    testkit::PaintCounter counter({samples, samples->tableView()->viewport()});
    for (int i = 0; i < 3; ++i) {
        // Stands for three periods of the trade tab's timer without waiting for them.
        QTimerEvent tick(trade->refreshTimerId());
        QCoreApplication::sendEvent(trade, &tick);
        testkit::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
}

// A trade tab that counts its recomputations.
class CountingTradeTab : public comb::CombTradeTab
{
public:
    int recomputed = 0;
    std::vector<std::pair<std::string, bool>> marks;

protected:
    // Records the mark and returns true, which reports it as taken over.
    bool markSample(const char* code, bool notTraded) override
    {
        marks.emplace_back(code, notTraded);
        return true;
    }
    void recomputeMarkedSamples() override { ++recomputed; }
};

// A press on the check header recomputes the basket once, after all of its marks; a single
// mark recomputes at once.
TEST(SampleToggles, ARunOfMarksRecomputesOnceAtItsEnd)
{
    CountingTradeTab tab;
    // A null code with true opens a run, and one with false ends it.
    tab.onSampleToggled(nullptr, true);
    for (const char* code : {"600000", "600016", "000001"})
        tab.onSampleToggled(code, true);
    // Three marks so far and no recomputation, because the run is still open.
    EXPECT_EQ(tab.recomputed, 0);
    tab.onSampleToggled(nullptr, false);
    EXPECT_EQ(tab.recomputed, 1);
    EXPECT_EQ(tab.marks.size(), 3u);
    // Outside a run, so this mark recomputes by itself and the count goes from 1 to 2.
    tab.onSampleToggled("600000", false);
    EXPECT_EQ(tab.recomputed, 2);
    tab.onSampleToggled(nullptr, true);
    tab.onSampleToggled(nullptr, false);
    EXPECT_EQ(tab.recomputed, 2) << "an empty run changes nothing";
}
