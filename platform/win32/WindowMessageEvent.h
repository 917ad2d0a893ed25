#pragma once

#include "platform/win32/Win32Types.h"
#include <QEvent>
#include <functional>
#include <future>
#include <optional>

namespace win32 {

// A posted or sent window message on its way to the thread of its target. A sent message
// carries the sender's promise; an event that is destroyed unhandled (its target died, its
// thread ended) answers 0, so a blocked sender always wakes.
class WindowMessageEvent : public QEvent
{
public:
    static QEvent::Type eventType();

    explicit WindowMessageEvent(const MSG& msg);
    ~WindowMessageEvent() override;

    const MSG& msg() const { return m_msg; }

    // Makes this a sent message; the sender waits on the returned future, then picks up
    // replyKey, an address of its own that outlives the event (the event's copies keep it).
    std::future<LRESULT> expectReply(const void* replyKey);
    void reply(LRESULT result);
    // Runs once when the event goes: after its handler returned, or unhandled.
    void whenDone(std::function<void()> done) { m_done = std::move(done); }
    // A copy that takes over the reply and the done call, for handing the message on to
    // another thread.
    WindowMessageEvent* takeOver();

private:
    MSG m_msg;
    std::optional<std::promise<LRESULT>> m_reply;
    const void* m_replyKey = nullptr;
    std::function<void()> m_done;
};

} // namespace win32
