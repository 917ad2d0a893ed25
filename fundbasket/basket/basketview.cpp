/*
 * Shows one model in two tables laid over each other: the full table, and an overlay at its left
 * edge that keeps the first columns in place while the rest scrolls beneath. The overlay stays
 * empty and without width until setFrozenColumnCount is called, which needs a model to be set
 * first. From then on both share model, selection and delegate, while column widths, vertical
 * scroll position and sort indicator are mirrored through signals in both directions. Whatever
 * changes the layout ends in updateFrozenGeometry, which measures the table and fits the overlay
 * to it.
 */
#include "fundbasket/basket/basketview.h"

#include "fundbasket/basket/basketheader.h"
#include "fundbasket/basket/basketmodel.h"
#include "viewkit/table/BaseTableModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace {

constexpr int headerMinimumHeight = 50;   // room for the group row above the titles
constexpr int frozenRowHeight = 21;

// Both tables take their header from here, so the group row has the same height and the same
// column stays out of sorting in each.
BasketHeader* makeHeader(QWidget* parent)
{
    auto* header = new BasketHeader(Qt::Horizontal, parent);
    // a click on "不交易" marks or unmarks every row instead of sorting
    header->appendUnsortIndex(BasketModel::UntradeColumn);
    header->setMinimumHeight(headerMinimumHeight);
    return header;
}

} // namespace

BasketView::BasketView(QWidget* parent)
    : BaseTableView(parent)
{
    frozenView = new QTableView(this);
    frozenView->installEventFilter(this);
    // context-menu events of a scroll area arrive at its viewport
    frozenView->viewport()->installEventFilter(this);
    setHorHeader(makeHeader(this));
    // a new header restarts Qt's sort at column 0 descending, which would show the basket
    // upside down: the table starts in the worker's order, with no sort indicator
    tableSortByColumn(-1, BaseHeaderView::NoSort);
    verticalHeader()->hide();
    // The minimum is lowered first so that it never exceeds the default row height: a style
    // minimum of 24 becomes 21, while one of 18 stays 18.
    frozenView->verticalHeader()->setMinimumSectionSize(
        std::min(frozenView->verticalHeader()->minimumSectionSize(), frozenRowHeight));
    frozenView->verticalHeader()->setDefaultSectionSize(frozenRowHeight);
    // Header and viewport both go below the overlay in the stacking order; otherwise they would
    // paint over the frozen columns and take their clicks.
    horizontalHeader()->stackUnder(frozenView);
    viewport()->stackUnder(frozenView);
    initFrozenView();
    frozenView->show();
    updateFrozenGeometry();
    // Must follow initFrozenView, which installs the overlay's header: the connections are made on
    // that header object, and the cast to BaseHeaderView relies on its type.
    connectFrozenView();
    // the viewport shrinks when the horizontal scroll bar comes, without a resize of the view
    viewport()->installEventFilter(this);
}

BasketView::~BasketView() = default;

void BasketView::initFrozenView()
{
    frozenView->setHorizontalHeader(makeHeader(frozenView));
    frozenView->verticalHeader()->hide();
    frozenView->setWordWrap(false);
    frozenView->setSortingEnabled(true);
    frozenView->setAlternatingRowColors(true);
    frozenView->setSelectionBehavior(QAbstractItemView::SelectRows);
    frozenView->setSelectionMode(QAbstractItemView::SingleSelection);
    frozenView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The overlay must not scroll by itself when its current cell changes; its position follows
    // the table's scroll bar.
    frozenView->setAutoScroll(false);
    frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The linked vertical scroll bars exchange raw values, which count pixels here, so rows line
    // up only while the table scrolls in the same unit.
    frozenView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // the table's own frame surrounds both; a second frame would cut through the rows
    frozenView->setFrameShape(QFrame::NoFrame);
}

// Most links run both ways. They do not loop, because Qt's headers and sliders emit nothing when
// they are set to the value they already have.
void BasketView::connectFrozenView()
{
    QHeaderView* header = horizontalHeader();
    auto* frozenHeader = static_cast<BaseHeaderView*>(frozenView->horizontalHeader());
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column < frozenColumnCount) {
            frozenView->setColumnWidth(column, width);
            updateFrozenGeometry();
        }
    });
    connect(frozenHeader, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Hiding a column makes the header report a resize to width 0. Without this check, hiding
        // the scrolling columns in the overlay would collapse them in the table as well.
        if (column < frozenColumnCount) {
            setColumnWidth(column, width);
            updateFrozenGeometry();
        }
    });
    connect(frozenView->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozenView->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // A sort chosen in the overlay's header is carried out by the table; the overlay shows the
    // result because it shares the model.
    connect(frozenHeader, &BaseHeaderView::sortOrderChanged, this,
            [this](int column, BaseHeaderView::SortOrder order) { tableSortByColumn(column, order); });
    connect(header, &QHeaderView::sortIndicatorChanged, frozenHeader, &QHeaderView::setSortIndicator);
    connect(frozenHeader, &QHeaderView::sortIndicatorChanged, header, &QHeaderView::setSortIndicator);
    connect(frozenHeader, &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == BasketModel::UntradeColumn && getTableModel())
            getTableModel()->checkAllRowReverse();
    });
    // Forwarded as the table's own signals, so a listener connected to the table also hears clicks
    // on frozen cells.
    connect(frozenView, &QAbstractItemView::clicked, this, &QAbstractItemView::clicked);
    connect(frozenView, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
}

void BasketView::setFrozenColumnCount(int count)
{
    if (!model() || count < 1 || count > model()->columnCount())
        return;
    // Calling again with the same model skips this block, so a changed count does not connect the
    // model's signals a second time.
    if (frozenView->model() != model()) {
        frozenView->setModel(model());
        // a model whose columns change (a new declaration) keeps the overlay to its columns
        connect(model(), &QAbstractItemModel::modelReset, this, &BasketView::applyFrozenColumns);
        connect(model(), &QAbstractItemModel::columnsInserted, this, &BasketView::applyFrozenColumns);
    }
    // Comes after setModel, which gives the overlay a new selection model of its own; in the other
    // order the shared selection would be lost.
    frozenView->setSelectionModel(selectionModel());
    frozenView->setItemDelegate(itemDelegate());
    // Set before the columns are applied, since the resize handlers read it. Going from 5 to 3
    // hides columns 3 and 4 with the count already 3, so the table keeps their widths.
    frozenColumnCount = count;
    // The connections pass on only later changes, so the indicator the table already has is copied
    // once.
    frozenView->horizontalHeader()->setSortIndicator(horizontalHeader()->sortIndicatorSection(),
                                                     horizontalHeader()->sortIndicatorOrder());
    applyFrozenColumns();
}

int BasketView::getFrozenColumnCount() const
{
    return frozenColumnCount;
}

QTableView* BasketView::getFrozenView() const
{
    return frozenView;
}

void BasketView::applyFrozenColumns()
{
    if (frozenColumnCount <= 0 || !frozenView->model())
        return;
    const int columns = frozenView->model()->columnCount();
    for (int column = 0; column < columns; ++column) {
        // Columns count from 0: with a count of 4, columns 0 to 3 are shown and those from 4 on
        // are hidden.
        frozenView->setColumnHidden(column, column >= frozenColumnCount);
        if (column < frozenColumnCount)
            frozenView->setColumnWidth(column, columnWidth(column));
    }
    updateFrozenGeometry();
}

// Sums the table's widths, not the overlay's: widths of 40, 60 and 80 with a count of 3 give 180.
int BasketView::frozenWidth() const
{
    int width = 0;
    for (int column = 0; column < frozenColumnCount; ++column)
        width += columnWidth(column);
    return width;
}

void BasketView::updateFrozenGeometry()
{
    // with no frozen columns the overlay has no width and covers nothing
    const int left = frameWidth() + (verticalHeader()->isHidden() ? 0 : verticalHeader()->width());
    // The height stops at the viewport's lower edge, so the horizontal scroll bar below stays
    // reachable: a header of 50 and a viewport of 300 give 350.
    frozenView->setGeometry(left, frameWidth(), frozenWidth(),
                            horizontalHeader()->height() + viewport()->height());
    if (auto* header = qobject_cast<BasketHeader*>(horizontalHeader()))
        header->setCoveredWidth(frozenWidth());
}

void BasketView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    BaseTableView::scrollTo(index, hint);   // column 0 never scrolls
}

bool BasketView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == frozenView || watched == frozenView->viewport())
        && event->type() == QEvent::ContextMenu) {
        // the overlay offers the table's own menu
        BaseTableView::contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        // The event ends here, so the overlay does not handle the same request a second time.
        return true;
    }
    if (watched == viewport() && event->type() == QEvent::Resize)
        updateFrozenGeometry();
    return BaseTableView::eventFilter(watched, event);
}

void BasketView::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, because the overlay is measured from the header and viewport
    // sizes that this call updates.
    BaseTableView::resizeEvent(event);
    updateFrozenGeometry();
}

QModelIndex BasketView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = BaseTableView::moveCursor(cursorAction, modifiers);
    const int frozenRight = frozenWidth();
    // Column 0 and an invalid index, whose column is -1, need no correction.
    if (cursorAction == MoveLeft && current.column() > 0) {
        const int left = visualRect(current).topLeft().x();
        // a cell moved to from the right must not end up under the frozen columns
        if (left < frozenRight)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - frozenRight);
    }
    return current;
}
