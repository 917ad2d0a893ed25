#include "platform/win32/WindowTable.h"

#include "platform/win32/MessagePort.h"
#include "platform/win32/Win32Log.h"
#include "platform/win32/ThreadOrder.h"
#include "platform/win32/WindowMessageEvent.h"
#include <QCoreApplication>
#include <QThread>

namespace win32 {
namespace {

// 100000 is the tag that batched market requests carry instead of a window, so no window
// may have it; handles stay below 0x80000000 where code keeps them in signed ints.
constexpr HWND reservedHandle = 100000;
constexpr HWND handleLimit = 0x80000000u;

} // namespace

WindowTable& WindowTable::instance()
{
    // Never destroyed: objects that die during static destruction still find it.
    static WindowTable* table = new WindowTable;
    return *table;
}

HWND WindowTable::handleOf(QObject* object)
{
    if (!object)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_handles.find(object);
    if (found != m_handles.end())
        return found->second;
    const HWND hwnd = nextHandle();
    if (!hwnd) {
        qCCritical(lcWin32) << "no window handle left for" << object;
        return 0;
    }
    m_ports.emplace(hwnd, createPort(hwnd, object));
    m_handles.emplace(object, hwnd);
    return hwnd;
}

// Handles count up and are never given twice, so a stale handle kept by a cache can never
// reach a newer window.
HWND WindowTable::nextHandle()
{
    if (m_lastHandle + 1 >= handleLimit)
        return 0;
    ++m_lastHandle;
    if (m_lastHandle == reservedHandle)
        ++m_lastHandle;
    return m_lastHandle;
}

// The port is the object's child, so that moving the object to another thread moves the
// port with it, messages still queued included: delivery always runs on the object's
// current thread, and a sender never waits for the thread it came from.
MessagePort* WindowTable::createPort(HWND hwnd, QObject* object)
{
    auto* port = new MessagePort(hwnd, object);
    QThread* targetThread = object->thread();
    if (targetThread && targetThread != port->thread())
        port->moveToThread(targetThread);
    if (port->thread() == targetThread)
        port->setParent(object);
    // Direct: the handle must die inside the destructor, on whatever thread runs it.
    QObject::connect(object, &QObject::destroyed, port, [this, hwnd] { forget(hwnd); }, Qt::DirectConnection);
    return port;
}

void WindowTable::forget(HWND hwnd)
{
    MessagePort* port = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_ports.find(hwnd);
        if (found == m_ports.end())
            return;
        port = found->second;
        m_handles.erase(port->target());
        m_ports.erase(found);
        port->forgetTarget();
    }
    // Out of the dying object's children, which it would delete even while the port is
    // still handing a message over.
    port->setParent(nullptr);
    // Deleting the port removes the messages still queued to it. While it is handing one
    // over (the handler deleted its own object) it must outlive that call.
    if (port->thread() == QThread::currentThread() && !port->isDelivering())
        delete port;
    else
        port->deleteLater();
}

QObject* WindowTable::objectOf(HWND hwnd) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_ports.find(hwnd);
    return found == m_ports.end() ? nullptr : found->second->target();
}

bool WindowTable::isWindow(HWND hwnd) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ports.count(hwnd) != 0;
}

bool WindowTable::post(HWND hwnd, std::unique_ptr<WindowMessageEvent> event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_ports.find(hwnd);
    if (found == m_ports.end())
        return false;
    handOff(event.get());
    QCoreApplication::postEvent(found->second, event.release());
    return true;
}

QObject* WindowTable::targetOnThisThread(HWND hwnd, bool& known) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_ports.find(hwnd);
    known = found != m_ports.end();
    if (!known)
        return nullptr;
    QObject* target = found->second->target();
    return target->thread() == QThread::currentThread() ? target : nullptr;
}

} // namespace win32
