#pragma once

#include "platform/baseutil/InstalledCalls.h"
#include "platform/tradehub/TradeHubRecords.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include <cstdint>
#include <string>

// The calls of the account bar and its holdings tabs into the trade connection, the
// business core and the login library, in one place so that a test can list accounts and
// hand out fund answers. The default forwards to the libraries.
class HoldingsTradeCalls : public InstalledCalls<HoldingsTradeCalls>
{
public:
    virtual ~HoldingsTradeCalls() = default;

    // TZ_DCTradeGetServerAccoutInfo (list, count, 0, null) and its release.
    virtual int GetServerAccounts(CTZDCTradeServerAccountInfo*& list, int& count);
    virtual void ReleaseServerAccounts(CTZDCTradeServerAccountInfo*& list);
    // CTZ_TradeManager::GetTradeResponse of the latest answer (key 0) and its release.
    virtual int GetFundResponse(int serverId, const CTZTradeAccount& account, int functionId, char*& data,
                                int& count);
    virtual void ReleaseFundResponse(char*& data);
    // DoModalLoginWnd without parent, any account, the hook started again afterwards.
    virtual int RunAccountLogin();
    // The account of the frame's own logins (start-up and the add-account button) as the window
    // registry keeps it, local code page; a module's login of its type leaves it as it is.
    virtual std::string FrameLoginAccount();
};
