#pragma once

#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/WindowMessages.h"
#include <QWidget>
#include <cstring>

namespace querytabtest {

// Posts a trade answer head of the function and result to a tab's window, as the business core
// does, and lets the tab take it.
inline void postTradeAnswer(QWidget* tab, int functionId, int result)
{
    static AnswerHead head;
    std::memset(&head, 0, sizeof head);
    head.size = 237;
    head.id = functionId;
    head.result = result;
    PostMessage(win32::handleOf(tab), WM_TRADE_ANSWER, WPARAM(&head), 0);
    testkit::processEvents();
}

} // namespace querytabtest
