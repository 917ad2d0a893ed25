#pragma once

#include "viewkit/table/BaseTableData.h"

#include <QColor>
#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;
class QHeaderView;
class QTableView;

namespace tabletest {

// A row whose cells hold fixed values: the value is both the display and the raw value, the
// row passes the filter when accepted, and its cells have the given text colour. It refuses
// every edit but counts the attempts.
class TestRow : public BaseTableData
{
public:
    explicit TestRow(QVariantList values, bool accepted = true, QColor colour = QColor());

    QVariant getData(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    int editAttempts = 0;

private:
    QVariantList m_values;
    bool m_accepted;
    QColor m_colour;
};

using Rows = QList<QSharedPointer<BaseTableData>>;

// Rows of one value per column, from a table of cells.
Rows makeRows(const QList<QVariantList>& cells);
// Rows "r0c0", "r0c1" ... of the given size.
Rows textRows(int rows, int columns);

// The display texts of a column, top to bottom as the model (or proxy) orders them.
QStringList columnTexts(const QAbstractItemModel* model, int column);

// The figures of a shown table that their cells cut off: each needs its text's width in the
// cell's font and two pixels on either side.
QStringList cutFigures(const QTableView* view);

// A left click in the middle of a header section, as the user gives it.
void clickSection(QHeaderView* header, int section);
// Moves the pointer over the resize handle at the right edge of a section, so that the
// header shows its splitter cursor as it does before a resize.
void hoverResizeHandle(QHeaderView* header, int section);

} // namespace tabletest
