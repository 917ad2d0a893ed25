#pragma once

#include <QTimer>
#include <functional>

namespace testkit {

// Cancels the login dialog whenever it shows while this object lives, as a user who declines
// a forced login does; every 2 ms it first runs the tick (the simulation's step, say), so that
// the dialog's requests are answered while it waits.
class LoginCanceller
{
public:
    explicit LoginCanceller(std::function<void()> tick = {});

    bool dialogShown = false;

private:
    std::function<void()> m_tick;
    QTimer m_timer;
};

} // namespace testkit
