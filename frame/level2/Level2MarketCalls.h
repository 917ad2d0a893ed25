#pragma once

#include "platform/baseutil/InstalledCalls.h"
#include "include/MarketRecords.h"
#include "include/MarketTypes.h"

// The market-data library's calls of the Level2 switch, in one place so that a test can
// answer the entitlement while the library's own maintainer does not. The default forwards
// every call to the library's exports.
class Level2MarketCalls : public InstalledCalls<Level2MarketCalls>
{
public:
    virtual ~Level2MarketCalls() = default;

    virtual int GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int serverId);
    virtual int SendReqData(int serverId, char* head, char* codes);
    virtual int GetMaintianData(int serverId, int dataType, char*& out, int& count, char* codes, int codeCount);
    virtual void ReleaseData(void*& p, bool isArray);
};
