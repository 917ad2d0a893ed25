#pragma once

#include "viewkit/record/TZColumnSetItem.h"
#include "viewkit/table/BaseTableView.h"

class TZTableDelegate;
class TZTableModel;

// The generic record table view: columns declared by data type and show type over a
// TZTableModel, painted by a TZTableDelegate.
class TZTableView : public BaseTableView
{
    Q_OBJECT

public:
    explicit TZTableView(QWidget* parent = nullptr);

    // Needs the record model, a BaseTableProxy and the header; declare once, after any
    // replacement of the model.
    void setTcColumnSet(const QList<TZColumnSetItem>& items);
    void setTcTableModel(TZTableModel* model);
    TZTableModel* getTcTableModel() const;
    void setTcTableDelegate(TZTableDelegate* delegate);
    TZTableDelegate* getTcTableDelegate() const;

private:
    void bindDelegate();

    TZTableModel* m_recordModel = nullptr;
    TZTableDelegate* m_recordDelegate = nullptr;
};
