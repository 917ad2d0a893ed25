#pragma once

#include "platform/tradehub/TradeHubRecords.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include <cstdint>

// The calls of the account bar and its holdings tabs into the trade connection, the
// business core and the login library, in one place so that a test can list accounts and
// hand out fund answers. The default forwards to the libraries.
class HoldingsTradeCalls
{
public:
    virtual ~HoldingsTradeCalls() = default;

    static HoldingsTradeCalls& current();
    // nullptr goes back to the libraries' own; the caller keeps the object alive meanwhile.
    static void install(HoldingsTradeCalls* calls);

    // TZ_DCTradeGetServerAccoutInfo (list, count, 0, null) and its release.
    virtual int GetServerAccounts(CTZDCTradeServerAccountInfo*& list, int& count);
    virtual void ReleaseServerAccounts(CTZDCTradeServerAccountInfo*& list);
    // CTZ_TradeManager::GetTradeResponse of the latest answer (key 0) and its release.
    virtual int GetFundResponse(int serverId, const CTZTradeAccount& account, int functionId, char*& data,
                                int& count);
    virtual void ReleaseFundResponse(char*& data);
    // DoModalLoginWnd without parent, any account, the hook started again afterwards.
    virtual int RunAccountLogin();
};
