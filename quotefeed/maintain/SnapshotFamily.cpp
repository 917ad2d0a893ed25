#include "quotefeed/maintain/SnapshotFamily.h"

#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiSubscription.h"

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

} // namespace snapshotfamily
