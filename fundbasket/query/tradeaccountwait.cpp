/*
 * Runs a request at once when the account query returns nonzero, otherwise from a timer that
 * schedules its own deletion just before the request runs.
 */
#include "fundbasket/query/tradeaccountwait.h"

#include "fundbasket/common/clocktimer.h"
#include "platform/tradehub/CTZTradeBase.h"

void TradeAccountWait::whenKnown(QObject* owner, CTZTradeBase& trade, int intervalMs, std::function<void()> request)
{
    if (trade.GetTradeAccountInfo() != 0) {
        request();
        return;
    }
    auto* retry = new ClockTimer(owner);
    // trade is captured by reference, so it must live as long as owner.
    QObject::connect(retry, &ClockTimer::timeout, owner, [retry, &trade, intervalMs, request = std::move(request)] {
        trade.GetTradeAccountInfo();
        if (trade.m_nTradeServerId == -1) {
            retry->start(intervalMs);
            return;
        }
        retry->deleteLater();
        request();
    });
    retry->start(intervalMs);
}
