#pragma once

#include "HistoryRecords.h"
#include "HistoryRing.h"
#include "Instrument.h"
#include "OrderRecord.h"
#include "Tick.h"
#include "TradeRecord.h"
#include <cstdint>
#include <vector>

namespace sim {

// The day's ticks, trades and orders of one instrument that the feed can still be asked for:
// the last few hundred of each, kept compact and handed out as the feed's records.
class InstrumentHistory
{
public:
    void setLimit(std::size_t limit);
    void clear();

    void addTick(const Tick& tick);
    void addTrade(const TradeRecord& trade);
    void addOrder(const OrderRecord& order);

    bool hasTicks() const { return !m_ticks.empty(); }
    std::int64_t lastOpenInterest() const { return m_ticks.empty() ? 0 : m_ticks.newest().openInterest; }
    std::size_t tickCount() const { return m_ticks.size(); }
    std::size_t tradeCount() const { return m_trades.size(); }
    std::size_t orderCount() const { return m_orders.size(); }
    // Bytes the three series hold, reserved room included.
    std::size_t bytes() const;

    // The records after an index, oldest first.
    std::vector<Tick> ticks(const Instrument& in, std::int64_t afterIndex) const;
    std::vector<TradeRecord> trades(const Instrument& in, std::int64_t afterIndex) const;
    std::vector<OrderRecord> orders(const Instrument& in, std::int64_t afterIndex) const;

private:
    HistoryRing<TickEntry> m_ticks;
    HistoryRing<TradeEntry> m_trades;
    HistoryRing<OrderEntry> m_orders;
};

} // namespace sim
