#pragma once

#include <functional>

class CTZTradeBase;
class QObject;

// The first request of a query tab waits for the logged-in account of its trade object: it goes
// at once when the account is known, else from a retry that asks again every interval until a
// trade server is known, and then once. GUI thread.
class TradeAccountWait
{
public:
    // owner parents the retry and outlives nothing it calls; trade is usually the owner itself.
    static void whenKnown(QObject* owner, CTZTradeBase& trade, int intervalMs, std::function<void()> request);
};
