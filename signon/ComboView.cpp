/*
 * Stretches the rectangle of each valid row sideways, keeping the top and height that QListWidget
 * computed.
 */
#include "signon/ComboView.h"

#include <QScrollBar>

ComboView::ComboView(QWidget* parent)
    : QListWidget(parent)
{
}

QRect ComboView::visualRect(const QModelIndex& index) const
{
    QRect rect = QListWidget::visualRect(index);
    if (!rect.isValid())
        return rect;
    int width = this->width();
    const QScrollBar* bar = verticalScrollBar();
    if (bar && bar->isVisible())
        width -= bar->width();
    // The left edge goes first, because setLeft also changes the width; a list 200 wide with a bar
    // of 16 gives 0 and 184.
    rect.setLeft(0);
    rect.setWidth(width);
    return rect;
}
