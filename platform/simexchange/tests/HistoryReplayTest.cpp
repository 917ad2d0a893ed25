#include "SimFixture.h"

#include "platform/simexchange/HistoryRecords.h"

#include <gtest/gtest.h>
#include <tuple>

using namespace sim;

namespace {

auto fieldsOf(const Tick& t)
{
    return std::make_tuple(t.code, t.market, t.index, t.date, t.time, t.price, t.volume, t.amount, t.totalVolume,
                           t.totalAmount, t.side, t.riseFlag, t.tickFlag, t.innerVolume, t.outerVolume, t.openInterest,
                           t.openInterestChange, t.bidPrice, t.askPrice);
}

auto fieldsOf(const TradeRecord& t)
{
    return std::make_tuple(t.code, t.market, t.index, t.date, t.time, t.price, t.volume, t.amount, t.side, t.kind,
                           t.buyOrderIndex, t.sellOrderIndex);
}

auto fieldsOf(const OrderRecord& o)
{
    return std::make_tuple(o.code, o.market, o.index, o.date, o.time, o.price, o.volume, o.side, o.type);
}

template <typename Record>
void expectSameRecords(const std::vector<Record>& kept, const std::vector<Record>& pushed)
{
    ASSERT_EQ(kept.size(), pushed.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fieldsOf(kept[i]), fieldsOf(pushed[i]));
    }
}

struct ReplayCase { const char* code; int market; bool tradeSeries; };
const ReplayCase replayCases[] = {
    {"600519", kMarketShanghai, true},
    {"000001", kMarketShenzhen, true},
    {"510300", kMarketShanghai, true},
    {"IF2406", 2, false},
    {"00700", 8, false},
};

} // namespace

// A subscription from a start time replays from what the exchange kept: the records it hands
// out are the ones it pushed, to the last field; trades are kept where the trade-by-trade feed
// serves them (Shenzhen and Shanghai), the other markets' trades live on in their ticks.
TEST_F(SimFixture, KeptRecordsAreThePushedOnesWhereTheFeedServesThem)
{
    const LinkId link = connectMarket();
    for (const ReplayCase& c : replayCases) {
        SCOPED_TRACE(c.code);
        std::vector<Tick> ticks;
        std::vector<TradeRecord> trades;
        std::vector<OrderRecord> orders;
        const std::vector<CodeRef> codes = {{c.code, c.market}};
        const SubscriberId s1 = ex.subscribe(link, DataKind::Tick, codes, [&](const MarketBatch& b) {
            ticks.insert(ticks.end(), b.ticks.begin(), b.ticks.end());
        });
        const SubscriberId s2 = ex.subscribe(link, DataKind::Trade, codes, [&](const MarketBatch& b) {
            trades.insert(trades.end(), b.trades.begin(), b.trades.end());
        });
        const SubscriberId s3 = ex.subscribe(link, DataKind::Order, codes, [&](const MarketBatch& b) {
            orders.insert(orders.end(), b.orders.begin(), b.orders.end());
        });
        const std::int64_t afterTick = ex.ticks(c.code, c.market).empty() ? 0 : ex.ticks(c.code, c.market).back().index;
        const std::vector<TradeRecord> before = ex.trades(c.code, c.market);
        const std::int64_t afterTrade = before.empty() ? 0 : before.back().index;
        const std::vector<OrderRecord> ordersBefore = ex.orderRecords(c.code, c.market);
        const std::int64_t afterOrder = ordersBefore.empty() ? 0 : ordersBefore.back().index;
        ex.step(60 * 1000);
        ex.unsubscribe(s1);
        ex.unsubscribe(s2);
        ex.unsubscribe(s3);
        ASSERT_FALSE(ticks.empty());
        ASSERT_FALSE(trades.empty());
        expectSameRecords(ex.ticks(c.code, c.market, afterTick), ticks);
        expectSameRecords(ex.orderRecords(c.code, c.market, afterOrder), orders);
        if (c.tradeSeries) {
            EXPECT_FALSE(orders.empty());
            expectSameRecords(ex.trades(c.code, c.market, afterTrade), trades);
        } else {
            EXPECT_TRUE(ex.trades(c.code, c.market).empty());
        }
    }
}

// The history of every instrument full (more steps than its bound): the whole of it stays
// within the size that the feed serves it in, some 17 MB for the 300 records of the default.
TEST_F(SimFixture, AFullHistoryHoldsTheServedSizeOnly)
{
    sim::SimSettings settings;
    settings.deterministic = true;
    settings.historyLimit = 300;
    resetWith(settings);
    for (int second = 0; second < 330; ++second)
        ex.step(1000);
    std::size_t instruments = 0;
    std::size_t tickRecords = 0;
    std::size_t tradeRecords = 0;
    std::size_t orderRecords = 0;
    for (const Instrument& in : ex.instruments()) {
        ++instruments;
        tickRecords += ex.ticks(in.code, in.market).size();
        tradeRecords += ex.trades(in.code, in.market).size();
        orderRecords += ex.orderRecords(in.code, in.market).size();
    }
    const std::size_t served = tickRecords * sizeof(TickEntry) + tradeRecords * sizeof(TradeEntry)
        + orderRecords * sizeof(OrderEntry);
    RecordProperty("instruments", int(instruments));
    RecordProperty("historyBytes", int(ex.historyBytes()));
    // the rings that are not full yet reserve a little room ahead
    EXPECT_GE(ex.historyBytes(), served);
    EXPECT_LE(ex.historyBytes(), served + served / 20);
    // 422 instruments: about 16.5 MB, where the feed's structures held 41 MB
    EXPECT_LE(ex.historyBytes(), std::size_t(18) << 20);
}
