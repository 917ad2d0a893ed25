#pragma once

#include "platform/tradelink/TradeLinkRecords.h"

// The trade connection manager: trade servers per account type on the broker's trading
// sites, their states and logged-in accounts, site speed tests, client information and the
// automatic refresh of a logged-in account. Results: 0 success, -1 failure. Every buffer
// handed out is freed with TZ_DCTrade_ReleasePointer (pointer, true).

// Server states of TZ_DCTradeGetServerState and TZ_DCTradeGetAllLinkServer.
constexpr int TZDCTRADE_STATE_CONNECTED = 1;     // the only state in which a login is sent
constexpr int TZDCTRADE_STATE_LOST = 5;          // the link failed or broke; it retries
constexpr int TZDCTRADE_STATE_CONNECTING = 6;
// The link is back and the connection logs its accounts in again; no request goes out
// until it is done (then state 1, the accounts logged in again or, when refused, logged out).
constexpr int TZDCTRADE_STATE_RELOGGING = 7;

// Starts and stops the connection manager; stopping ends every server and speed test.
int TZ_DCTradeStart();
int TZ_DCTradeStop();

// Creates the trade server of the account type (or gives the existing one the new list)
// on `count` sites, linked to entry `start` first (0 when out of range); the server moves
// on to the next site when a link fails. A server with a logged-in account keeps its
// link and its sites. Returns the server id (above 0), -1 on failure.
int TZ_DCTradeCreateServer(TZDCTRADE_TYPE type, CTZDCTradeServerInfo* sites, int count, int start);
// Ends one server (its link and logged-in accounts); -1 when there is no such server.
int TZ_DCTradeEndServer(int serverId);

// state: TZDCTRADE_STATE_CONNECTED, _CONNECTING, _LOST or _RELOGGING; -1 when there is no
// such server.
int TZ_DCTradeGetServerState(int serverId, int& state);

// One record per server (serverId 0) or the one record of serverId; a record lists the
// accounts logged in on that server. Frees a list passed in first. -1 for an unknown id.
int TZ_DCTradeGetServerAccoutInfo(CTZDCTradeServerAccountInfo*& list, int& count, int serverId,
                                  char* reserved);

// The site the server is linked to (or linking to); -1 for an unknown id.
int TZ_DCTradeGetLinkServer(int serverId, CTZDCTradeServerInfo& site);
// The linked site and state of every server, in id order; -1 (nothing written) when
// there is no server. Frees arrays passed in first.
int TZ_DCTradeGetAllLinkServer(CTZDCTradeServerInfo*& sites, int*& states, int& count);

// Speed-tests `count` sites (copied), replacing the previous test. head is a 133-byte
// MarketRequestHead: reply message at 69, reply window at 73. Each measurement and each
// time-out posts that message with an AnswerHead (data type 41000, result 0) as the
// first parameter. -1 for a null list or head or a count below 1.
int TZ_DCTradeSpeedServer(CTZDCTradeServerInfo* sites, int count, char* head);
// The results of the current test: count TradeSpeedTestRecords of 540 bytes. answerHead
// is the first parameter of the result message (null accepted). -1 when there is none.
int TZ_DCTradeGetSpeedData(char* answerHead, int reserved, char*& data, int& count, int reserved2);
// Ends the speed test and its measurements; no result message arrives afterwards.
int TZ_DCEndAllSpeedTradeServer();

// Client information sent with the next login of the account type (futures: 512 bytes).
int TZ_DCTradeSetClientInfo(int accountType, char* buffer, int length);

// After a login: `account` (a 220-byte CTZTradeAccount) is listed as logged in on the
// server of `type`, and the connection re-queries the n functions for it by itself.
int TZ_DCTradeSetAutoMaintian(char* account, TZDCTRADE_TYPE type, int* functionIds, int n);

// Frees a buffer handed out above and sets the pointer to null; nothing for null.
void TZ_DCTrade_ReleasePointer(void*& p, bool isArray);

// The same for a typed pointer, so that callers need no cast.
template <typename T>
void TZ_DCTrade_ReleasePointer(T*& p, bool isArray)
{
    void* raw = p;
    TZ_DCTrade_ReleasePointer(raw, isArray);
    p = nullptr;
}
