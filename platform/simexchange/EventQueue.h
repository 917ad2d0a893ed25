#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace sim {

// The simulation's pending work in time order: market steps, answers, pushes, link events.
// Events of the same time run in the order they were queued.
class EventQueue
{
public:
    struct Event
    {
        std::int64_t time = 0;    // simulated ms
        std::uint64_t sequence = 0;
        std::function<void()> run;
    };

    void push(std::int64_t time, std::function<void()> run);
    // Takes the earliest event due at or before limit; false when there is none.
    bool popDue(std::int64_t limit, Event& out);
    bool empty() const { return m_queue.empty(); }
    std::int64_t nextTime() const { return m_queue.empty() ? INT64_MAX : m_queue.top().time; }
    void clear();

private:
    struct Later
    {
        bool operator()(const Event& a, const Event& b) const
        {
            return a.time != b.time ? a.time > b.time : a.sequence > b.sequence;
        }
    };

    std::priority_queue<Event, std::vector<Event>, Later> m_queue;
    std::uint64_t m_sequence = 0;
};

} // namespace sim
