#pragma once

#include "deskwidgets/table/BasicHeaderSetItem.h"
#include "deskwidgets/table/BasicTableModel.h"
#include "viewkit/table/BaseTableView.h"

class QAbstractProxyModel;

// The table view the trading plug-ins import: the generic view whose header starts unsorted,
// whose context menu opens without a signal, that scrolls to any cell and takes any proxy.
class BasicTableView : public BaseTableView
{
    Q_OBJECT

public:
    explicit BasicTableView(QWidget* parent = nullptr);

    void setTableModel(BasicTableModel* model);
    BasicTableModel* getTableModel() const;
    void setTableProxy(QAbstractProxyModel* proxy);
    QAbstractProxyModel* getTableProxy() const;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
