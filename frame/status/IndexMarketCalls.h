#pragma once

#include "platform/baseutil/InstalledCalls.h"
#include "include/MarketRecords.h"
#include "platform/win32/Win32Types.h"

// The calls of the index ticker into the market-data library and the business core, in one
// place so that a test can hand it snapshots. The default forwards to the libraries.
class IndexMarketCalls : public InstalledCalls<IndexMarketCalls>
{
public:
    virtual ~IndexMarketCalls() = default;

    virtual int GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count);
    // CTZ_MarketManager::SendMarketRequset with the ticker's arguments.
    virtual int SendIndexRequest(int serverId, HWND window, STTZ_SecurityCode* codes, int count);
    virtual int GetIndexData(int serverId, char*& out, int& count, STTZ_SecurityCode* codes, int codeCount);
    virtual void ReleaseData(void*& p, bool isArray);
};
