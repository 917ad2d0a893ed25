#include "viewkit/table/BaseTableDelegate.h"

#include <QApplication>
#include <QPainter>

BaseTableDelegate::BaseTableDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void BaseTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    cell.state &= ~QStyle::State_HasFocus;
    if (cell.state & QStyle::State_Selected) {
        QColor text = cell.palette.color(QPalette::Text);
        if (text == QColor(Qt::black))
            text = Qt::white;
        cell.palette.setColor(QPalette::HighlightedText, text);
    }
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}
