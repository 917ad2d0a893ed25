#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the business core (tradehub) needs of the trade connection to talk to the broker
// behind a trade server: its logged-in session, and telling it who logged in there. The
// far side of the connection is a TradeServerLink (TradeServerLink.h).
namespace tradelink {

// A logged-in trading session of the broker; 0 = none.
using SessionId = std::uint64_t;

// The logged-in broker session of a trade server; 0 before a login or after the link broke.
SessionId sessionOf(int serverId);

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
bool setLoggedIn(int serverId, SessionId session, const char* account,
                 const LoginCredentials* credentials = nullptr);

// Overwrites a secret's bytes before it is freed.
void wipe(std::string& secret);

// The client information last given for an account type (TZ_DCTradeSetClientInfo), which
// goes with that type's next login; empty when none was given.
std::vector<char> clientInfo(int accountType);

// The automatic refresh (TZ_DCTradeSetAutoMaintian) re-queries the broker this often.
constexpr int refreshIntervalMs = 3000;
// A failed or broken link is tried again after this time (the next site after a failure).
constexpr int relinkIntervalMs = 3000;

} // namespace tradelink
