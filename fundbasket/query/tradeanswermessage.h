#pragma once

#include "platform/win32/Win32Types.h"
#include <QByteArray>

struct AnswerHead;

// The trade answers that reach a query tab's own window: WM_TRADE_ANSWER, whose first
// parameter points to the answer head that the tab copies at once.
class TradeAnswerMessage
{
public:
    // The message of a native event when it is a trade answer, else null.
    static const MSG* of(const QByteArray& eventType, void* message);
    // Copies the message's answer head; false when it carries none.
    static bool readHead(const MSG* message, AnswerHead& head);
};
