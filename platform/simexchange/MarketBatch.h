#pragma once

#include "MinuteBar.h"
#include "OptionIndicator.h"
#include "OrderQueue.h"
#include "OrderRecord.h"
#include "SimTypes.h"
#include "Snapshot.h"
#include "Tick.h"
#include "TradeRecord.h"
#include <vector>

namespace sim {

// One push to a market-data subscriber: the records of its kind and codes that changed in
// one simulation step. Only the vector of the subscriber's kind is filled.
struct MarketBatch
{
    DataKind kind = DataKind::Snapshot;
    std::vector<Snapshot> snapshots;
    std::vector<Tick> ticks;
    std::vector<TradeRecord> trades;
    std::vector<OrderRecord> orders;
    std::vector<OrderQueue> queues;        // bid side then ask side per code
    std::vector<MinuteBar> bars;
    std::vector<OptionIndicator> indicators;

    bool empty() const
    {
        return snapshots.empty() && ticks.empty() && trades.empty() && orders.empty()
            && queues.empty() && bars.empty() && indicators.empty();
    }
};

} // namespace sim
