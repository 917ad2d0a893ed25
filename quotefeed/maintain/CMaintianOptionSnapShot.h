#pragma once

#include "include/OptionSnapshotRecords.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/SnapshotRecordCache.h"

#include <string>

// Latest option snapshot per Shanghai and Shenzhen contract (data type 1104), with the windows
// that watch each contract.
class CMaintianOptionSnapShot : public SnapshotRecordCache<ApiOptionSnapshotRecord, OptionSnapshotRecord>
{
public:
    CMaintianOptionSnapShot();
    ~CMaintianOptionSnapShot() override;

    virtual void ConvertRecord(const ApiOptionSnapshotRecord& from, OptionSnapshotRecord& to);

protected:
    void LogRecord(const char* record) const override;
    // The contract's display code, name, market and decimals come from its registration.
    void CopyOut(const std::string& key, const char* record, char* out) override;
};
