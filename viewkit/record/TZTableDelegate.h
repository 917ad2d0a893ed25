#pragma once

#include "viewkit/table/BaseTableDelegate.h"

#include <QPointer>

class BaseTableProxy;
class TZTableModel;

// Paints the cells of a generic record table by their show type: check box, 1-based row
// number, the text over a progress bar or a filled background, or the text in its colour.
class TZTableDelegate : public BaseTableDelegate
{
    Q_OBJECT

public:
    explicit TZTableDelegate(QObject* parent = nullptr);

    void setTableModel(TZTableModel* model);
    void setTableProxy(BaseTableProxy* proxy);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    // Prepares one cell; false when the index is no cell of the records (drawn unchanged).
    virtual bool initItemStyleOption(QPainter* painter, QStyleOptionViewItem* option,
                                     const QModelIndex& index) const;

private:
    // guarded: the view may replace either, and the old one dies on the event loop
    QPointer<TZTableModel> m_model;
    QPointer<BaseTableProxy> m_proxy;
};
