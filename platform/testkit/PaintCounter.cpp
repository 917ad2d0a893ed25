/*
 * Filters the watched widgets' events, adding up paint events and their regions, and lets each
 * event through so that painting still happens.
 */
#include "platform/testkit/PaintCounter.h"

#include <QPaintEvent>
#include <QWidget>

namespace testkit {

void PaintCounter::watch(const std::vector<QWidget*>& widgets)
{
    for (QWidget* widget : widgets) {
        if (widget)
            widget->installEventFilter(this);
    }
}

// Clears the tallies only; the filters stay installed.
void PaintCounter::reset()
{
    paints = 0;
    painted = QRegion();
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        ++paints;
        painted += static_cast<QPaintEvent*>(event)->region();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace testkit
