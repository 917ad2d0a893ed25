#pragma once

#include "deskwidgets/record/TcColumnSetItem.h"
#include "deskwidgets/table/BasicTableView.h"

class BaseTableDelegate;
class TcTableDelegate;
class TcTableModel;

// The record table view of the trading plug-ins: a column set over a TcTableModel, painted by
// the record delegate. Install a model subclass before declaring the column set.
class TcTableView : public BasicTableView
{
    Q_OBJECT

public:
    explicit TcTableView(QWidget* parent = nullptr);

    // Needs the record model, the view's own proxy and the header; declare once.
    void setTcColumnSet(const QList<TcColumnSetItem>& items);
    void setTcTableModel(TcTableModel* model);
    TcTableModel* getTcTableModel() const;
    void setTcTableDelegate(TcTableDelegate* delegate);
    TcTableDelegate* getTcTableDelegate() const;

private:
    void initTableView();
    void bindDelegate();

    TcTableModel* m_recordModel = nullptr;
    BaseTableDelegate* m_recordDelegate = nullptr;   // a TcTableDelegate, internal to the library
};
