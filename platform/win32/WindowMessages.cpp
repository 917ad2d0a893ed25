/*
 * Carries the Windows-style message calls over Qt events, with WindowTable deciding which object a
 * handle means. A posted message is packed into an MSG, wrapped in a WindowMessageEvent and queued
 * on the target's port. A sent one goes straight to the target when the caller is on its thread;
 * otherwise it is queued the same way and the caller blocks on a future that the event answers.
 */
#include "platform/win32/WindowMessages.h"

#include "platform/win32/Clock.h"
#include "platform/win32/MessagePort.h"
#include "platform/win32/ThreadOrder.h"
#include "platform/win32/WindowMessageEvent.h"
#include "platform/win32/WindowTable.h"
#include <sys/syscall.h>
#include <unistd.h>

namespace {

MSG makeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    return msg;
}

} // namespace

namespace win32 {

HWND handleOf(QObject* object)
{
    return WindowTable::instance().handleOf(object);
}

QObject* objectOf(HWND hwnd)
{
    return WindowTable::instance().objectOf(hwnd);
}

BOOL postMessageUntilHandled(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::function<void()> done)
{
    auto event = std::make_unique<WindowMessageEvent>(makeMessage(hwnd, message, wParam, lParam));
    // Attached before the post: a refused post destroys the event, and its destructor is what runs
    // done in that case.
    event->whenDone(std::move(done));
    return WindowTable::instance().post(hwnd, std::move(event)) ? TRUE : FALSE;
}

} // namespace win32

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto event = std::make_unique<win32::WindowMessageEvent>(makeMessage(hwnd, message, wParam, lParam));
    return win32::WindowTable::instance().post(hwnd, std::move(event)) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const MSG msg = makeMessage(hwnd, message, wParam, lParam);
    auto& table = win32::WindowTable::instance();
    bool known = false;
    // Queuing here and then waiting would block forever, because the waiting thread is the one
    // that has to deliver.
    if (QObject* target = table.targetOnThisThread(hwnd, known))
        return win32::MessagePort::deliver(target, msg);
    if (!known)
        return 0;
    // Another thread owns the target: queue it there and wait. A target that dies first
    // deletes the message unhandled, which answers 0.
    auto event = std::make_unique<win32::WindowMessageEvent>(msg);
    std::future<LRESULT> reply;
    // The future's own address is the key, so it has to be declared first; pickUp below names the
    // same address.
    reply = event->expectReply(&reply);
    if (!table.post(hwnd, std::move(event)))
        return 0;
    const LRESULT result = reply.get();
    win32::pickUp(&reply);
    return result;
}

BOOL IsWindow(HWND hwnd)
{
    return win32::WindowTable::instance().isWindow(hwnd) ? TRUE : FALSE;
}

DWORD GetCurrentThreadId()
{
    thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}
