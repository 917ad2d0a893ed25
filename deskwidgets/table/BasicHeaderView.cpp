/*
 * Handles show events with QHeaderView's own code, passing over any handling in BaseHeaderView.
 */
#include "deskwidgets/table/BasicHeaderView.h"

BasicHeaderView::BasicHeaderView(Qt::Orientation orientation, QWidget* parent)
    : BaseHeaderView(orientation, parent)
{
}

void BasicHeaderView::showEvent(QShowEvent* event)
{
    QHeaderView::showEvent(event);
}
