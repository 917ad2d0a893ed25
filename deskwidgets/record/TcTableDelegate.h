#pragma once

#include "deskwidgets/table/BasicTableDelegate.h"
#include "deskwidgets/table/InternalClass.h"

#include <QPointer>

class QAbstractProxyModel;
class TcTableModel;

// Paints the cells of a record table by their type code: check box, 1-based row number or
// the text in its colour, over a progress bar or a filled background when the flags ask.
class DESKWIDGETS_INTERNAL TcTableDelegate : public BasicTableDelegate
{
    Q_OBJECT

public:
    explicit TcTableDelegate(QObject* parent = nullptr);

    void setTableModel(TcTableModel* model);
    void setTableProxy(QAbstractProxyModel* proxy);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // guarded: the view may replace either, and the old one dies on the event loop
    QPointer<TcTableModel> m_model;
    QPointer<QAbstractProxyModel> m_proxy;
};
