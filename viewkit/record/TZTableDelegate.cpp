/*
 * Paints a record table's cell by translating the view's index to a cell of the record model and
 * preparing the style option from that column's show type. The model and proxy must be set first,
 * since both take part in the translation. An index that leads to no record cell is drawn with the
 * option as it came.
 */
#include "viewkit/record/TZTableDelegate.h"
#include "viewkit/record/TZTableModel.h"
#include "viewkit/table/BaseTableProxy.h"
#include "viewkit/table/CellPainting.h"

TZTableDelegate::TZTableDelegate(QObject* parent)
    : BaseTableDelegate(parent)
{
}

void TZTableDelegate::setTableModel(TZTableModel* model)
{
    m_model = model;
}

void TZTableDelegate::setTableProxy(BaseTableProxy* proxy)
{
    m_proxy = proxy;
}

void TZTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // Works on a copy, as the incoming option is const and is still needed unchanged when
    // preparation fails.
    QStyleOptionViewItem cell(option);
    if (initItemStyleOption(painter, &cell, index))
        CellPainting::draw(painter, cell);
    else
        CellPainting::draw(painter, option);
}

bool TZTableDelegate::initItemStyleOption(QPainter* painter, QStyleOptionViewItem* option,
                                          const QModelIndex& index) const
{
    const QModelIndex source = CellPainting::recordCellOf(index, m_proxy, m_model);
    if (!source.isValid())
        return false;
    // Show type and check state are asked by the source row and column, because the proxy's row
    // may be a different one.
    const int showType = m_model->showTypeOf(source.column());
    CellPainting::prepareRecordCell(painter, *option, index, source,
                                    CellPainting::recordContent(showType),
                                    m_model->getRowCheck(source.row()), showType);
    return true;
}
