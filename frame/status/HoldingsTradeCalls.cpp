/*
 * Passes the holdings tabs' calls on to the trade connection, the trade manager, the login library
 * and the panel registry, filling in the arguments the tabs do not vary. Callers go through
 * current(). Account lists and fund answers come from different libraries, so a buffer must go
 * back through the release that belongs to its getter.
 */
#include "frame/status/HoldingsTradeCalls.h"

#include "platform/panelhub/CPanelRegistry.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradelink/TradeLink.h"
#include "signon/LoginEntry.h"

int HoldingsTradeCalls::GetServerAccounts(CTZDCTradeServerAccountInfo*& list, int& count)
{
    return TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr);
}

void HoldingsTradeCalls::ReleaseServerAccounts(CTZDCTradeServerAccountInfo*& list)
{
    TZ_DCTrade_ReleasePointer(list, true);
}

int HoldingsTradeCalls::GetFundResponse(int serverId, const CTZTradeAccount& account, int functionId, char*& data,
                                        int& count)
{
    return CTZ_TradeManager::GetTradeResponse(serverId, account, functionId, data, count, 0, 0, 0, false);
}

void HoldingsTradeCalls::ReleaseFundResponse(char*& data)
{
    CTZ_TradeManager::TZ_ReleasePointer(data, true);
}

int HoldingsTradeCalls::RunAccountLogin()
{
    // The login window's result is returned unchanged.
    return DoModalLoginWnd(nullptr, LOGIN_ANY, false);
}

std::string HoldingsTradeCalls::FrameLoginAccount()
{
    return CPanelRegistry::Instance().LoginAccount();
}
