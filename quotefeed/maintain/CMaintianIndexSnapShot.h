#pragma once

#include "include/SnapshotRecords.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/WindowSetSnapshotCache.h"

#include <string>

// Latest index snapshot per Shenzhen and Shanghai index (data type 1102), handed out in the
// stock snapshot record.
class CMaintianIndexSnapShot : public WindowSetSnapshotCache
{
public:
    CMaintianIndexSnapShot();
    ~CMaintianIndexSnapShot() override;

    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    virtual void ConvertRecord(const ApiIndexSnapshotRecord& from, CTZDCM_struStockMarketData& to);

protected:
    std::string RecordKey(const char* record) const override;
    void LogRecord(const char* record) const override;

private:
    void FillFromRegistration(const std::string& key, CTZDCM_struStockMarketData& record);
};
