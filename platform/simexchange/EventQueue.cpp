/*
 * Numbers each queued callback as it arrives, so that events of equal time leave the heap first
 * in, first out.
 */
#include "EventQueue.h"

namespace sim {

void EventQueue::push(std::int64_t time, std::function<void()> run)
{
    m_queue.push(Event{time, ++m_sequence, std::move(run)});
}

bool EventQueue::popDue(std::int64_t limit, Event& out)
{
    if (m_queue.empty() || m_queue.top().time > limit)
        return false;
    out = m_queue.top();
    m_queue.pop();
    return true;
}

void EventQueue::clear()
{
    m_queue = decltype(m_queue)();
}

} // namespace sim
