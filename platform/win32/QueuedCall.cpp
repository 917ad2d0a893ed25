#include "platform/win32/QueuedCall.h"

#include "platform/win32/ThreadOrder.h"
#include "platform/win32/Win32Log.h"
#include <QCoreApplication>
#include <QThread>

namespace win32 {
namespace {

QEvent::Type callEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

QueuedCall::QueuedCall(QObject* context, std::function<void()> call)
    : m_context(context)
    , m_call(std::move(call))
{
}

bool QueuedCall::invoke(QObject* context, std::function<void()> call, Qt::ConnectionType type)
{
    if (!context || !context->thread()) {
        qCWarning(lcWin32) << "a queued call without an object or a thread is dropped";
        return false;
    }
    const bool here = context->thread() == QThread::currentThread();
    if (here && type == Qt::BlockingQueuedConnection) {
        qCWarning(lcWin32) << "a blocking call to the caller's own thread would never return: dropped";
        return false;
    }
    if (here && type != Qt::QueuedConnection) {
        call();
        return true;
    }
    auto* queued = new QueuedCall(context, std::move(call));
    std::future<void> done;
    if (type == Qt::BlockingQueuedConnection) {
        done = queued->m_done.get_future();
        queued->m_doneKey = &done;
    }
    queued->moveToThread(context->thread());
    // a thread that ends before the call ran takes it along (a blocked caller then wakes)
    connect(context->thread(), &QThread::finished, queued, &QObject::deleteLater);
    auto* event = new QEvent(callEventType());
    handOff(queued);
    QCoreApplication::postEvent(queued, event);
    if (done.valid()) {
        done.wait();
        pickUp(&done);
    }
    return true;
}

bool QueuedCall::event(QEvent* event)
{
    // the call's event was handed off with this object; any other event is merely looked at
    pickUp(this);
    if (event->type() != callEventType())
        return QObject::event(event);
    if (m_context)
        m_call();
    m_call = nullptr;
    // what the call wrote comes before the blocked caller's wake-up
    if (m_doneKey)
        handOff(m_doneKey);
    m_done.set_value();
    delete this;
    return true;
}

} // namespace win32
