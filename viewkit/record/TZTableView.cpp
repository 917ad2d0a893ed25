/*
 * Builds a record table from a model, a delegate and a list of column declarations. The
 * declarations are split into per-field lists for the model and header items for the base view.
 * Whenever the model or delegate is replaced, bindDelegate joins the current pair again, so the
 * delegate does not paint from an earlier model.
 */
#include "viewkit/record/TZTableView.h"
#include "viewkit/record/TZTableDelegate.h"
#include "viewkit/record/TZTableModel.h"
#include "viewkit/table/BaseHeaderView.h"
#include "viewkit/table/BaseTableProxy.h"

TZTableView::TZTableView(QWidget* parent)
    : BaseTableView(parent)
{
    // The model comes first: its bindDelegate call finds no delegate and returns, and the next
    // line then binds both.
    setTcTableModel(new TZTableModel(this));
    setTcTableDelegate(new TZTableDelegate(this));
}

void TZTableView::setTcColumnSet(const QList<TZColumnSetItem>& items)
{
    TZTableModel* model = qobject_cast<TZTableModel*>(getTableModel());
    BaseTableProxy* proxy = getTableProxy();
    // Leaves everything as it was when a part is missing, before any column is declared.
    if (!model || !proxy || !getHorHeader())
        return;
    QList<BaseHeaderSetItem> columns;
    QList<int> offsets, sizes, dataTypes, showTypes;
    int checkColumn = -1;
    int orderColumn = -1;
    for (int column = 0; column < items.size(); ++column) {
        const TZColumnSetItem& item = items.at(column);
        columns.append({item.title, item.width, item.alignment, nullptr});
        offsets.append(item.offset);
        sizes.append(item.size);
        dataTypes.append(item.dataType);
        showTypes.append(item.showType);
        // The whole show type is compared, so these two are given without decimals or painting
        // bits. If several columns qualify the last one counts, and -1 stands for none.
        if (item.showType == TZShow_Check)
            checkColumn = column;
        else if (item.showType == TZShow_RowNumber)
            orderColumn = column;
    }
    // The model learns its columns before the view declares them, so it can already answer for
    // them.
    model->setTcColumnSet(offsets, sizes, dataTypes, showTypes);
    declareRecordColumns(columns, checkColumn, orderColumn, proxy, CheckToggle::OnClick);
}

void TZTableView::setTcTableModel(TZTableModel* model)
{
    if (!model || model == m_recordModel)
        return;
    m_recordModel = model;
    setTableModel(model);
    // Runs after setTableModel so that the delegate gets the proxy the view holds from then on.
    bindDelegate();
}

TZTableModel* TZTableView::getTcTableModel() const
{
    return m_recordModel;
}

void TZTableView::setTcTableDelegate(TZTableDelegate* delegate)
{
    if (!delegate || delegate == m_recordDelegate)
        return;
    m_recordDelegate = delegate;
    setTableDelegate(delegate);
    bindDelegate();
}

TZTableDelegate* TZTableView::getTcTableDelegate() const
{
    return m_recordDelegate;
}

void TZTableView::bindDelegate()
{
    if (!m_recordDelegate)
        return;
    m_recordDelegate->setTableModel(m_recordModel);
    m_recordDelegate->setTableProxy(getTableProxy());
}
