/*
 * Draws a cell from its own copy of the option, filled by initStyleOption first so that the
 * model's text colour is there for CellPainting to keep.
 */
#include "viewkit/table/BaseTableDelegate.h"
#include "viewkit/table/CellPainting.h"

BaseTableDelegate::BaseTableDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void BaseTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    cell.state &= ~QStyle::State_HasFocus;
    CellPainting::keepTextColourWhenSelected(cell);
    CellPainting::draw(painter, cell);
}
