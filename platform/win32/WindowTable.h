#pragma once

#include "platform/win32/Win32Types.h"
#include <memory>
#include <mutex>
#include <unordered_map>

class QObject;

namespace win32 {

class MessagePort;
class WindowMessageEvent;

// The process's window handles: which object owns which handle, and the port that carries
// each handle's messages. Any thread may look up and post; a handle leaves the table when
// its object's destroyed() runs, which waits for a post in progress to finish, so a message
// is either queued on the port before the port goes (and deleted with it) or refused.
class WindowTable
{
public:
    static WindowTable& instance();

    HWND handleOf(QObject* object);
    QObject* objectOf(HWND hwnd) const;
    bool isWindow(HWND hwnd) const;

    // Queues the message to the handle's port; false (and the event deleted) when the handle
    // is unknown or dead.
    bool post(HWND hwnd, std::unique_ptr<WindowMessageEvent> event);

    // The target when it lives on the calling thread, for a direct call; nullptr otherwise.
    QObject* targetOnThisThread(HWND hwnd, bool& known) const;

private:
    WindowTable() = default;
    HWND nextHandle();
    MessagePort* createPort(HWND hwnd, QObject* object);
    void forget(HWND hwnd);

    mutable std::mutex m_mutex;
    std::unordered_map<HWND, MessagePort*> m_ports;
    std::unordered_map<const QObject*, HWND> m_handles;
    HWND m_lastHandle = 0xFFFF;
};

} // namespace win32
