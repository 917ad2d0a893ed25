#include "frame/window/CTabBar.h"

#include <QMouseEvent>

CTabBar::CTabBar(QWidget* parent) : QTabBar(parent)
{
}

void CTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    // the standard handling makes the pressed tab current
    QTabBar::mousePressEvent(event);
}

void CTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // releases never reach the standard handling: a drag is the tab bar's only release action
    if (event->button() != Qt::LeftButton || !m_leftPressed)
        return;
    m_leftPressed = false;
    if (tabRect(currentIndex()).contains(event->pos()))
        return;
    emit sigTabDrag(currentIndex(), event->pos());
}
