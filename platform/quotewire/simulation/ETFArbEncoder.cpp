// Push encoder of the stock server's ETF arbitrage figures (sub data type 7): the exchange
// pushes the ETFs' snapshots, and each is turned into the figures of its creation unit
// against the components' books of the same moment.

#include "platform/quotewire/simulation/ETFArbCalculator.h"
#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/simulation/PushEncoder.h"
#include "platform/simexchange/SimExchange.h"

#include <memory>

namespace quotewire {
namespace {

constexpr std::int32_t MARKET_TYPE_STOCK = 0;

class ETFArbEncoder : public KindedPushEncoder
{
public:
    ETFArbEncoder() : KindedPushEncoder({1, 2, sim::DataKind::Snapshot, sizeof(MDAPI_ETFArbMonitor)}) {}

    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        sim::SimExchange& venue = sim::SimExchange::instance();
        const sim::SimSettings settings = venue.settings();
        const ETFArbCalculator::Rates rates{settings.commissionRate, settings.stampDutyRate, settings.hkdRate};
        const ETFArbCalculator::SnapshotOf snapshotOf = [&venue](const std::string& code, int market,
                                                                 sim::Snapshot& out) {
            return venue.snapshot(code, market, out);
        };
        int count = 0;
        for (const sim::Snapshot& etf : batch.snapshots) {
            sim::EtfBasket basket;
            if (!venue.findEtf(etf.code, etf.market, basket) || basket.code != etf.code)
                continue;
            MDAPI_ETFArbMonitor record;
            if (!ETFArbCalculator::compute(basket, etf, snapshotOf, rates, record))
                continue;
            const char* p = reinterpret_cast<const char*>(&record);
            records.insert(records.end(), p, p + sizeof(record));
            ++count;
        }
        return count;
    }
};

const bool registered = registerPushEncoder(MARKET_TYPE_STOCK, MDAPI_SUBDATA_ETF_MONITOR,
                                            std::make_unique<ETFArbEncoder>());

} // namespace
} // namespace quotewire
