/*
 * Paints a record cell by mapping the view's index back to the record model and passing that
 * cell's type code and row check to the shared painter.
 */
#include "deskwidgets/record/TcTableDelegate.h"
#include "deskwidgets/record/TcTableModel.h"
#include "viewkit/table/CellPainting.h"

#include <QAbstractProxyModel>

TcTableDelegate::TcTableDelegate(QObject* parent)
    : BasicTableDelegate(parent)
{
}

void TcTableDelegate::setTableModel(TcTableModel* model)
{
    m_model = model;
}

void TcTableDelegate::setTableProxy(QAbstractProxyModel* proxy)
{
    m_proxy = proxy;
}

void TcTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const QModelIndex source = CellPainting::recordCellOf(index, m_proxy, m_model);
    // Validity is tested before m_model is used, so an index without a source cell paints as type
    // 0, unchecked.
    const int type = source.isValid() ? m_model->columnType(source.column()) : 0;
    const bool checked = source.isValid() && m_model->getItemChecked(source.row());
    CellPainting::paintRecordCell(painter, option, index, source, type, checked);
}
