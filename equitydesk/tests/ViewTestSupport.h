#pragma once

#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/WindowMessages.h"
#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <cstring>

// Posts the answer head of a trade function to a query view, as the trading core does, and
// lets the view handle it.
inline void postTradeAnswerHead(QWidget* view, int functionId, int result)
{
    static AnswerHead head;
    std::memset(&head, 0, sizeof head);
    head.size = 237;
    head.id = functionId;
    head.result = result;
    PostMessage(win32::handleOf(view), WM_TRADE_ANSWER, WPARAM(&head), 0);
    testkit::processEvents();
}

// Runs a view's named timer once, as its timeout would.
inline void fireTimer(QObject* owner, const char* name)
{
    auto* timer = owner->findChild<QTimer*>(QString::fromLatin1(name));
    ASSERT_NE(timer, nullptr) << name;
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}
