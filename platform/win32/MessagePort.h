#pragma once

#include "platform/win32/Win32Types.h"
#include <QObject>
#include <atomic>

namespace win32 {

// The helper behind one window handle: it lives on the thread of its target, receives the
// messages posted to the handle there and hands them to the target. It dies with the target
// (WindowTable deletes it when the target is destroyed), taking the undelivered messages
// with it, so a message never reaches a dead object.
class MessagePort : public QObject
{
public:
    MessagePort(HWND hwnd, QObject* target);

    HWND handle() const { return m_hwnd; }
    QObject* target() const { return m_target.load(); }

    // The target is gone: messages still queued here are dropped.
    void forgetTarget() { m_target.store(nullptr); }
    // True while a message is being handled here (maybe in a nested event loop).
    bool isDelivering() const { return m_delivering > 0; }

    // Hands a message to the target on the calling thread, which must be the target's:
    // a widget gets nativeEvent("windows_generic_MSG", MSG*), another object its
    // MessageReceiver. Returns what the handler returned, 0 when nobody handled it.
    static LRESULT deliver(QObject* target, const MSG& msg);

protected:
    bool event(QEvent* event) override;

private:
    void followTarget(QThread* targetThread, QEvent* event);

    const HWND m_hwnd;
    std::atomic<QObject*> m_target;
    int m_delivering = 0;
};

} // namespace win32
