/*
 * Tests the basket table as a user meets it: a scrolling view with an overlay that repeats its
 * first nine columns. Each test gets a fresh table from makeBasketTable, loads rows through the
 * model, shows the window where geometry or mouse input matters, then acts on one of the two views
 * and checks the other. Painting is checked through RecordingStyle, which notes what the delegate
 * and headers ask the style to draw, or by reading pixels. Tests that compare positions count on
 * the default column widths and the 21 pixel rows.
 */
#include "BasketTestRows.h"

#include "fundbasket/basket/basketdelegate.h"
#include "fundbasket/basket/basketheader.h"
#include "fundbasket/basket/basketmodel.h"
#include "fundbasket/basket/basketview.h"
#include "fundbasket/main/modulestylesheet.h"
#include "platform/testkit/TestSupport.h"
#include "viewkit/table/BaseTableProxy.h"
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using baskettest::BasketTable;
using baskettest::basketRow;
using baskettest::basketRows;
using baskettest::makeBasketTable;

namespace {

// The text colours expected of the delegate for a rise and a fall; the sell price type is expected
// in the second one as well.
const QColor upColour(252, 100, 100);
const QColor downColour(46, 189, 163);

// Keeps what the delegate and the headers hand to the style.
class RecordingStyle : public QProxyStyle
{
public:
    // Both text colours are kept because a selected cell is drawn with HighlightedText and an
    // unselected one with Text.
    struct Cell
    {
        QString text;
        QColor textColour;
        QColor highlightedText;
        bool checkIndicator;
        Qt::CheckState checkState;
        Qt::Alignment alignment;
        bool focus;
        bool selected;
    };
    // The tests take a negative section as the mark of a group cell; 0 and above are real columns.
    struct Header
    {
        QString text;
        QRect rect;
        int section;
    };

    // The call is recorded first and then passed on, so the widget still paints as usual. QStyle
    // declares this method const, which is why the vectors are mutable. Qt hands a view item
    // option or a header option with these elements, so the casts rest on the element tested just
    // before.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem) {
            const auto* cell = static_cast<const QStyleOptionViewItem*>(option);
            cells.push_back({cell->text, cell->palette.color(QPalette::Text),
                             cell->palette.color(QPalette::HighlightedText),
                             bool(cell->features & QStyleOptionViewItem::HasCheckIndicator), cell->checkState,
                             cell->displayAlignment, bool(cell->state & State_HasFocus),
                             bool(cell->state & State_Selected)});
        } else if (element == CE_HeaderSection) {
            const auto* header = static_cast<const QStyleOptionHeader*>(option);
            sections.push_back({header->text, header->rect, header->section});
        } else if (element == CE_HeaderLabel) {
            // The title is drawn in a separate call from its cell and may have a smaller
            // rectangle, so the two are kept in separate lists.
            const auto* header = static_cast<const QStyleOptionHeader*>(option);
            labels.push_back({header->text, header->rect, header->section});
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    mutable std::vector<Cell> cells;
    mutable std::vector<Header> sections;   // the cells
    mutable std::vector<Header> labels;     // their titles
};

class BasketViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table = makeBasketTable();
        // The view takes over ownership here; table keeps plain pointers that are valid only as
        // long as this view lives.
        view.reset(table.view);
        view->resize(900, 300);
    }

    QTableView* frozen() const { return view->getFrozenView(); }
    // Adds up the widths the main view has now, not the declared ones, so the result follows a
    // resize. With 9 it is the expected width of the overlay, 570 at the default widths.
    int sumOfWidths(int columns) const
    {
        int width = 0;
        for (int column = 0; column < columns; ++column)
            width += view->columnWidth(column);
        return width;
    }
    // Gives a click point in the header's viewport, with scrolling taken into account. At half the
    // height the point falls just below the group row: in a header 50 high the group cell covers 0
    // to 24 and the click lands on 25, in the column's own title.
    QPoint sectionCentre(QHeaderView* header, int section) const
    {
        return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
    }
    // The record of one cell painted by the delegate on a plain image.
    RecordingStyle::Cell paintCell(const QModelIndex& viewIndex, bool selected)
    {
        QStyleOptionViewItem option;
        option.initFrom(view.get());
        option.rect = QRect(0, 0, 80, 21);
        // Focus is always switched on, so that a test can see the delegate take it away before the
        // style draws.
        option.state |= QStyle::State_HasFocus;
        if (selected)
            option.state |= QStyle::State_Selected;
        // The style is found through this widget, so a test has to call setStyle on the view
        // before it uses paintCell; otherwise nothing is recorded.
        option.widget = view.get();
        QImage image(80, 21, QImage::Format_ARGB32);
        QPainter painter(&image);
        // Records of earlier cells would break the count of one expected below.
        style.cells.clear();
        table.delegate->paint(&painter, option, viewIndex);
        EXPECT_EQ(style.cells.size(), 1u);
        // A failed EXPECT does not stop the test, so an empty record is returned instead of
        // reading the back of an empty vector.
        return style.cells.empty() ? RecordingStyle::Cell{} : style.cells.back();
    }

    // Members are destroyed in reverse order, so the view goes first and the style last. Keep this
    // declaration above the view.
    RecordingStyle style;   // outlives the widgets that paint with it
    BasketTable table;
    std::unique_ptr<BasketView> view;
};

TEST_F(BasketViewTest, TheFirstNineColumnsStayInAnOverlayOfTheirWidth)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(view->getFrozenColumnCount(), 9);
    // Thirty declared columns plus the filler at index 30. The overlay shares the model and so has
    // all 31; it hides those from 9 on.
    for (int column = 0; column <= 30; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(frozen()->isColumnHidden(column), column >= 9);
        if (column < 9) {
            EXPECT_EQ(frozen()->columnWidth(column), view->columnWidth(column));
        }
    }
    EXPECT_EQ(sumOfWidths(9), 40 + 40 + 70 + 80 + 70 + 60 + 60 + 50 + 100);
    EXPECT_EQ(frozen()->model(), view->model());
    EXPECT_EQ(frozen()->selectionModel(), view->selectionModel());
    EXPECT_EQ(frozen()->itemDelegate(), table.delegate);
    // The overlay starts inside the frame and reaches over the header and the viewport, but not
    // over the horizontal scroll bar, which lies outside the viewport.
    const QRect expected(view->frameWidth(), view->frameWidth(), sumOfWidths(9),
                         view->horizontalHeader()->height() + view->viewport()->height());
    EXPECT_EQ(frozen()->geometry(), expected);
    EXPECT_GE(view->horizontalHeader()->height(), 50);
    EXPECT_EQ(frozen()->horizontalHeader()->height(), view->horizontalHeader()->height());

    // the view grows: the overlay follows its height
    view->resize(900, 500);
    QApplication::processEvents();
    EXPECT_EQ(frozen()->height(), view->horizontalHeader()->height() + view->viewport()->height());

    // a width change in either header reaches the other view and the overlay's width
    view->setColumnWidth(3, 120);
    EXPECT_EQ(frozen()->columnWidth(3), 120);
    EXPECT_EQ(frozen()->width(), sumOfWidths(9));
    frozen()->setColumnWidth(8, 90);
    EXPECT_EQ(view->columnWidth(8), 90);
    EXPECT_EQ(frozen()->width(), sumOfWidths(9));
    // a scrolling column changes nothing of the overlay
    const int frozenWidth = frozen()->width();
    view->setColumnWidth(12, 150);
    EXPECT_TRUE(frozen()->isColumnHidden(12));
    EXPECT_EQ(frozen()->width(), frozenWidth);

    // rows come (another count: a reset); the overlay keeps to its columns
    table.model->setBasketData(basketRows(40));
    QApplication::processEvents();
    EXPECT_TRUE(frozen()->isColumnHidden(9));
    EXPECT_FALSE(frozen()->isColumnHidden(8));
    EXPECT_EQ(frozen()->rowHeight(0), 21);
    EXPECT_EQ(view->rowHeight(0), 21);
    // the horizontal scroll bar took some of the viewport: the overlay does not cover it
    EXPECT_EQ(frozen()->geometry().bottom(), view->viewport()->geometry().bottom());
}

TEST_F(BasketViewTest, RefusedFrozenCountsChangeNothing)
{
    // Zero, a negative count and one more than the model's 31 columns: each has to leave the nine
    // in place.
    for (int count : {0, -1, 32}) {
        view->setFrozenColumnCount(count);
        EXPECT_EQ(view->getFrozenColumnCount(), 9);
    }
    view->setFrozenColumnCount(31);   // the filler counts as a column of the model
    EXPECT_EQ(view->getFrozenColumnCount(), 31);
    // A smaller count is accepted as well, and column 3, visible until now, has to be hidden.
    view->setFrozenColumnCount(3);
    EXPECT_FALSE(frozen()->isColumnHidden(2));
    EXPECT_TRUE(frozen()->isColumnHidden(3));

    // a view with no frozen columns has an overlay of no width
    BasketView bare;
    bare.resize(400, 200);
    EXPECT_EQ(bare.getFrozenColumnCount(), 0);
    EXPECT_EQ(bare.getFrozenView()->width(), 0);
}

TEST_F(BasketViewTest, BothViewsScrollTogether)
{
    table.model->setBasketData(basketRows(60));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Sixty rows could not give a maximum above 200 if the bar counted rows, so this also shows
    // that it counts pixels: 60 * 21 = 1260 less the visible part.
    ASSERT_GT(view->verticalScrollBar()->maximum(), 200);
    // 150 pixels are seven rows and 3 pixels, so a match limited to whole rows would fail. The
    // second half drives the overlay's bar to check the other direction.
    view->verticalScrollBar()->setValue(150);
    EXPECT_EQ(frozen()->verticalScrollBar()->value(), 150);
    frozen()->verticalScrollBar()->setValue(42);
    EXPECT_EQ(view->verticalScrollBar()->value(), 42);
    // a scrolled table keeps the overlay's rows beside its own
    EXPECT_EQ(frozen()->rowViewportPosition(10), view->rowViewportPosition(10));
}

TEST_F(BasketViewTest, TheOverlaysUntradeHeaderMarksAllThenUnmarksAll)
{
    table.model->setBasketData(basketRows(3));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QSignalSpy all(table.model, &BasketModel::basketUntradeAllChanged);
    // QSignalSpy can record the sort order argument only if its type is registered.
    qRegisterMetaType<Qt::SortOrder>();
    QSignalSpy sorts(view->horizontalHeader(), &QHeaderView::sortIndicatorChanged);
    QHeaderView* header = frozen()->horizontalHeader();

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sectionCentre(header, 1));
    ASSERT_EQ(all.count(), 1);
    // The signal carries the codes first and the new mark second.
    EXPECT_TRUE(all.at(0).at(1).toBool());
    EXPECT_EQ(all.at(0).at(0).value<QByteArrayList>().size(), 3);
    EXPECT_EQ(table.model->getAllRowCheck(), QList<bool>({true, true, true}));

    // a single row unmarked in between does not change what the next click does
    table.model->checkRow(0, false);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sectionCentre(header, 1));
    ASSERT_EQ(all.count(), 2);
    EXPECT_FALSE(all.at(1).at(1).toBool());
    EXPECT_EQ(all.at(1).at(0).value<QByteArrayList>().size(), 3);
    EXPECT_EQ(table.model->getAllRowCheck(), QList<bool>({false, false, false}));
    // Both clicks fell on a header that can sort, so a sort of column 1 would show up here.
    EXPECT_EQ(sorts.count(), 0) << "不交易 never sorts";
}

TEST_F(BasketViewTest, AClickOnAMarkInTheOverlayMarksThatConstituent)
{
    table.model->setBasketData(basketRows(3));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QSignalSpy items(table.model, &BasketModel::basketUntradeItemChanged);
    QStyleOptionViewItem option;
    option.initFrom(frozen()->viewport());
    // The style is asked where it puts the check box, because its size and place depend on the
    // platform. The option must carry the cell's rectangle, a check indicator and centred
    // alignment, or the point could miss the box that is really drawn.
    option.rect = frozen()->visualRect(frozen()->model()->index(2, BasketModel::UntradeColumn));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignCenter;
    const QPoint box =
        frozen()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, frozen()).center();
    QTest::mouseClick(frozen()->viewport(), Qt::LeftButton, {}, box);
    ASSERT_EQ(items.count(), 1);
    // Just the first six bytes are compared, so the test does not depend on anything that may
    // follow the code in the array.
    EXPECT_EQ(items.at(0).at(0).toByteArray().left(6), QByteArray("600002"));
    EXPECT_TRUE(items.at(0).at(1).toBool());
    EXPECT_TRUE(table.model->getRowCheck(2));
    // The same point again has to clear the mark, so a click toggles it.
    QTest::mouseClick(frozen()->viewport(), Qt::LeftButton, {}, box);
    ASSERT_EQ(items.count(), 2);
    EXPECT_FALSE(items.at(1).at(1).toBool());
}

TEST_F(BasketViewTest, SortingThroughEitherHeaderShowsOneIndicator)
{
    QList<BasketListInfo> rows;
    // The given order is neither ascending nor descending, so the first row tells the three states
    // apart: 600036 unsorted, 600519 descending, 000001 ascending.
    for (const char* code : {"600036", "000001", "600519"})
        rows.append(basketRow(code));
    table.model->setBasketData(rows);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Reads through the view's own model, so the row is the place on screen and not the row in the
    // basket model.
    auto codeAt = [this](int row) { return view->model()->index(row, BasketModel::CodeColumn).data().toString(); };
    // the worker's order at first, with no sort indicator
    EXPECT_EQ(codeAt(0), "600036");
    EXPECT_EQ(codeAt(2), "600519");
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "1");
    // Qt uses -1 for no indicated section, and both headers have to agree on it.
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(frozen()->horizontalHeader()->sortIndicatorSection(), -1);

    QHeaderView* frozenHeader = frozen()->horizontalHeader();
    // The click goes to the overlay's header, yet the order and the indicator are checked on the
    // main view. The first click on a column sorts descending, the second ascending.
    QTest::mouseClick(frozenHeader->viewport(), Qt::LeftButton, {}, sectionCentre(frozenHeader, 2));
    EXPECT_EQ(codeAt(0), "600519");
    EXPECT_EQ(codeAt(2), "000001");
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), 2);
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // row numbers follow the shown order
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "1");
    QTest::mouseClick(frozenHeader->viewport(), Qt::LeftButton, {}, sectionCentre(frozenHeader, 2));
    EXPECT_EQ(codeAt(0), "000001");
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    // a scrolling column sorts through the table's own header; the overlay shows its indicator
    view->sortByColumn(BasketModel::HoldQtyColumn, Qt::DescendingOrder);
    EXPECT_EQ(frozenHeader->sortIndicatorSection(), int(BasketModel::HoldQtyColumn));
    // and the overlay's next click on the code starts the cycle again at descending
    QTest::mouseClick(frozenHeader->viewport(), Qt::LeftButton, {}, sectionCentre(frozenHeader, 2));
    EXPECT_EQ(frozenHeader->sortIndicatorSection(), 2);
    EXPECT_EQ(frozenHeader->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(codeAt(0), "600519");
    // the third click shows the source order
    QTest::mouseClick(frozenHeader->viewport(), Qt::LeftButton, {}, sectionCentre(frozenHeader, 2));
    QTest::mouseClick(frozenHeader->viewport(), Qt::LeftButton, {}, sectionCentre(frozenHeader, 2));
    EXPECT_EQ(codeAt(0), "600036");
    EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), -1);
}

TEST_F(BasketViewTest, TheSelectedRowAndTheMarksStayThroughARefresh)
{
    table.model->setBasketData(basketRows(5));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->selectRow(2);
    table.model->checkRow(4, true);
    // With the same constituents the model has to update in place. A reset would clear the
    // selection, which Qt drops when the model is reset.
    QSignalSpy resets(table.model, &QAbstractItemModel::modelReset);

    QList<BasketListInfo> refreshed = basketRows(5);
    // 123400 has to show as 12.34, which proves that the new data arrived although no reset was
    // sent.
    refreshed[2].lastPrice = 123400;
    table.model->setBasketData(refreshed);
    EXPECT_EQ(resets.count(), 0);
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // Selected indexes belong to the shown model; modelDataIndex takes them back to the row in the
    // basket model.
    EXPECT_EQ(view->modelDataIndex(selected.first()).row(), 2);
    EXPECT_TRUE(frozen()->selectionModel()->isRowSelected(2, QModelIndex()));
    EXPECT_TRUE(table.model->getRowCheck(4));
    EXPECT_EQ(view->model()->index(2, BasketModel::LastPriceColumn).data().toString(), "12.34");

    // with a filter that hides rows, the same refresh keeps the proxy's rows
    table.model->setFilterFlags(false, false, true, false, false, false);
    EXPECT_EQ(view->model()->rowCount(), 0);
    // A refresh that changes one flag to '2' has to bring in exactly that row. It is source row 3,
    // but its row number is 1 because numbers follow what is shown.
    refreshed[3].cashFlag = '2';
    table.model->setBasketData(refreshed);
    ASSERT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->model()->index(0, BasketModel::CodeColumn).data().toString(), "600003");
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "1");
}

TEST_F(BasketViewTest, TheOverlayOffersTheTablesMenuAndClicks)
{
    table.model->setBasketData(basketRows(3));
    auto* menu = new QMenu;
    menu->addAction(QStringLiteral("复制"));
    view->setContextMenu(menu);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QSignalSpy rightClicks(view.get(), &BaseTableView::tableRightClicked);
    QSignalSpy clicks(view.get(), &BaseTableView::tableClicked);
    QSignalSpy doubleClicks(view.get(), &BaseTableView::tableDoubleClicked);

    const QRect cell = frozen()->visualRect(frozen()->model()->index(1, BasketModel::NameColumn));
    // The event is sent straight to the overlay's viewport, with the cell's centre in local and in
    // global coordinates, and the signal is expected from the main view.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), frozen()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(frozen()->viewport(), &event);
    EXPECT_EQ(rightClicks.count(), 1);
    EXPECT_TRUE(menu->isVisible());
    // An open popup menu would take the mouse input meant for the cells below.
    menu->hide();

    // sorted, so that the view row and the source row differ
    view->sortByColumn(BasketModel::CodeColumn, Qt::DescendingOrder);
    QTest::mouseClick(frozen()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(clicks.count(), 1);
    const QModelIndex clicked = clicks.at(0).at(0).toModelIndex();
    // The signal has to carry an index of the basket model, not of the proxy, because receivers
    // use its row to look up the record.
    EXPECT_EQ(clicked.model(), table.model);
    EXPECT_EQ(clicked.row(), 1);
    EXPECT_EQ(clicked.column(), int(BasketModel::NameColumn));
    EXPECT_TRUE(view->selectionModel()->isRowSelected(1, QModelIndex()));
    // Reversing three rows leaves the middle one at row 1, so the click above cannot show the
    // mapping. The top row can: it shows 600002, which is source row 2.
    const QPoint first = frozen()->visualRect(frozen()->model()->index(0, 2)).center();
    QTest::mouseClick(frozen()->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(frozen()->viewport(), Qt::LeftButton, {}, first);
    ASSERT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(doubleClicks.at(0).at(0).toModelIndex().row(), 2);
}

TEST_F(BasketViewTest, MovingLeftKeepsTheCellRightOfTheFrozenColumns)
{
    table.model->setBasketData(basketRows(3));
    // The overlay takes 570 of the 700 pixels, so few scrolling columns fit beside it and moving
    // left soon runs under it.
    view->resize(700, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->setFocus();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    const QModelIndex start = view->model()->index(0, 12);
    view->setCurrentIndex(start);
    // Without this the key presses would prove nothing: column 10 has to start out covered by the
    // overlay.
    ASSERT_LT(view->visualRect(view->model()->index(0, 10)).x(), sumOfWidths(9)) << "column 10 under the overlay";

    // From column 12 over 11 to 10. Ordinary scrolling would count a column under the overlay as
    // visible, so the view has to scroll until its left edge meets the overlay's right edge.
    QTest::keyClick(view.get(), Qt::Key_Left);
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(view->currentIndex().column(), 10);
    EXPECT_EQ(view->visualRect(view->currentIndex()).x(), sumOfWidths(9));
    // clicks in column 0 never scroll the table
    const int position = view->horizontalScrollBar()->value();
    // Column 0 is in sight in the overlay even when the main view has scrolled it away, so there
    // is no reason to move sideways.
    view->scrollTo(view->model()->index(2, 0));
    EXPECT_EQ(view->horizontalScrollBar()->value(), position);
}

TEST_F(BasketViewTest, CopyGivesTheShownTableAsTabSeparatedText)
{
    QList<BasketListInfo> rows = {basketRow("600036", "招商银行"), basketRow("000001", "平安银行")};
    // 9.50 against a previous close of 10.00 is expected as -5.00%, although changePercent in the
    // record stays 0: the shown change comes from the two prices.
    rows[1].lastPrice = 95000;
    table.model->setBasketData(rows);
    view->sortByColumn(BasketModel::CodeColumn, Qt::AscendingOrder);
    // Two invalid indexes stand for no chosen range, and the whole table is copied.
    view->copyAllDataToClipboard(QModelIndex(), QModelIndex());
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // A title line, two rows and the empty piece after the last line break.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("序\t不交易\t代码\t证券名称\t样本数量\t最新\t涨幅\t")));
    // A tab follows each column, the untitled filler included, which gives two tabs at the end of
    // the titles and 31 in each line.
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("买盘数量\t卖盘数量\t\t")));
    // The two tabs after the row number enclose the mark column, which has no text. The row is the
    // second one given, so the copy follows the sorted order.
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("1\t\t000001\t平安银行\t100\t9.50\t-5.00%\t正常\t09:30:00.000\t自动盘口\t-\t-\t-\t")));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("2\t\t600036\t招商银行\t")));
    EXPECT_EQ(lines.at(1).count(QLatin1Char('\t')), 31);
    EXPECT_TRUE(lines.at(3).isEmpty());
}

TEST_F(BasketViewTest, TheDelegatePaintsFromTheRecordAndKeepsColoursWhenSelected)
{
    // From here on the delegate's drawing passes through the recorder; paintCell depends on it.
    view->setStyle(&style);
    BasketListInfo row = basketRow("600000", "浦发银行");
    row.lastPrice = 105000;
    table.model->setBasketData({basketRow("000001"), row});
    // The mark is set by source row. Sorting puts this row on top, so the check box test below
    // fails if the delegate uses the view row to look it up.
    table.model->checkRow(1, true);
    view->sortByColumn(BasketModel::CodeColumn, Qt::DescendingOrder);   // 600000 shows first
    QAbstractItemModel* shown = view->model();

    // 10.50 against 10.00 is a rise. The focus that paintCell switched on has to be gone by the
    // time the style is called.
    const RecordingStyle::Cell price = paintCell(shown->index(0, BasketModel::LastPriceColumn), false);
    EXPECT_EQ(price.text, "10.50");
    EXPECT_EQ(price.textColour, upColour);
    EXPECT_FALSE(price.focus);
    EXPECT_EQ(price.alignment, Qt::AlignCenter);
    const RecordingStyle::Cell selectedPrice = paintCell(shown->index(0, BasketModel::LastPriceColumn), true);
    EXPECT_TRUE(selectedPrice.selected);
    EXPECT_EQ(selectedPrice.highlightedText, upColour) << "a rise stays red on the selection";
    const RecordingStyle::Cell selectedName = paintCell(shown->index(0, BasketModel::NameColumn), true);
    EXPECT_EQ(selectedName.text, "浦发银行");
    EXPECT_EQ(selectedName.highlightedText, QColor(Qt::white)) << "black text shows white";
    EXPECT_EQ(paintCell(shown->index(1, BasketModel::SellPriceTypeColumn), false).text, "自动盘口");
    const RecordingStyle::Cell sell = paintCell(shown->index(1, BasketModel::SellPriceTypeColumn), true);
    EXPECT_EQ(sell.highlightedText, downColour);
    // a coloured text on the selection is written by the delegate itself, after the style drew
    // the cell, so that no style sheet turns it black
    EXPECT_TRUE(sell.text.isEmpty());
    EXPECT_TRUE(selectedPrice.text.isEmpty());

    const RecordingStyle::Cell mark = paintCell(shown->index(0, BasketModel::UntradeColumn), false);
    EXPECT_TRUE(mark.checkIndicator);
    EXPECT_EQ(mark.checkState, Qt::Checked);
    EXPECT_TRUE(mark.text.isEmpty());
    // The other row has to be unmarked, which rules out a delegate that checks each box.
    EXPECT_EQ(paintCell(shown->index(1, BasketModel::UntradeColumn), false).checkState, Qt::Unchecked);
    // the row number is the place in the shown order
    EXPECT_EQ(paintCell(shown->index(1, BasketModel::OrderColumn), false).text, "2");
    // the filler draws only the option
    const RecordingStyle::Cell filler = paintCell(shown->index(0, 30), false);
    EXPECT_TRUE(filler.text.isEmpty());
    EXPECT_FALSE(filler.checkIndicator);

    // without both pointers nothing is painted
    BasketDelegate bare;
    bare.setBasketModel(table.model);
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.widget = view.get();
    // Earlier calls left a record behind, and the check below needs an empty list.
    style.cells.clear();
    bare.paint(&painter, option, shown->index(0, 2));
    EXPECT_TRUE(style.cells.empty());
}

TEST_F(BasketViewTest, TheHeaderPaintsGroupCellsAcrossTheirColumns)
{
    table.model->setBasketData(basketRows(2));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QHeaderView* header = frozen()->horizontalHeader();
    header->setStyle(&style);
    // grab renders the header at once, so the records are complete when the call returns.
    header->grab();

    // every member of "样本信息" paints the one cell over columns 1 to 8, titled in its middle
    int groupWidth = 0;
    // Summed from the header itself; at the default widths it is 530, the overlay's 570 without
    // the first column.
    for (int column = 1; column <= 8; ++column)
        groupWidth += header->sectionSize(column);
    const QRect groupCell(header->sectionViewportPosition(1), 0, groupWidth, header->height() / 2);
    int groupCells = 0;
    for (const RecordingStyle::Header& section : style.sections)
        if (section.section < 0) {
            ++groupCells;
            EXPECT_EQ(section.rect, groupCell);
        }
    // A negative section is counted once for each of the eight member columns. They paint the same
    // rectangle, so a repaint of any one of them gives the whole group cell.
    EXPECT_EQ(groupCells, 8);
    int groupTitles = 0;
    bool sawCode = false;
    bool sawOrder = false;
    for (const RecordingStyle::Header& label : style.labels) {
        if (label.section < 0) {
            ++groupTitles;
            EXPECT_EQ(label.text, "样本信息");
            // The title may use a smaller rectangle than the cell, so its centre is compared
            // instead of its edges.
            EXPECT_EQ(label.rect.center().x(), groupCell.center().x());
            EXPECT_LE(label.rect.bottom(), groupCell.bottom());
        }
        if (label.section == 2) {
            sawCode = true;
            EXPECT_EQ(label.text, "代码");
            // Column titles belong in the lower half, under the group cell.
            EXPECT_GE(label.rect.top(), header->height() / 2);
        }
        if (label.section == 0) {
            sawOrder = true;
            EXPECT_EQ(label.text, "序");
        }
    }
    EXPECT_EQ(groupTitles, 8);
    // The checks inside the loop prove nothing if these titles were never drawn, hence the two
    // flags.
    EXPECT_TRUE(sawCode);
    EXPECT_TRUE(sawOrder);
    for (const RecordingStyle::Header& section : style.sections)
        if (section.section == 0) {
            EXPECT_EQ(section.rect.height(), header->height()) << "a group of one is painted whole";
        }
}

TEST_F(BasketViewTest, GroupTitlesStayInSightBesideTheFrozenColumns)
{
    table.model->setBasketData(basketRows(2));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // The cast is unchecked, so the main view's header has to be a BasketHeader.
    auto* scrolling = static_cast<BasketHeader*>(view->horizontalHeader());
    // The header has to know how much of its left side the overlay hides, so that it can keep
    // titles out of that strip.
    EXPECT_EQ(scrolling->coveredWidth(), sumOfWidths(9));
    scrolling->setStyle(&style);
    // Scrolled fully to the right, the last group may begin under the overlay, and its title has
    // to move into the part still in sight.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    scrolling->grab();
    bool sawOther = false;
    for (const RecordingStyle::Header& label : style.labels)
        if (label.section < 0 && label.text == "其他") {
            sawOther = true;
            EXPECT_GE(label.rect.left(), sumOfWidths(9)) << "not under the frozen columns";
        }
    EXPECT_TRUE(sawOther);

    // a narrow group elides its title rather than overflowing
    style.labels.clear();
    // Qt does not let a section go below the minimum size, so the 6 pixel widths need a lower
    // limit first.
    scrolling->setMinimumSectionSize(1);
    for (int column = 9; column <= 13; ++column)
        view->setColumnWidth(column, 6);
    view->horizontalScrollBar()->setValue(0);
    // With nothing covered and the table scrolled back, the group's title is placed by its own
    // cell alone, wherever the overlay lies.
    scrolling->setCoveredWidth(0);
    scrolling->grab();
    bool sawBuyGroup = false;
    for (const RecordingStyle::Header& label : style.labels)
        if (label.section < 0 && label.rect.width() <= 30 && label.rect.left() >= scrolling->sectionViewportPosition(9)) {
            sawBuyGroup = true;
            EXPECT_NE(label.text, "买入");
        }
    EXPECT_TRUE(sawBuyGroup);
}

TEST_F(BasketViewTest, ASelectedRowKeepsItsColoursUnderTheModuleStyleSheet)
{
    // A style sheet replaces part of the normal drawing, so recorded palette colours would not
    // tell what reaches the screen; this test reads pixels instead.
    view->setStyleSheet(moduleStyleSheet());
    BasketListInfo rising = basketRow("600519");
    rising.lastPrice = 200000;   // 20.00 against 10.00
    table.model->setBasketData({rising, basketRow("000001")});
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // a red pixel stands out from the light blue selection and from black text blended into it
    auto reddish = [this](int row) {
        // The price column is one of the frozen ones, so it is grabbed from the overlay. The
        // rectangle comes from the main view and fits because the table is not scrolled and both
        // viewports start at the same corner.
        const QRect cell = view->visualRect(view->model()->index(row, BasketModel::LastPriceColumn));
        const QImage image = frozen()->viewport()->grab(cell).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The rise colour gives 252 - 100 = 152. Black, grey and white give 0, and a light
                // blue gives a negative number, so a difference above 40 points to the red text.
                if (pixel.red() - pixel.blue() > 40)
                    ++count;
            }
        return count;
    };
    // Checked before the selection too, so that a failure after it can be put down to the
    // selection.
    EXPECT_GT(reddish(0), 0);
    view->selectRow(0);
    EXPECT_GT(reddish(0), 0) << "the rise stays red when its row is selected";
    // The second row stands at its previous close and has no rise to colour. It shows that neither
    // the style sheet nor the background counts as red.
    EXPECT_EQ(reddish(1), 0);
}

} // namespace
