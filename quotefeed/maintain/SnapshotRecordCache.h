#pragma once

#include "quotefeed/maintain/SnapshotFamily.h"
#include "quotefeed/maintain/SubscribedSnapshotCache.h"

#include <cstring>
#include <string>

// A subscribed snapshot cache over its API record and its caller record: the rules' record
// sizes are theirs, and a record is keyed by its code and market. The cache gives its texts,
// its rules, its record's debug line and its copy-out.
template <class ApiRecord, class OutRecord>
class SnapshotRecordCache : public SubscribedSnapshotCache
{
public:
    SnapshotRecordCache(const SnapshotCacheTexts& texts, SnapshotCacheRules rules)
        : SubscribedSnapshotCache(texts, Sized(rules))
    {
    }

protected:
    // The API record held at record (apiRecordSize bytes).
    static ApiRecord ApiRecordAt(const char* record)
    {
        ApiRecord r;
        std::memcpy(&r, record, sizeof(r));
        return r;
    }

    std::string RecordKey(const char* record) const override
    {
        const ApiRecord r = ApiRecordAt(record);
        return CodeKey(snapshotfamily::FieldText(r.code, sizeof(r.code)).c_str(), r.market);
    }

private:
    static SnapshotCacheRules Sized(SnapshotCacheRules rules)
    {
        rules.apiRecordSize = sizeof(ApiRecord);
        rules.outRecordSize = sizeof(OutRecord);
        return rules;
    }
};
