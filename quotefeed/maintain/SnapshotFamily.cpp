#include "quotefeed/maintain/SnapshotFamily.h"

#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiSubscription.h"
#include "quotefeed/MarketLog.h"

#include <algorithm>

namespace snapshotfamily {

std::string FieldText(const char* field, std::size_t size)
{
    if (!field)
        return std::string();
    return std::string(field, strnlen(field, size));
}

void ReadCode(const char* codes, int index, std::string& code, int& market)
{
    STTZ_SecurityCode record;
    std::memcpy(&record, codes + static_cast<std::size_t>(index) * CODE_RECORD_SIZE, sizeof(record));
    code = FieldText(record.code, sizeof(record.code));
    market = record.market;
}

MarketCodeItem BareItem(const std::string& code, int market)
{
    MarketCodeItem item;
    std::memset(&item, 0, sizeof(item));
    item.market = market;
    std::memcpy(item.code, code.data(), code.size() < sizeof(item.code) ? code.size() : sizeof(item.code));
    return item;
}

std::unique_ptr<MarketCodeItem[]> NewItems(std::size_t count)
{
    return std::unique_ptr<MarketCodeItem[]>(new (std::nothrow) MarketCodeItem[count > 0 ? count : 1]);
}

int Subscribe(int service, int marketType, std::int64_t identity, int subType, int subDataType,
              const MarketCodeItem* items, int count)
{
    SubscribeRequest request;
    std::memset(&request, 0, sizeof(request));
    request.marketType = marketType;
    request.identity = identity;
    request.subType = subType;
    request.subDataType = subDataType;
    request.time = 0;
    request.items = items;
    request.count = count;
    request.market = -1;
    return MDApi_SubscribeData(service, &request);
}

std::string MessageText(const char* msg, int msgLen)
{
    if (!msg || msgLen <= 0)
        return std::string();
    return MarketLog::Text(std::string(msg, std::min(msgLen, 254)).c_str());
}

// The records of a data answer, each size bytes: for each unit of the head's count, for each
// block that has records, each record at its stride; a shorter stride leaves the rest 0.
void ForEachRecord(const MDAPI_AnsLayout* layout, const char* data, std::size_t size,
                   const std::function<void(const char* record, std::size_t bytes)>& fn)
{
    for (std::uint32_t b = 0; b < layout->groupCount; ++b) {
        MDAPI_DataBlock block;
        std::memcpy(&block, data + static_cast<std::size_t>(b) * layout->groupStride, sizeof(block));
        if (!block.records)
            continue;
        const std::size_t bytes = block.recordStride < size ? block.recordStride : size;
        for (std::uint32_t r = 0; r < block.recordCount; ++r)
            fn(block.records + static_cast<std::size_t>(r) * block.recordStride, bytes);
    }
}

std::vector<std::vector<char>> CollectRawRecords(const MDAPI_AnsLayout* layout, const char* data, std::size_t size,
                                                 std::uint32_t passes)
{
    std::vector<std::vector<char>> records;
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        ForEachRecord(layout, data, size, [&records, size](const char* at, std::size_t bytes) {
            std::vector<char> record(size, 0);
            std::memcpy(record.data(), at, bytes);
            records.push_back(std::move(record));
        });
    }
    return records;
}

} // namespace snapshotfamily
