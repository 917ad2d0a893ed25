/*
 * Answers a flat table's cells from shared row objects and adds the alignments, check marks and
 * header texts the model holds itself. data and setData settle the model's own roles first and
 * pass the rest to getModelData and setModelData, which a subclass can override to keep its rows
 * elsewhere. Reloads run in a fixed sequence: the checked rows' compare values are saved from the
 * old rows, the rows are replaced, and the marks are rebuilt from the new ones. That rebuild is
 * what fills the mark list, so the check and compare columns must be set before rows are loaded.
 */
#include "viewkit/table/BaseTableModel.h"
#include "viewkit/table/TableTextCopy.h"

#include <QHash>
#include <QMimeData>
#include <QStandardItem>
#include <algorithm>

namespace {
const QString rowFormat = QStringLiteral("row");
const QString columnFormat = QStringLiteral("col");
} // namespace

BaseTableModel::BaseTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Row objects go with their last shared pointer; header items are plain pointers and are deleted
// here, so a list shared with another model must be given up first.
BaseTableModel::~BaseTableModel()
{
    qDeleteAll(m_horHeaderItems);
    qDeleteAll(m_verHeaderItems);
}

int BaseTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int BaseTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_horHeaderItems.size();
}

bool BaseTableModel::isDataColumn(const QModelIndex& index) const
{
    // The last column is the filler: with four header items, columns 0 to 2 hold data and column 3
    // answers nothing and refuses edits.
    return index.isValid() && index.column() <= columnCount() - 2;
}

QVariant BaseTableModel::data(const QModelIndex& index, int role) const
{
    if (!isDataColumn(index))
        return {};
    if (role == Qt::TextAlignmentRole) {
        if (index.column() < m_alignments.size())
            return int(m_alignments.at(index.column()));
        return {};
    }
    if (role == Qt::CheckStateRole && index.column() == m_checkItemColumn
        && index.row() < m_checkStates.size())
        return m_checkStates.at(index.row()) ? Qt::Checked : Qt::Unchecked;
    return getModelData(index, role);
}

bool BaseTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isDataColumn(index))
        return false;
    // A state other than zero counts as checked, so Qt::PartiallyChecked does too. checkRow sends
    // its own signals before the dataChanged below.
    if (role == Qt::CheckStateRole && index.column() == m_checkItemColumn
        && index.row() < m_checkStates.size())
        checkRow(index.row(), value.toInt() != 0);
    else
        setModelData(index, value, role);   // a refusing row object still counts as handled
    emit dataChanged(index, index);
    return true;
}

QVariant BaseTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QList<QStandardItem*>& items =
        orientation == Qt::Horizontal ? m_horHeaderItems : m_verHeaderItems;
    if (section < 0 || section >= items.size())
        return {};
    return items.at(section)->data(role);
}

bool BaseTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                   int role)
{
    const QList<QStandardItem*>& items =
        orientation == Qt::Horizontal ? m_horHeaderItems : m_verHeaderItems;
    if (section < 0 || section >= items.size())
        return false;
    items.at(section)->setData(value, role);
    return true;
}

QMimeData* BaseTableModel::mimeData(const QModelIndexList& indexes) const
{
    // the base encodes the items under the first of mimeTypes(), or gives nothing
    QMimeData* mime = QAbstractTableModel::mimeData(indexes);
    if (!mime)
        return nullptr;
    // Only the first dragged cell is recorded, as decimal text such as 5 for row 5; dropMimeData
    // reads it back.
    mime->setData(rowFormat, QByteArray::number(indexes.first().row()));
    mime->setData(columnFormat, QByteArray::number(indexes.first().column()));
    return mime;
}

bool BaseTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                  const QModelIndex& parent)
{
    // a drag from elsewhere carries no row of ours; it would read as row 0
    if (!data || action != Qt::MoveAction || !data->hasFormat(rowFormat)
        || !data->hasFormat(columnFormat))
        return false;
    // Dropping row 5 on row 2 reads 5 here and swaps it with parent.row(), 2. A number outside the
    // table gives an invalid index, whose row -1 swapModelData refuses.
    const int row = data->data(rowFormat).toInt();   // no number reads as 0
    const int column = data->data(columnFormat).toInt();
    // parent is the row dropped on; a drop between rows has none and swaps nothing
    return swapModelData(index(row, column), parent);
}

Qt::DropActions BaseTableModel::supportedDropActions() const
{
    Qt::DropActions actions = QAbstractTableModel::supportedDropActions();
    if (m_moveEnable)
        actions |= Qt::MoveAction;
    return actions;
}

Qt::ItemFlags BaseTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = getModelFlags(index);
    if (m_moveEnable)
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == m_checkItemColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void BaseTableModel::replaceHeaderItems(QList<QStandardItem*>& current,
                                        const QList<QStandardItem*>& items)
{
    // Views may read the old items until the reset ends, so they are deleted only after it.
    // Replacing name, price by price, volume, with the same price item in both lists, deletes name
    // alone.
    QList<QStandardItem*> replaced = current;
    beginResetModel();
    current = items;
    endResetModel();
    for (QStandardItem* item : replaced)
        if (!items.contains(item))
            delete item;
}

void BaseTableModel::setHorHeader(const QList<QStandardItem*>& items)
{
    replaceHeaderItems(m_horHeaderItems, items);
}

void BaseTableModel::setVerHeader(const QList<QStandardItem*>& items)
{
    replaceHeaderItems(m_verHeaderItems, items);
}

void BaseTableModel::giveUpHeaderItems()
{
    // After this, neither the destructor nor a later setHorHeader on this model can delete items
    // the new model holds.
    beginResetModel();
    m_horHeaderItems.clear();
    m_verHeaderItems.clear();
    m_alignments.clear();
    endResetModel();
}

void BaseTableModel::setModelAlign(const QList<Qt::Alignment>& alignments)
{
    m_alignments = alignments;
}

void BaseTableModel::reloadKeepingChecks(bool sameShape, const std::function<void()>& replace)
{
    if (sameShape) {
        // The compare values are read through data(), so they must be saved before the rows go. An
        // unchanged shape lets this path do without a reset, which leaves the views' selection and
        // scroll position alone; marks are restored before dataChanged so that the repaint shows
        // them.
        saveCheckState();
        replace();
        restoreCheckState();
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    // Data of another shape needs the reset around the replacement. The marks are rebuilt inside
    // it, so views that read again at its end find one mark per row.
    beginResetModel();
    saveCheckState();
    replace();
    restoreCheckState();
    endResetModel();
}

void BaseTableModel::reloadChangedCells(const std::function<void()>& replace,
                                        const std::function<QItemSelectionRange()>& changed)
{
    // The old marks are kept for comparison: if the checked record moves from row 0 to row 1,
    // marks true, false become false, true, and the check column is reported even when the changed
    // box leaves it out.
    const QList<bool> marks = m_checkStates;
    saveCheckState();
    replace();
    restoreCheckState();
    const QItemSelectionRange cells = changed();
    if (cells.isValid())
        emit dataChanged(cells.topLeft(), cells.bottomRight());
    if (m_checkStates != marks)
        emitCheckColumnChanged();
}

void BaseTableModel::setBasicTableData(QList<QSharedPointer<BaseTableData>> rows)
{
    // The sizes are compared while the call is set up, before the lambda moves the new list into
    // m_rows.
    reloadKeepingChecks(rows.size() == m_rows.size(), [&]() { m_rows = std::move(rows); });
}

QList<QSharedPointer<BaseTableData>> BaseTableModel::getBasicTableData() const
{
    return m_rows;
}

QVariant BaseTableModel::getModelData(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.row() >= m_rows.size())
        return {};
    return m_rows.at(index.row())->getData(index, role);
}

bool BaseTableModel::setModelData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.row() < 0 || index.row() >= m_rows.size())
        return false;
    return m_rows.at(index.row())->setData(index, value, role);
}

Qt::ItemFlags BaseTableModel::getModelFlags(const QModelIndex& index) const
{
    if (index.row() < 0 || index.row() >= m_rows.size())
        return BaseTableData().getFlags(index);
    return m_rows.at(index.row())->getFlags(index);
}

// Headers and alignments stay. With the marks gone, the next reload saves an empty list of compare
// values, so no check mark survives a clear.
void BaseTableModel::clearModelData()
{
    beginResetModel();
    m_rows.clear();
    m_checkStates.clear();
    endResetModel();
}

bool BaseTableModel::swapModelData(const QModelIndex& first, const QModelIndex& second)
{
    const int a = first.row();
    const int b = second.row();
    if (m_rows.isEmpty() || a == b || a < 0 || b < 0 || a >= rowCount() || b >= rowCount())
        return false;
    // rowCount is virtual and a subclass may report more rows than m_rows holds, so the list is
    // checked on its own.
    if (a >= m_rows.size() || b >= m_rows.size())
        return false;
    m_rows.swapItemsAt(a, b);
    // a check mark belongs to its row, not to the place the row was shown at
    if (a < m_checkStates.size() && b < m_checkStates.size())
        m_checkStates.swapItemsAt(a, b);
    return true;
}

void BaseTableModel::copyAllDataToClipboard(const QModelIndex& from, const QModelIndex& to)
{
    if (m_horHeaderItems.isEmpty() && m_verHeaderItems.isEmpty())
        return;
    const int firstColumn = from.isValid() ? from.column() : 0;
    const int firstRow = from.isValid() ? from.row() : 0;
    const int lastColumn = to.isValid() ? to.column() : columnCount() - 2;
    const int lastRow = to.isValid() ? to.row() : rowCount() - 1;
    // With an open end the row order is not tested, so an empty table, with rows 0 to -1, passes
    // and is handed to TableTextCopy.
    if (firstColumn > lastColumn || (to.isValid() && firstRow > lastRow))
        return;
    TableTextCopy::toClipboard(TableTextCopy::text(
        firstColumn, lastColumn, firstRow, lastRow,
        [this](int column) { return headerData(column, Qt::Horizontal).toString(); },
        [this](int row, int column) { return data(index(row, column)).toString(); }));
}

QJsonValue BaseTableModel::saveConfig()
{
    return QJsonValue();
}

void BaseTableModel::loadConfig(const QJsonValue&)
{
}

void BaseTableModel::saveCheckState()
{
    if (m_checkItemColumn < 0)
        return;
    m_savedCompareValues.clear();
    // Values and not row numbers are kept, because a reload can put the same record on another
    // row.
    for (int row = 0; row < m_checkStates.size(); ++row)
        if (m_checkStates.at(row))
            m_savedCompareValues.append(data(index(row, m_checkCompareColumn)));
}

void BaseTableModel::restoreCheckState()
{
    if (m_checkItemColumn < 0)
        return;
    const int rows = rowCount();
    m_checkStates = QList<bool>();
    m_checkStates.reserve(rows);
    // the saved values by their text, so that a refresh of many rows with many checks stays
    // linear; equal values have equal texts, and the bucket still compares the values
    QHash<QString, QList<int>> savedByText;
    for (int i = 0; i < m_savedCompareValues.size(); ++i)
        savedByText[m_savedCompareValues.at(i).toString()].append(i);
    // With 600 and 601 saved, new rows showing 601, 700 and 600 get the marks true, false, true. A
    // value that stands in several rows checks all of them.
    for (int row = 0; row < rows; ++row) {
        bool checked = false;
        if (!savedByText.isEmpty()) {
            const QVariant value = data(index(row, m_checkCompareColumn));
            const auto bucket = savedByText.constFind(value.toString());
            if (bucket != savedByText.constEnd())
                checked = std::any_of(bucket->begin(), bucket->end(), [&](int saved) {
                    return m_savedCompareValues.at(saved) == value;
                });
        }
        m_checkStates.append(checked);
    }
}

// Set this before loading rows: while it is negative, restoreCheckState returns at once and builds
// no marks.
void BaseTableModel::setCheckItemColumn(int column)
{
    m_checkItemColumn = column;
}

int BaseTableModel::getCheckItemColumn() const
{
    return m_checkItemColumn;
}

void BaseTableModel::setCheckCompareColumn(int column)
{
    m_checkCompareColumn = column;
}

int BaseTableModel::getCheckCompareColumn() const
{
    return m_checkCompareColumn;
}

void BaseTableModel::setMoveEnable(bool enable)
{
    m_moveEnable = enable;
}

bool BaseTableModel::getMoveEnable() const
{
    return m_moveEnable;
}

bool BaseTableModel::checkRowInRange(int row) const
{
    // Bounded by the mark list rather than by rowCount, since the two can differ until a reload
    // has rebuilt the marks.
    return row >= 0 && row < m_checkStates.size();
}

void BaseTableModel::emitCheckColumnChanged()
{
    const QModelIndex top = index(0, m_checkItemColumn);
    const QModelIndex bottom = index(m_checkStates.size() - 1, m_checkItemColumn);
    if (top.isValid() && bottom.isValid())
        emit dataChanged(top, bottom);
}

void BaseTableModel::emitCheckCellChanged(int row)
{
    const QModelIndex cell = index(row, m_checkItemColumn);
    if (cell.isValid())
        emit dataChanged(cell, cell);
}

void BaseTableModel::checkAllRow(bool checked)
{
    if (m_checkItemColumn < 0)
        return;
    std::fill(m_checkStates.begin(), m_checkStates.end(), checked);
    emit modelCheckAllChanged(checked);
    emitCheckColumnChanged();
}

void BaseTableModel::checkAllRowReverse()
{
    if (m_checkItemColumn < 0)
        return;
    // Starting from false, the first call checks every row and the second unchecks them.
    // checkAllRow called directly leaves the flag as it was.
    m_allChecked = !m_allChecked;
    checkAllRow(m_allChecked);
}

void BaseTableModel::checkRow(int row, bool checked)
{
    if (m_checkItemColumn < 0 || !checkRowInRange(row))
        return;
    m_checkStates[row] = checked;
    emit modelCheckChanged(row, checked);
    emitCheckCellChanged(row);
}

void BaseTableModel::checkRowOnly(int row, bool checked)
{
    if (m_checkItemColumn < 0 || !checkRowInRange(row))
        return;
    // With four rows, checking row 2 gives false, false, true, false. Listeners get the state of
    // all rows first and the one exception second, so applying the signals in order ends at the
    // same marks.
    std::fill(m_checkStates.begin(), m_checkStates.end(), !checked);
    m_checkStates[row] = checked;
    emit modelCheckAllChanged(!checked);
    emit modelCheckChanged(row, checked);
    emitCheckColumnChanged();
}

void BaseTableModel::checkRowReverse(int row)
{
    if (m_checkItemColumn < 0 || !checkRowInRange(row))
        return;
    const bool checked = !m_checkStates.at(row);
    m_checkStates[row] = checked;
    emit modelCheckChanged(row, checked);
    emitCheckCellChanged(row);
}

bool BaseTableModel::getRowCheck(int row) const
{
    if (m_checkItemColumn < 0 || !checkRowInRange(row))
        return false;
    return m_checkStates.at(row);
}

QList<bool> BaseTableModel::getAllRowCheck() const
{
    return m_checkStates;
}
