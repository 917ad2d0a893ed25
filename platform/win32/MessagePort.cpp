#include "platform/win32/MessagePort.h"

#include "platform/win32/MessageReceiver.h"
#include "platform/win32/ThreadOrder.h"
#include "platform/win32/Win32Log.h"
#include "platform/win32/WindowMessageEvent.h"
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace win32 {
namespace {

// QWidget::nativeEvent is protected; a pointer to it formed in a derived class may be
// called on any widget and still dispatches to the widget's own override.
struct NativeEventAccess : QWidget
{
    static bool call(QWidget* widget, const QByteArray& eventType, void* message, long* result)
    {
        return (widget->*(&NativeEventAccess::nativeEvent))(eventType, message, result);
    }
};

LRESULT deliverToWidget(QWidget* widget, const MSG& msg)
{
    static const QByteArray eventType("windows_generic_MSG");
    MSG copy = msg;
    long result = 0;
    if (NativeEventAccess::call(widget, eventType, &copy, &result))
        return static_cast<LRESULT>(result);
    // What the window procedure would do with a WM_CLOSE the widget left alone.
    if (msg.message == WM_CLOSE)
        widget->close();
    return 0;
}

} // namespace

MessagePort::MessagePort(HWND hwnd, QObject* target)
    : m_hwnd(hwnd)
    , m_target(target)
{
}

LRESULT MessagePort::deliver(QObject* target, const MSG& msg)
{
    if (target->isWidgetType())
        return deliverToWidget(static_cast<QWidget*>(target), msg);
    if (auto* receiver = dynamic_cast<MessageReceiver*>(target)) {
        LRESULT result = 0;
        return receiver->onWindowMessage(msg, &result) ? result : 0;
    }
    qCWarning(lcWin32) << "message" << msg.message << "to window" << msg.hwnd
                       << "dropped: the object is neither a widget nor a MessageReceiver";
    return 0;
}

bool MessagePort::event(QEvent* event)
{
    // a window message was handed off by its poster; any other event is merely looked at
    pickUp(event);
    if (event->type() != WindowMessageEvent::eventType())
        return QObject::event(event);
    auto* message = static_cast<WindowMessageEvent*>(event);
    QObject* target = m_target.load();
    if (!target)
        return true;
    QThread* targetThread = target->thread();
    if (targetThread != thread()) {
        followTarget(targetThread, event);
        return true;
    }
    // The handler may delete its object and so this port (late, through deleteLater, while
    // it delivers; a nested event loop may still run that deletion): check before touching it.
    QPointer<MessagePort> self(this);
    ++m_delivering;
    const LRESULT result = deliver(target, message->msg());
    if (self)
        --m_delivering;
    message->reply(result);
    return true;
}

// The target was moved to another thread after it got its handle; the port goes after it
// and hands the message on there.
void MessagePort::followTarget(QThread* targetThread, QEvent* event)
{
    if (!targetThread) {
        qCWarning(lcWin32) << "message to window" << m_hwnd << "dropped: its object has no thread";
        return;
    }
    moveToThread(targetThread);
    WindowMessageEvent* copy = static_cast<WindowMessageEvent*>(event)->takeOver();
    handOff(copy);
    QCoreApplication::postEvent(this, copy, Qt::HighEventPriority);
}

} // namespace win32
