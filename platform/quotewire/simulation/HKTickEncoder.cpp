// Push encoder of the Hong Kong server's ticks (sub data type 4), also the maker of the
// records of its tick series requests.

#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "platform/quotewire/simulation/PushEncoder.h"

#include <cstring>
#include <memory>

namespace quotewire {
namespace {

constexpr std::int32_t MARKET_TYPE_HKSTOCK = 3;

class HKTickEncoder : public KindedPushEncoder
{
public:
    HKTickEncoder() : KindedPushEncoder({3, 1, sim::DataKind::Tick, sizeof(MDAPI_HKStockTick)}) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        int count = 0;
        for (const sim::Tick& t : batch.ticks) {
            MDAPI_HKStockTick r;
            std::memset(&r, 0, sizeof(r));
            r.market = t.market;
            std::strncpy(r.code, t.code.c_str(), sizeof(r.code) - 1);
            r.date = t.date;
            r.time = t.time;
            r.price = t.price > 0 ? static_cast<std::uint32_t>(t.price) : 0u;
            r.volume = t.volume;
            r.riseFlag = t.riseFlag;
            r.tickFlag = t.tickFlag;
            r.tradeSide = t.side;
            // The cumulative volume at the bid and at the ask, an int64 each, which the
            // tick caches pass on to bytes 128 and 136 of the caller's record.
            std::memcpy(&r.values[0], &t.innerVolume, sizeof t.innerVolume);
            std::memcpy(&r.values[2], &t.outerVolume, sizeof t.outerVolume);
            const char* p = reinterpret_cast<const char*>(&r);
            records.insert(records.end(), p, p + sizeof(r));
            ++count;
        }
        return count;
    }
};

const bool registered = registerPushEncoder(MARKET_TYPE_HKSTOCK, MDAPI_SUBDATA_TICK, std::make_unique<HKTickEncoder>());

} // namespace
} // namespace quotewire
