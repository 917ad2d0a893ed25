#pragma once

// The market-data library's calls behind the creation/redemption list of the main widget:
// the library's own unless a test installed others.
class EtfInfoCalls
{
public:
    virtual ~EtfInfoCalls() = default;

    static EtfInfoCalls& current();
    // nullptr goes back to the library's own; the caller keeps the object alive meanwhile.
    static void install(EtfInfoCalls* calls);

    // TZ_DCMarketETFInfo: the head and the constituent list of one ETF, handed out.
    virtual int etfInfo(int serverId, char* etfCode, int market, char*& head, char*& list);
    // TZ_MarketReleaseData in its array form.
    virtual void release(void*& buffer);
};
