#pragma once

#include "platform/tradelink/TradeLinkRecords.h"

#include <string>
#include <vector>

// The combination position manager as far as it goes today: it is opened and closed around
// the trade connection's life (the frame opens it after the trade connection and closes it
// first at shutdown) and keeps the logged-in accounts that the login hands over. The positions
// and their orders are the calls of PositionManagerCalls.h.

// Opens the manager; 0 on success. A second open while open changes nothing and returns 0.
int TZ_COMPOS_Init();
// Closes the manager; 0 on success, -1 when it was not open.
int TZ_COMPOS_UnInit();
// True between TZ_COMPOS_Init and TZ_COMPOS_UnInit.
bool TZ_COMPOS_IsInit();

// The login hands over each logged-in trade server's accounts; the manager keeps a copy
// of the account records (the list itself belongs to the trade connection). -1 for null.
int TZ_COMPOS_SetLoginAcount(CTZDCTradeServerAccountInfo* account);

namespace portfoliostore {

// One logged-in account as the manager keeps it.
struct LoginAccount
{
    int serverId = 0;
    int accountType = 0;
    std::string account;   // account text of the 220-byte record, GBK
};

// The accounts handed over so far, one entry per server and account, latest first replaced.
std::vector<LoginAccount> loginAccounts();
void clearLoginAccounts();

} // namespace portfoliostore
