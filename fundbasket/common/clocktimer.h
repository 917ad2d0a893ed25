#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

// A single-shot timer on the terminal's replaceable clock: it fires once the installed clock
// has moved on by its interval, so that a test moves the clock and calls fireDue instead of
// waiting. With the steady clock it behaves as a QTimer on the GUI thread.
class ClockTimer : public QObject
{
    Q_OBJECT

public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    void setInterval(int milliseconds);
    int interval() const;
    // (Re)starts the timer: it fires interval milliseconds of the clock from now.
    void start();
    void start(int milliseconds);
    void stop();
    bool isActive() const;

    // Calls call once, milliseconds from now, unless context is gone by then.
    static void singleShot(int milliseconds, QObject* context, std::function<void()> call);
    // Fires, in the order of their deadlines, the timers of the calling thread whose time has
    // come by the installed clock.
    static void fireDue();

signals:
    void timeout();

private:
    void check();

    QTimer m_wake;                  // wakes the timer when the steady clock would be due
    std::uint64_t m_deadline = 0;   // in milliseconds of the installed clock
    int m_interval = 0;
    bool m_active = false;
};
