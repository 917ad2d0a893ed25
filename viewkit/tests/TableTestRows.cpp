/*
 * Supplies tests with table rows of fixed cell values and with helpers that read a table or drive
 * its header. Cell texts made by textRows go through makeRows, which wraps each value list in a
 * TestRow. The reading helpers go through the model's indexes, so they follow its current row
 * order. The pointer helpers work out their positions from the header's present layout, so
 * sections must have their final sizes before the call.
 */
#include "TableTestRows.h"

#include "viewkit/table/NumberColumnFit.h"
#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QTableView>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

namespace tabletest {

TestRow::TestRow(QVariantList values, bool accepted, QColor colour)
    : m_values(std::move(values)), m_accepted(accepted), m_colour(colour)
{
}

QVariant TestRow::getData(const QModelIndex& index, int role) const
{
    // A row may hold fewer values than the model has columns. An invalid index has column -1 and
    // gets an empty answer too, so at() below stays in range.
    if (index.column() < 0 || index.column() >= m_values.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::InitialSortOrderRole:
        return m_values.at(index.column());
    case Qt::ForegroundRole:
        // A QVariant wrapping an invalid QColor would itself be valid, so an unset colour has to
        // be answered with an empty QVariant.
        return m_colour.isValid() ? QVariant(m_colour) : QVariant();
    case Qt::UserRole:
        return m_accepted;
    default:
        return {};
    }
}

bool TestRow::setData(const QModelIndex&, const QVariant&, int)
{
    ++editAttempts;
    return false;
}

Rows makeRows(const QList<QVariantList>& cells)
{
    Rows rows;
    for (const QVariantList& values : cells)
        rows.append(QSharedPointer<BaseTableData>(new TestRow(values)));
    return rows;
}

Rows textRows(int rowCount, int columnCount)
{
    QList<QVariantList> cells;
    for (int row = 0; row < rowCount; ++row) {
        QVariantList values;
        for (int column = 0; column < columnCount; ++column)
            values.append(QStringLiteral("r%1c%2").arg(row).arg(column));
        cells.append(values);
    }
    return makeRows(cells);
}

QStringList columnTexts(const QAbstractItemModel* model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

namespace {

void hover(QHeaderView* header, QPoint point)
{
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack and
    // the header has handled it on return.
    QMouseEvent move(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
}

} // namespace

QStringList cutFigures(const QTableView* view)
{
    QStringList cut;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (view->isColumnHidden(column))
                continue;
            const QModelIndex index = model->index(row, column);
            const QString text = index.data().toString();
            if (!NumberColumnFit::isFigure(text))
                continue;
            QFont font = view->font();
            const QVariant cellFont = index.data(Qt::FontRole);
            // Attributes the cell font leaves unset come from the view's font: one that only sets
            // bold keeps the view's size.
            if (cellFont.isValid())
                font = qvariant_cast<QFont>(cellFont).resolve(font);
            // A text 30 pixels wide needs 34: a cell of 34 passes, one of 33 is listed.
            if (view->visualRect(index).width() < QFontMetrics(font).horizontalAdvance(text) + 4)
                cut << text;
        }
    }
    return cut;
}

void clickSection(QHeaderView* header, int section)
{
    const QPoint middle(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    hover(header, middle);   // the pointer gets there first, leaving any resize handle
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
}

void hoverResizeHandle(QHeaderView* header, int section)
{
    // The last pixel inside the section: at position 100 with size 80 that is x = 179, as 180 is
    // already past it.
    hover(header, QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) - 1,
                         header->height() / 2));
}

} // namespace tabletest
