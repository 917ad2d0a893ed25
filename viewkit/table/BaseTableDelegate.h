#pragma once

#include <QStyledItemDelegate>

// Paints cells without a focus frame and keeps a cell's own text colour in a selected row,
// so red rises and green falls stay readable; black text shows white on the highlight.
class BaseTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit BaseTableDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
