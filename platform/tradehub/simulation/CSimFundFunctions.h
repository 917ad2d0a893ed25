#pragma once

#include "platform/simexchange/BrokerAnswer.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include <vector>

// The fund queries of the four account types as the simulated broker serves them: asked
// directly (SendTradeRequest), and kept up to date from the trade connection's automatic
// refresh, so that GetTradeResponse with key 0 hands out an account's latest funds.
class CSimFundFunctions
{
public:
    // Registers the four fund functions and listens to the trade connection's refresh.
    static void install();
    static void registerInto(CTradeFunctionRouter& router);

    static bool isFundFunction(int functionId);
    // The answer of a fund function: one record per currency, in the layout of its type.
    static TradeAnswer answerOf(int functionId, const CTZTradeAccount& account, const std::vector<sim::Funds>& funds);
    // The account logged in on a trade server; false before a login.
    static bool serverAccount(int serverId, CTZTradeAccount& out);
    // Keeps a refreshed fund answer as the account's latest; other functions are ignored.
    static void onRefresh(int serverId, int functionId, const sim::BrokerAnswer& answer);

private:
    static void query(const TradeRequest& request, CTradeFunctionRouter::Reply reply);
};
