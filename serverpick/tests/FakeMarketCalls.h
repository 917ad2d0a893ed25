#pragma once

#include "serverpick/MarketSiteCalls.h"

#include <QStringList>
#include <map>
#include <set>
#include <vector>

// Stands in for the market-data library in the site dialogs' tests: it records the calls
// and answers the speed test with fixture records. With forwardLinks set, everything but
// the speed test goes to the real library.
class FakeMarketCalls : public serverpick::MarketSiteCalls
{
public:
    explicit FakeMarketCalls(bool forwardLinks = false);
    ~FakeMarketCalls() override;

    QStringList calls;                              // "create 10211 5 1", "end 3", "speed 5" ...
    std::vector<CTZDCMarketServerInfo> linked;      // what GetAllLinkServer reports, one per server
    std::vector<SpeedTestRecord> speedRecords;      // what GetSpeedData hands out
    std::vector<CTZDCMarketServerInfo> lastSpeedSites;
    std::map<int, std::vector<CTZDCMarketServerInfo>> lists;   // market type -> list of the last create

    int GetAllLinkServer(CTZDCMarketServerInfo*& infos, int*& states, int& count) override;
    int GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int serverId) override;
    int EndServer(int serverId) override;
    int CreateServer(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count, int start) override;
    int AddServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count) override;
    int DelServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* info) override;
    int SpeedServer(CTZDCMarketServerInfo* infos, int count, char* head) override;
    int GetSpeedData(char*& data, int& count) override;
    void ReleaseData(void*& p, bool isArray) override;

    QStringList callsStartingWith(const QString& word) const;

private:
    char* ownBuffer(size_t bytes);

    bool m_forwardLinks;
    std::set<void*> m_buffers;
    std::map<int, int> m_servers;   // server id -> market type
};
