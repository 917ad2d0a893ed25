#pragma once

#include "include/OptionSnapshotRecords.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/SnapshotRecordCache.h"

#include <string>

// Latest Greeks and values per Shanghai and Shenzhen option contract (data type 1105), with
// the windows that watch each contract.
class CMaintianOptionIndicator : public SnapshotRecordCache<ApiOptionIndicatorRecord, OptionIndicatorRecord>
{
public:
    CMaintianOptionIndicator();
    ~CMaintianOptionIndicator() override;

    virtual void ConvertRecord(const ApiOptionIndicatorRecord& from, OptionIndicatorRecord& to);

protected:
    void LogRecord(const char* record) const override;
    void CopyOut(const std::string& key, const char* record, char* out) override;
};
