/*
 * Joins a record model, a proxy and a record delegate in one view and splits a column set between
 * the model and the header. Both setters end in bindDelegate, so the delegate follows whichever of
 * model or delegate was replaced. The column set goes to the model installed at the time of the
 * call, which is why a model subclass has to be in place first.
 */
#include "deskwidgets/record/TcTableView.h"
#include "deskwidgets/record/TcTableDelegate.h"
#include "deskwidgets/record/TcTableModel.h"
#include "deskwidgets/table/BasicTableProxy.h"
#include "viewkit/table/BaseHeaderView.h"

TcTableView::TcTableView(QWidget* parent)
    : BasicTableView(parent)
{
    initTableView();
}

void TcTableView::initTableView()
{
    // No delegate is stored yet, so the binding inside this call does nothing; the delegate set
    // next is bound to this model.
    setTcTableModel(new TcTableModel(this));
    setTcTableDelegate(new TcTableDelegate(this));
}

void TcTableView::setTcColumnSet(const QList<TcColumnSetItem>& items)
{
    TcTableModel* model = qobject_cast<TcTableModel*>(getTableModel());
    BasicTableProxy* proxy = qobject_cast<BasicTableProxy*>(getTableProxy());
    // A missing part leaves the whole column set undeclared, never half of it.
    if (!model || !proxy || !getHorHeader())
        return;
    QList<BaseHeaderSetItem> columns;
    QList<int> offsets, sizes, types;
    // Both stay -1 when the set has no such column; if a type occurs twice, the last column
    // counts.
    int checkColumn = -1;
    int orderColumn = -1;
    for (int column = 0; column < items.size(); ++column) {
        const TcColumnSetItem& item = items.at(column);
        columns.append({item.title, item.width, item.alignment, nullptr});
        offsets.append(item.offset);
        sizes.append(item.size);
        types.append(item.type);
        if (item.type == Tc_Check)
            checkColumn = column;
        else if (item.type == Tc_RowNumber)
            orderColumn = column;
    }
    model->setTcColumnSet(offsets, sizes, types);
    declareRecordColumns(columns, checkColumn, orderColumn, proxy, CheckToggle::OnPress);
}

void TcTableView::setTcTableModel(TcTableModel* model)
{
    // A null model or the current one is ignored, so the view keeps a record model once
    // constructed.
    if (!model || model == m_recordModel)
        return;
    m_recordModel = model;
    setTableModel(model);
    bindDelegate();
}

TcTableModel* TcTableView::getTcTableModel() const
{
    return m_recordModel;
}

void TcTableView::setTcTableDelegate(TcTableDelegate* delegate)
{
    if (!delegate || delegate == m_recordDelegate)
        return;
    m_recordDelegate = delegate;
    setTableDelegate(delegate);
    bindDelegate();
}

TcTableDelegate* TcTableView::getTcTableDelegate() const
{
    // The static cast holds because setTcTableDelegate is the only place that assigns a non-null
    // delegate to this field.
    return static_cast<TcTableDelegate*>(m_recordDelegate);
}

void TcTableView::bindDelegate()
{
    TcTableDelegate* delegate = getTcTableDelegate();
    if (!delegate)
        return;
    delegate->setTableModel(m_recordModel);
    delegate->setTableProxy(getTableProxy());
}
