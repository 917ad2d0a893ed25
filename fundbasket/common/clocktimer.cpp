/*
 * Runs timeouts against a replaceable clock, with a QTimer serving only as the wake-up call.
 * Starting stores a deadline in the installed clock's time and arms the QTimer; both its timeout
 * and fireDue lead to check, which alone decides whether the deadline has passed. A per-thread
 * list of live timers lets fireDue find them, so a timer must be created and destroyed on the same
 * thread.
 */
#include "fundbasket/common/clocktimer.h"

#include "platform/win32/Clock.h"
#include <QPointer>
#include <algorithm>
#include <limits>
#include <vector>

namespace {
// The live timers of each thread; a timer belongs to the thread that made it.
thread_local std::vector<ClockTimer*> liveTimers;
} // namespace

ClockTimer::ClockTimer(QObject* parent)
    : QObject(parent)
{
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &ClockTimer::check);
    liveTimers.push_back(this);
}

ClockTimer::~ClockTimer()
{
    liveTimers.erase(std::remove(liveTimers.begin(), liveTimers.end(), this), liveTimers.end());
}

void ClockTimer::setInterval(int milliseconds)
{
    // A negative interval counts as 0. A running timer keeps its deadline until the next start.
    m_interval = std::max(0, milliseconds);
}

int ClockTimer::interval() const
{
    return m_interval;
}

void ClockTimer::start()
{
    m_deadline = win32::tickCount64() + static_cast<std::uint64_t>(m_interval);
    m_active = true;
    m_wake.start(m_interval);
}

void ClockTimer::start(int milliseconds)
{
    setInterval(milliseconds);
    start();
}

void ClockTimer::stop()
{
    m_active = false;
    m_wake.stop();
}

bool ClockTimer::isActive() const
{
    return m_active;
}

void ClockTimer::check()
{
    if (!m_active)
        return;
    const std::uint64_t now = win32::tickCount64();
    if (now < m_deadline) {
        // a replaced clock that has not moved far enough: look again when it could have
        const std::uint64_t left = m_deadline - now;
        // With a deadline of 5400 and a clock at 5100 it wakes again in 300 ms. The cap keeps a
        // very long rest within QTimer's int range.
        m_wake.start(static_cast<int>(std::min<std::uint64_t>(left, std::numeric_limits<int>::max())));
        return;
    }
    // Cleared before the signal, so a slot may call start again without having its new run
    // cancelled here.
    m_active = false;
    m_wake.stop();
    emit timeout();
}

void ClockTimer::singleShot(int milliseconds, QObject* context, std::function<void()> call)
{
    // The context is the timer's parent, so deleting it deletes the timer and the call never
    // happens.
    auto* timer = new ClockTimer(context);
    connect(timer, &ClockTimer::timeout, timer, [timer, call = std::move(call)]() {
        timer->deleteLater();
        call();
    });
    timer->start(milliseconds);
}

void ClockTimer::fireDue()
{
    const std::uint64_t now = win32::tickCount64();
    std::vector<ClockTimer*> due;
    for (ClockTimer* timer : liveTimers)
        if (timer->m_active && timer->m_deadline <= now)
            due.push_back(timer);
    // Timers with equal deadlines fire in the order they were created.
    std::stable_sort(due.begin(), due.end(),
                     [](const ClockTimer* a, const ClockTimer* b) { return a->m_deadline < b->m_deadline; });
    std::vector<QPointer<ClockTimer>> guarded(due.begin(), due.end());
    // a timeout may stop or delete the timers after it
    for (const QPointer<ClockTimer>& timer : guarded)
        if (timer)
            timer->check();
}
