/*
 * Picks one kind of message out of the native window events and copies the struct behind its
 * wParam; readHead() accepts the null that of() gives for other events.
 */
#include "fundbasket/query/tradeanswermessage.h"

#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include <cstring>

const MSG* TradeAnswerMessage::of(const QByteArray& eventType, void* message)
{
    if (eventType != "windows_generic_MSG" || !message)
        return nullptr;
    const MSG* msg = static_cast<const MSG*>(message);
    return msg->message == WM_TRADE_ANSWER ? msg : nullptr;
}

bool TradeAnswerMessage::readHead(const MSG* message, AnswerHead& head)
{
    if (!message || !message->wParam)
        return false;
    std::memcpy(&head, reinterpret_cast<const void*>(message->wParam), sizeof head);
    return true;
}
