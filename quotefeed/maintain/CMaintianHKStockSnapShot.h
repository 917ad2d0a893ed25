#pragma once

#include "include/HKStockSnapshotRecords.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/SnapshotRecordCache.h"

#include <string>

// Latest Hong Kong snapshot per code (data type 1106) with ten price levels per side, and the
// windows that watch each code.
class CMaintianHKStockSnapShot : public SnapshotRecordCache<ApiHKStockSnapshotRecord, CTZDCM_struHKStockMarketData>
{
public:
    CMaintianHKStockSnapShot();
    ~CMaintianHKStockSnapShot() override;

    virtual void ConvertRecord(const ApiHKStockSnapshotRecord& from, CTZDCM_struHKStockMarketData& to);

protected:
    void LogRecord(const char* record) const override;
    // The code, market, kind and decimals come from the code's registration.
    void CopyOut(const std::string& key, const char* record, char* out) override;
};
