/*
 * Builds the generic view from the plug-ins' own proxy, model, delegate and header, and gives
 * access to the model and proxy under narrower or wider types.
 */
#include "deskwidgets/table/BasicTableView.h"
#include "deskwidgets/table/BasicHeaderView.h"
#include "deskwidgets/table/BasicTableDelegate.h"
#include "deskwidgets/table/BasicTableProxy.h"

#include <QContextMenuEvent>
#include <QMenu>

BasicTableView::BasicTableView(QWidget* parent)
    : BaseTableView(parent, DefaultParts{new BasicTableProxy, new BasicTableModel,
                                         new BasicTableDelegate,
                                         new BasicHeaderView(Qt::Horizontal)})
{
}

void BasicTableView::setTableModel(BasicTableModel* model)
{
    BaseTableView::setTableModel(model);
}

BasicTableModel* BasicTableView::getTableModel() const
{
    // Null if the installed model is not a BasicTableModel.
    return qobject_cast<BasicTableModel*>(BaseTableView::getTableModel());
}

void BasicTableView::setTableProxy(QAbstractProxyModel* proxy)
{
    installProxy(proxy);
}

QAbstractProxyModel* BasicTableView::getTableProxy() const
{
    return proxyModel();
}

void BasicTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // Calls QTableView directly, so any scrolling rule of BaseTableView does not apply.
    QTableView::scrollTo(index, hint);
}

void BasicTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted even without a menu, so the event does not travel on to the parent widget. popup
    // returns at once, without waiting for a choice.
    event->accept();
    if (QMenu* menu = getContextMenu())
        menu->popup(event->globalPos());
}
