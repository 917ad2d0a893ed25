#pragma once

#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/log/Log.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <cstring>

// Posts the answer head of a trade function to a query view, as the trading core does, and
// lets the view handle it.
inline void postTradeAnswerHead(QWidget* view, int functionId, int result, std::int64_t key = 0)
{
    static AnswerHead head;
    std::memset(&head, 0, sizeof head);
    head.size = 237;
    head.id = functionId;
    head.result = result;
    head.requestKey = key;
    PostMessage(win32::handleOf(view), WM_TRADE_ANSWER, WPARAM(&head), 0);
    testkit::processEvents();
}

// Operation-log lines of a writer id, newest first.
inline QStringList logLinesOf(int writerId)
{
    char* records = nullptr;
    int count = 0;
    TZ_GetLogInfo(records, count, 0);
    QStringList lines;
    for (int i = 0; records && i < count; ++i) {
        TZ_struLog log;
        std::memcpy(&log, records + std::size_t(i) * sizeof log, sizeof log);
        if (log.writerId == writerId)
            lines << win32::fromGbk(log.message);
    }
    TZ_LogReleasePtr(records, true);
    return lines;
}

// How many lines of the module's writer id contain text.
inline int moduleLogCount(const QString& text)
{
    return int(logLinesOf(10101).filter(text).size());
}

// Order answer lines (type 7) of the module's writer id.
inline int orderAnswerLogCount()
{
    char* records = nullptr;
    int count = 0;
    TZ_GetLogInfo(records, count, 0);
    int answers = 0;
    for (int i = 0; records && i < count; ++i) {
        TZ_struLog log;
        std::memcpy(&log, records + std::size_t(i) * sizeof log, sizeof log);
        answers += log.type == 7 && log.writerId == 10101 ? 1 : 0;
    }
    TZ_LogReleasePtr(records, true);
    return answers;
}

// A request key the trading core holds no answer for: its fetch fails.
constexpr std::int64_t kKeyWithoutAnswer = 0x7ffffff0;

// The line the module writes when it skips an answer it could not fetch.
inline QString skippedAnswerText()
{
    return QStringLiteral("应答数据读取失败,不处理");
}

// Runs a view's named timer once, as its timeout would.
inline void fireTimer(QObject* owner, const char* name)
{
    auto* timer = owner->findChild<QTimer*>(QString::fromLatin1(name));
    ASSERT_NE(timer, nullptr) << name;
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}
