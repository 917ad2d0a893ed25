/*
 * Counts matching events in an event filter before their target handles them, then passes them on;
 * null entries in the list are skipped.
 */
#include "platform/testkit/EventCounter.h"

namespace testkit {

EventCounter::EventCounter(QEvent::Type type, const std::vector<QObject*>& watched) : m_type(type)
{
    for (QObject* object : watched) {
        if (object)
            object->installEventFilter(this);
    }
}

bool EventCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == m_type)
        ++count;
    return QObject::eventFilter(watched, event);
}

} // namespace testkit
