#pragma once

#include "include/SnapshotRecords.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/WindowSetSnapshotCache.h"

#include <string>
#include <vector>

class CMaintianLevel2StkSnapShot;

// Latest stock snapshot per Shenzhen and Shanghai code (data type 1101), with the windows
// that watch each code; the Level2 book is merged in while the user configuration selects it.
class CMaintianStkSnapShot : public WindowSetSnapshotCache
{
public:
    CMaintianStkSnapShot();
    ~CMaintianStkSnapShot() override;

    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    static void ConvertRecord(const ApiStockSnapshotRecord& from, CTZDCM_struStockMarketData& to);

    // The Level2 cache of the same server; set by the server when it creates both.
    void SetLevel2Link(CMaintianLevel2StkSnapShot* level2) { m_level2 = level2; }

    // What the tests look at.
    std::vector<std::string> RetryKeys() { return RetryKeyList(); }

protected:
    void LogRecord(const char* record) const override;

private:
    // Name, market, kind and decimals of the registered item (decimals from the code table
    // when the item has none).
    void FillFromItem(const std::string& key, const MarketCodeItem& item, CTZDCM_struStockMarketData& record);

    CMaintianLevel2StkSnapShot* m_level2 = nullptr;
};
