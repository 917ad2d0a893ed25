#include "viewkit/table/NumberColumnFit.h"

#include <QAbstractItemModel>
#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QTableView>
#include <QToolTip>
#include <algorithm>

namespace {

// room beyond the delegate's own margins: cell paddings of the style sheets and bold fonts
constexpr int kSlack = 8;

} // namespace

NumberColumnFit* NumberColumnFit::attach(QTableView* view)
{
    if (!view)
        return nullptr;
    if (auto* existing = view->findChild<NumberColumnFit*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new NumberColumnFit(view);
}

NumberColumnFit::NumberColumnFit(QTableView* view)
    : QObject(view), m_view(view)
{
    view->viewport()->installEventFilter(this);
    watchModel();
}

bool NumberColumnFit::isFigure(const QString& text)
{
    static const QRegularExpression figure(
        QStringLiteral("^[+-]?(\\d{1,3}(,\\d{3})+|\\d+)(\\.\\d+)?(%|万|亿)?$"));
    const QString shown = text.trimmed();
    if (shown.isEmpty())
        return false;
    // a figure starts with a sign or a digit: a name is told at its first character
    const QChar first = shown.at(0);
    if (first != '+' && first != '-' && !(first >= '0' && first <= '9'))
        return false;
    return figure.match(shown).hasMatch();
}

void NumberColumnFit::watchModel()
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = m_view->model();
    m_longestMeasured.clear();   // another model: its figures are measured afresh
    if (!m_model)
        return;
    connect(m_model, &QAbstractItemModel::modelReset, this, &NumberColumnFit::markAll);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &NumberColumnFit::markAll);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    markRows(first, last);
            });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (!topLeft.parent().isValid())
                    markRows(topLeft.row(), bottomRight.row(), topLeft.column(), bottomRight.column());
            });
    markAll();
}

void NumberColumnFit::markAll()
{
    markRows(0, m_model ? m_model->rowCount() - 1 : -1);
}

void NumberColumnFit::markRows(int first, int last, int firstColumn, int lastColumn)
{
    if (last < first)
        return;
    // the columns of a change that names them (a model reporting the cells that moved), so
    // that a mark in the check column and a new quantity do not read every column between
    if (lastColumn < 0) {
        m_everyColumn = true;
    } else if (!m_everyColumn) {
        if (int(m_markedColumns.size()) <= lastColumn)
            m_markedColumns.resize(std::size_t(lastColumn) + 1, false);
        std::fill(m_markedColumns.begin() + std::max(firstColumn, 0), m_markedColumns.begin() + lastColumn + 1, true);
    }
    m_firstRow = m_firstRow < 0 ? first : std::min(m_firstRow, first);
    m_lastRow = std::max(m_lastRow, last);
    if (m_scheduled)
        return;
    // a burst of changes is measured once, when the event loop comes round (with the events
    // already posted, not a timer's pass later); a table out of sight (a module tab behind
    // another) is measured when it shows, not with every update
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            if (m_view->isVisible())
                fitNow();
        },
        Qt::QueuedConnection);
}

void NumberColumnFit::fitNow()
{
    m_scheduled = false;
    const int first = m_firstRow;
    const int last = m_model ? std::min(m_lastRow, m_model->rowCount() - 1) : -1;
    std::vector<bool> columnsMarked;
    columnsMarked.swap(m_markedColumns);
    const bool everyColumn = m_everyColumn;
    m_everyColumn = false;
    m_firstRow = m_lastRow = -1;
    if (!m_model || first < 0 || last < first)
        return;
    QHeaderView* header = m_view->horizontalHeader();
    QStyleOptionViewItem option;
    option.initFrom(m_view);
    option.font = m_view->font();
    option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    const int columns = m_model->columnCount();
    if (int(m_longestMeasured.size()) < columns)
        m_longestMeasured.resize(std::size_t(columns), 0);
    for (int column = 0; column < columns; ++column) {
        const bool marked = everyColumn || (column < int(columnsMarked.size()) && columnsMarked[std::size_t(column)]);
        if (!marked || m_view->isColumnHidden(column))
            continue;
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
        if (mode != QHeaderView::Interactive && mode != QHeaderView::Fixed)
            continue;
        QAbstractItemDelegate* delegate = m_view->itemDelegateForColumn(column);
        if (!delegate)
            delegate = m_view->itemDelegate();
        int widest = 0;
        // only a figure longer than every one measured before it can widen the column: the
        // rows of one fit are measured as they come, so a thousand prices of the same length
        // are measured once, not a thousand times
        int& longest = m_longestMeasured[std::size_t(column)];
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = m_model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.size() <= longest || !isFigure(text))
                continue;
            longest = int(text.size());
            widest = std::max(widest, delegate->sizeHint(option, index).width());
        }
        if (widest > 0 && header->sectionSize(column) < widest + kSlack)
            header->resizeSection(column, widest + kSlack);
    }
}

bool NumberColumnFit::showCutText(const QPoint& pos, const QPoint& globalPos)
{
    const QModelIndex index = m_view->indexAt(pos);
    if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    QStyleOptionViewItem option;
    option.initFrom(m_view);
    option.font = m_view->font();
    QAbstractItemDelegate* delegate = m_view->itemDelegate(index);
    const QRect cell = m_view->visualRect(index);
    if (!delegate || delegate->sizeHint(option, index).width() <= cell.width())
        return false;
    QToolTip::showText(globalPos, text, m_view->viewport(), cell);
    return true;
}

bool NumberColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    // while the view is being destroyed it is no table any more, and its events are not ours
    if (!qobject_cast<QTableView*>(parent()) || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Paint && m_view->model() != m_model)
        watchModel();   // the view was given another model since
    if (event->type() == QEvent::Show && m_firstRow >= 0 && !m_scheduled)
        fitNow();       // rows that came while the table was out of sight
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (showCutText(help->pos(), help->globalPos()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
