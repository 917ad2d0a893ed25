#pragma once

#include "platform/simexchange/BrokerAnswer.h"
#include "platform/simexchange/SimTypes.h"
#include <functional>
#include <string>
#include <vector>

// What the business core (tradehub) needs of the trade connection to talk to the broker
// behind a trade server: the server's broker link, and telling it who logged in there.
namespace tradelink {

// The broker link of a trade server; 0 when the server is unknown or not linked.
sim::LinkId linkOf(int serverId);

// The logged-in broker session of a trade server; 0 before a login or after the link broke.
sim::SessionId sessionOf(int serverId);

// What a trade server keeps to log its account in again when its link comes back, as a
// trading client does after a reconnect: the login's account text and password. Held in
// memory only, wiped when the account logs out, the server ends or the connection stops;
// never logged or written.
struct LoginCredentials
{
    std::string account;
    std::string password;
};

// After a successful login on the server: its session and the account logged in
// (a 220-byte CTZTradeAccount). The account is listed by TZ_DCTradeGetServerAccoutInfo
// from then on; with credentials the server logs it in again after a lost link (without,
// a lost link logs it out). False for an unknown server or a null account.
bool setLoggedIn(int serverId, sim::SessionId session, const char* account,
                 const LoginCredentials* credentials = nullptr);

// Overwrites a secret's bytes before it is freed.
void wipe(std::string& secret);

// The client information last given for an account type (TZ_DCTradeSetClientInfo), which
// goes with that type's next login; empty when none was given.
std::vector<char> clientInfo(int accountType);

// The automatic refresh (TZ_DCTradeSetAutoMaintian) re-queries the broker every
// refreshIntervalMs; each answer is kept per function id and handed to the listener on
// the simulation's thread. The listener must not call back into the trade connection's
// end or stop calls.
using RefreshListener = std::function<void(int serverId, int functionId, const sim::BrokerAnswer& answer)>;
void setRefreshListener(RefreshListener listener);
// The last refreshed answer of a function on a server; false when there is none yet.
bool refreshedAnswer(int serverId, int functionId, sim::BrokerAnswer& out);

constexpr int refreshIntervalMs = 3000;
// A failed or broken link is tried again after this time (the next site after a failure).
constexpr int relinkIntervalMs = 3000;

} // namespace tradelink
