#include "platform/win32/WindowMessageEvent.h"

#include "platform/win32/ThreadOrder.h"

namespace win32 {

QEvent::Type WindowMessageEvent::eventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowMessageEvent::WindowMessageEvent(const MSG& msg)
    : QEvent(eventType())
    , m_msg(msg)
{
}

WindowMessageEvent::~WindowMessageEvent()
{
    // Qt deletes an undelivered event on the receiver's thread (or wherever it drops it).
    pickUp(this);
    reply(0);
    if (m_done)
        m_done();
}

std::future<LRESULT> WindowMessageEvent::expectReply(const void* replyKey)
{
    m_replyKey = replyKey;
    m_reply.emplace();
    return m_reply->get_future();
}

void WindowMessageEvent::reply(LRESULT result)
{
    if (!m_reply)
        return;
    // what the handler wrote for the sender comes before the sender's wake-up
    handOff(m_replyKey);
    m_reply->set_value(result);
    m_reply.reset();
}

WindowMessageEvent* WindowMessageEvent::takeOver()
{
    auto* copy = new WindowMessageEvent(m_msg);
    copy->m_reply = std::move(m_reply);
    copy->m_replyKey = m_replyKey;
    m_reply.reset();
    copy->m_done = std::move(m_done);
    m_done = nullptr;
    return copy;
}

} // namespace win32
