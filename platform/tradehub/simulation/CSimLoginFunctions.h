#pragma once

#include "platform/tradehub/CTradeFunctionRouter.h"
#include <string>

// The login functions as the simulated broker serves them: the trade and futures logins
// (with the routing probe), and the service and strategy logins of an account.
class CSimLoginFunctions
{
public:
    static void registerInto(CTradeFunctionRouter& router);

    // The back-end subsystem that keeps an account of that type ("Z21" for credit).
    static std::string subsystemOf(int accountType);

private:
    struct Credentials
    {
        char step = '0';
        std::string account;            // UTF-8
        std::string password;           // UTF-8; wiped when the request is done
    };

    static void tradeLogin(const TradeRequest& request, CTradeFunctionRouter::Reply reply);
    static void serviceLogin(const TradeRequest& request, CTradeFunctionRouter::Reply reply);
    template <typename Record>
    static bool readLoginRecord(const TradeRequest& request, Credentials& out);
    static bool readTradeLogin(const TradeRequest& request, Credentials& out);
    static bool readServiceLogin(const TradeRequest& request, Credentials& out);
    static void routeProbe(int serverId, const std::string& account, CTradeFunctionRouter::Reply reply);
};
