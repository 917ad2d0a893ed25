#pragma once

#include "platform/baseutil/InstalledCalls.h"
#include "include/MarketRecords.h"
#include "include/MarketTypes.h"

namespace serverpick {

// The market-data library's calls that the site dialogs make, in one place so that a test
// can stand in for the speed tester while the library's own one does not answer yet. The
// default forwards every call to the library's exports.
class MarketSiteCalls : public InstalledCalls<MarketSiteCalls>
{
public:
    virtual ~MarketSiteCalls() = default;

    virtual int GetAllLinkServer(CTZDCMarketServerInfo*& infos, int*& states, int& count);
    virtual int GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int serverId);
    virtual int EndServer(int serverId);
    virtual int CreateServer(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count, int start);
    virtual int AddServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count);
    virtual int DelServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* info);
    virtual int SpeedServer(CTZDCMarketServerInfo* infos, int count, char* head);
    virtual int GetSpeedData(char*& data, int& count);
    virtual void ReleaseData(void*& p, bool isArray);
};

} // namespace serverpick
