/*
 * Holds a scroll area at a fixed height and adds the height of its horizontal bar while that bar
 * is shown, driven by the bar's own show and hide events.
 */
#include "equitydesk/ScrollRowKeeper.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

void ScrollRowKeeper::keep(QScrollArea* area)
{
    // The keeper is looked up among the area's direct children, so a second call adds none.
    if (area && !area->findChild<ScrollRowKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        new ScrollRowKeeper(area);
}

ScrollRowKeeper::ScrollRowKeeper(QScrollArea* area) : QObject(area), m_area(area), m_rowHeight(area->height())
{
    // the form gives the row a fixed height; that is the height of the row alone
    if (area->maximumHeight() < QWIDGETSIZE_MAX)
        m_rowHeight = area->maximumHeight();
    area->horizontalScrollBar()->installEventFilter(this);
    fit(area->horizontalScrollBar()->isVisible());
}

bool ScrollRowKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        fit(event->type() == QEvent::Show);
    return QObject::eventFilter(watched, event);
}

void ScrollRowKeeper::fit(bool barShown)
{
    // A row of 30 with a bar hint of 12 gives 42.
    const int height = m_rowHeight + (barShown ? m_area->horizontalScrollBar()->sizeHint().height() : 0);
    m_area->setMinimumHeight(height);
    m_area->setMaximumHeight(height);
}
