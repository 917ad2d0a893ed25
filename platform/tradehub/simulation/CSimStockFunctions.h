#pragma once

#include "platform/simexchange/BrokerAnswer.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/StockTradeRecords.h"
#include <vector>

// The stock functions of a normal account as the simulated broker serves them: shareholder
// accounts, orders, cancels, holdings, the day's orders, the cancellable orders and fills,
// asked directly (SendTradeRequest) and, for the four queries, kept up to date from the trade
// connection's automatic refresh. Answers come on the simulation's thread.
class CSimStockFunctions
{
public:
    // Registers the functions (and the fund functions) and listens to the trade connection's
    // refresh for both.
    static void install();
    static void registerInto(CTradeFunctionRouter& router);

    // Keeps a refreshed answer of one of the four queries as the account's latest and tells
    // the windows that asked for it when it changed; other functions are ignored.
    static void onRefresh(int serverId, int functionId, const sim::BrokerAnswer& answer);

    // The records of the answers, as the broker's data map to them.
    static TradeAnswer queryAnswer(int functionId, const CTZTradeAccount& account, const sim::BrokerAnswer& answer);
    static CTZStockAnsFun0302 holdingRecord(const CTZTradeAccount& account, const sim::Position& position);
    static CTZStockAnsFun0304 orderRecord(const CTZTradeAccount& account, const sim::Order& order);
    static StockFillRecord fillRecord(const CTZTradeAccount& account, const sim::Fill& fill, const sim::Order* order);
    // Function 110805: one record for each Hong Kong connect (13, 14) at the simulation's rate.
    static TradeAnswer exchangeRateAnswer(const CTZTradeAccount& account, double hkdRate, int date);
    static CTZStockHolder holderRecord(const CTZTradeAccount& account, const sim::Shareholder& holder);

private:
    static void query(const TradeRequest& request, CTradeFunctionRouter::Reply reply);
    static void exchangeRates(const TradeRequest& request, CTradeFunctionRouter::Reply reply);
    static void entrust(const TradeRequest& request, CTradeFunctionRouter::Reply reply);
    static void cancel(const TradeRequest& request, CTradeFunctionRouter::Reply reply);
};
