// Push encoder of the stock server's order queues at the best prices (sub data type 10): one
// record per side, the bid side of a stock before its ask side.

#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "platform/quotewire/simulation/PushEncoder.h"

#include <cstring>
#include <memory>

namespace quotewire {
namespace {

constexpr std::int32_t MARKET_TYPE_STOCK = 0;

// Clamps to the unsigned 32-bit range instead of wrapping: -5 becomes 0, and 5000000000 becomes
// 4294967295.
std::uint32_t unsignedOf(std::int64_t value)
{
    if (value <= 0)
        return 0;
    return value > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

class OrderQueueEncoder : public KindedPushEncoder
{
public:
    OrderQueueEncoder() : KindedPushEncoder({15, 0, sim::DataKind::OrderQueue, sizeof(MDAPI_OrderQueue)}) {}

    // Records follow the order of the batch; nothing is sorted or paired here, so the order of the
    // sides is the batch's own.
    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        int count = 0;
        for (const sim::OrderQueue& q : batch.queues) {
            MDAPI_OrderQueue r;
            std::memset(&r, 0, sizeof(r));
            r.market = q.market;
            std::strncpy(r.code, q.code.c_str(), sizeof(r.code) - 1);
            r.date = q.date;
            r.time = q.time;
            // The level is sent as a digit character: 3 becomes '3', while a level outside 0 to 9,
            // such as 12, becomes '0'.
            r.level = static_cast<char>('0' + (q.level >= 0 && q.level <= 9 ? q.level : 0));
            r.side = q.side;
            r.price = unsignedOf(q.price);
            r.totalOrders = unsignedOf(q.totalOrders);
            // Only as many orders as the record has room for are listed. `totalOrders` comes from
            // the queue itself and is not cut, so it can exceed `disclosedOrders`; slots past
            // `shown` stay zero.
            std::size_t shown = q.volumes.size() < MDAPI_OrderQueue::kMaxOrders ? q.volumes.size()
                                                                               : MDAPI_OrderQueue::kMaxOrders;
            r.disclosedOrders = static_cast<std::uint32_t>(shown);
            for (std::size_t i = 0; i < shown; ++i)
                r.orders[i] = unsignedOf(q.volumes[i]);
            const char* p = reinterpret_cast<const char*>(&r);
            records.insert(records.end(), p, p + sizeof(r));
            ++count;
        }
        return count;
    }
};

// Initialising this constant is what registers the encoder; nothing else here refers to it.
const bool registered = registerPushEncoder(MARKET_TYPE_STOCK, MDAPI_SUBDATA_ORDER_QUEUE,
                                            std::make_unique<OrderQueueEncoder>());

} // namespace
} // namespace quotewire
