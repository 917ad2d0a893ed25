/*
 * Packs ticks, trades and orders into compact ring entries on the way in and rebuilds the feed's
 * full records on the way out. Code, market and a trade's amount are dropped when storing. The
 * queries put them back from the Instrument passed in, which must therefore be the one this
 * history belongs to. The three rings share nothing but the limit.
 */
#include "InstrumentHistory.h"

#include "MarketSimulator.h"

namespace sim {

namespace {

// Day counters and prices x10000 stay far inside 32 bits: the feed serves them so.
std::int32_t narrow(std::int64_t value)
{
    return static_cast<std::int32_t>(value);
}

} // namespace

void InstrumentHistory::setLimit(std::size_t limit)
{
    // Each ring empties itself when its limit is set, so records already kept are lost; a limit of
    // 0 makes push() keep nothing.
    m_ticks.setLimit(limit);
    m_trades.setLimit(limit);
    m_orders.setLimit(limit);
}

void InstrumentHistory::clear()
{
    m_ticks.clear();
    m_trades.clear();
    m_orders.clear();
}

std::size_t InstrumentHistory::bytes() const
{
    // Capacity is counted, not size, since a ring reserves room ahead: 16 tick slots take 16 x 91
    // = 1456 bytes even with one tick stored.
    return m_ticks.capacity() * sizeof(TickEntry) + m_trades.capacity() * sizeof(TradeEntry)
        + m_orders.capacity() * sizeof(OrderEntry);
}

void InstrumentHistory::addTick(const Tick& t)
{
    // The values fill TickEntry by position. Several neighbours share a type, so a swapped pair,
    // such as bid and ask price, would still compile.
    m_ticks.push(TickEntry{narrow(t.index), t.date, t.time, narrow(t.price), narrow(t.bidPrice), narrow(t.askPrice),
                           t.volume, t.amount, t.totalVolume, t.totalAmount, t.innerVolume, t.outerVolume,
                           t.openInterest, t.openInterestChange, t.side, t.riseFlag, t.tickFlag});
}

void InstrumentHistory::addTrade(const TradeRecord& t)
{
    m_trades.push(TradeEntry{narrow(t.index), t.date, t.time, narrow(t.price), t.volume, narrow(t.buyOrderIndex),
                             narrow(t.sellOrderIndex), t.side, t.kind});
}

void InstrumentHistory::addOrder(const OrderRecord& o)
{
    m_orders.push(OrderEntry{narrow(o.index), o.date, o.time, narrow(o.price), o.volume, o.side, o.type});
}

std::vector<Tick> InstrumentHistory::ticks(const Instrument& in, std::int64_t afterIndex) const
{
    std::vector<Tick> list;
    for (std::size_t i = 0; i < m_ticks.size(); ++i) {
        const TickEntry& e = m_ticks.at(i);
        // The day's indices start at 1, so afterIndex 0 returns all that is kept. Overwritten
        // entries are absent: the first record may lie well past afterIndex + 1.
        if (e.index <= afterIndex)
            continue;
        Tick t;
        t.code = in.code;
        t.market = in.market;
        t.index = e.index;
        t.date = e.date;
        t.time = e.time;
        t.price = e.price;
        t.volume = e.volume;
        t.amount = e.amount;
        t.totalVolume = e.totalVolume;
        t.totalAmount = e.totalAmount;
        t.side = e.side;
        t.riseFlag = e.riseFlag;
        t.tickFlag = e.tickFlag;
        t.innerVolume = e.innerVolume;
        t.outerVolume = e.outerVolume;
        t.openInterest = e.openInterest;
        t.openInterestChange = e.openInterestChange;
        t.bidPrice = e.bidPrice;
        t.askPrice = e.askPrice;
        list.push_back(std::move(t));
    }
    return list;
}

std::vector<TradeRecord> InstrumentHistory::trades(const Instrument& in, std::int64_t afterIndex) const
{
    std::vector<TradeRecord> list;
    for (std::size_t i = 0; i < m_trades.size(); ++i) {
        const TradeEntry& e = m_trades.at(i);
        if (e.index <= afterIndex)
            continue;
        TradeRecord t;
        t.code = in.code;
        t.market = in.market;
        t.index = e.index;
        t.date = e.date;
        t.time = e.time;
        t.price = e.price;
        t.volume = e.volume;
        // Worked out again with the instrument's multiplier, by the function that also priced the
        // trade when it was recorded.
        t.amount = MarketSimulator::amountOf(in, e.price, e.volume);
        t.side = e.side;
        t.kind = e.kind;
        t.buyOrderIndex = e.buyOrderIndex;
        t.sellOrderIndex = e.sellOrderIndex;
        list.push_back(std::move(t));
    }
    return list;
}

std::vector<OrderRecord> InstrumentHistory::orders(const Instrument& in, std::int64_t afterIndex) const
{
    std::vector<OrderRecord> list;
    for (std::size_t i = 0; i < m_orders.size(); ++i) {
        const OrderEntry& e = m_orders.at(i);
        if (e.index <= afterIndex)
            continue;
        OrderRecord o;
        o.code = in.code;
        o.market = in.market;
        o.index = e.index;
        o.date = e.date;
        o.time = e.time;
        o.price = e.price;
        o.volume = e.volume;
        o.side = e.side;
        o.type = e.type;
        list.push_back(std::move(o));
    }
    return list;
}

} // namespace sim
