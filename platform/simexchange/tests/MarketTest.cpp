/*
 * Checks the market data that the simulated exchange produces and how it reaches subscribers. Most
 * tests step a fixed stretch of simulated time, then compare snapshots with limits or with values
 * worked out again from trades, index members or fund baskets. Others watch the batches that
 * subscriptions push during the steps. The last three start the exchange's own thread, where time
 * follows the fixture's clock, and poll with a real-time limit because the results arrive from
 * that thread.
 */
#include "SimFixture.h"

#include "platform/simexchange/PriceRules.h"
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace sim;

using Market = SimFixture;

namespace {

std::vector<CodeRef> allCodes(const SimExchange& ex)
{
    std::vector<CodeRef> codes;
    for (const Instrument& in : ex.instruments())
        codes.push_back(in.ref());
    return codes;
}

// Keyed by code and market together, because a code alone is ambiguous: "000001" exists in both
// market 0 and market 1. Two of these maps can be compared whole, which is how the seed test uses
// them.
std::map<CodeRef, std::int64_t> lastPrices(const SimExchange& ex)
{
    std::map<CodeRef, std::int64_t> prices;
    for (const Snapshot& s : ex.snapshots(allCodes(ex)))
        prices[CodeRef{s.code, s.market}] = s.last;
    return prices;
}

} // namespace

TEST_F(Market, PricesNeverLeaveTheirLimits)
{
    // A wild market for half an hour: prices must reach the limits and never pass them.
    SimSettings settings;
    settings.deterministic = true;
    settings.seed = 99;
    // High enough to push prices against their limits; the count at the end fails if too few get
    // there.
    settings.volatility = 0.015;
    resetWith(settings);
    const LinkId link = connectMarket();
    std::map<CodeRef, Instrument> instruments;
    for (const Instrument& in : ex.instruments())
        instruments[in.ref()] = in;
    int checked = 0;
    int atLimit = 0;
    // Problems are noted as text rather than asserted on the spot, so a broken rule gives one
    // message instead of one for each snapshot. A later problem overwrites an earlier one.
    std::string failure;
    ex.subscribe(link, DataKind::Snapshot, allCodes(ex), [&](const MarketBatch& batch) {
        for (const Snapshot& s : batch.snapshots) {
            const Instrument& in = instruments[CodeRef{s.code, s.market}];
            ++checked;
            const std::int64_t low = PriceRules::lowBound(in);
            const std::int64_t high = PriceRules::highBound(in);
            // Zero passes because it stands for no price, as on an empty book level or before any
            // trade.
            auto inside = [&](std::int64_t p) { return p == 0 || (p >= low && p <= high); };
            if (!inside(s.last) || !inside(s.high) || !inside(s.low) || !PriceRules::onGrid(in, s.last))
                failure = s.code + " last " + std::to_string(s.last);
            for (int i = 0; i < Snapshot::kLevels; ++i) {
                if (!inside(s.askPrice[i]) || !inside(s.bidPrice[i]))
                    failure = s.code + " book level " + std::to_string(i);
                // Asks must rise strictly from the best level outwards, so two levels at the same
                // price fail as well. Empty levels are skipped through the test for a price above
                // zero; bids mirror this downwards.
                if (i > 0 && s.askPrice[i] > 0 && s.askPrice[i] <= s.askPrice[i - 1])
                    failure = s.code + " asks out of order";
                if (i > 0 && s.bidPrice[i] > 0 && s.bidPrice[i] >= s.bidPrice[i - 1])
                    failure = s.code + " bids out of order";
            }
            // An equal best ask and bid counts as crossed too. With one side empty, as can happen
            // at a limit, there is nothing to compare.
            if (s.askPrice[0] > 0 && s.bidPrice[0] > 0 && s.askPrice[0] <= s.bidPrice[0])
                failure = s.code + " crossed book";
            // The test for a limit above zero leaves out instruments without one, whose last price
            // could otherwise match a zero limit.
            if (in.limitUp > 0 && (s.last == in.limitUp || s.last == in.limitDown))
                ++atLimit;
        }
    });
    // Runs minute by minute so that a failure ends the test early instead of after the whole half
    // hour.
    for (int minute = 0; minute < 30 && failure.empty(); ++minute)
        ex.step(60 * 1000);
    EXPECT_EQ(failure, "");
    // Guards against an empty pass: the checks sit in a callback, and with no pushes the failure
    // text would stay empty.
    EXPECT_GT(checked, 50000);
    EXPECT_GT(atLimit, 100);
}

TEST_F(Market, TheSameSeedGivesTheSamePrices)
{
    SimSettings settings;
    settings.deterministic = true;
    settings.seed = 7;
    resetWith(settings);
    ex.step(300 * 1000);
    const std::map<CodeRef, std::int64_t> first = lastPrices(ex);

    // The reset has to bring back the whole starting state, since any leftover from the first run
    // would make the prices differ.
    resetWith(settings);
    ex.step(300 * 1000);
    EXPECT_EQ(lastPrices(ex), first);

    // Without a second seed the comparison above would also pass if prices never depended on the
    // seed.
    settings.seed = 8;
    resetWith(settings);
    ex.step(300 * 1000);
    EXPECT_NE(lastPrices(ex), first);
}

TEST_F(Market, PhasesFollowTheTimeOfDay)
{
    SimSettings settings;
    settings.deterministic = true;
    settings.startTime = 91000000;
    settings.stepMs = 10 * 1000;
    resetWith(settings);
    struct PhaseCase { int time; char stock; char hongKong; };
    // Times read as hours, minutes, seconds and milliseconds without a leading zero: 91100000 is
    // 9:11:00.000. All rows share one run, so they must stay in ascending order. The two markets
    // differ at 11:31, when Shanghai is in its break and Hong Kong still trades.
    const PhaseCase cases[] = {
        {91100000, kPhaseClosed, kPhaseAuction}, {91600000, kPhaseAuction, kPhaseAuction},
        {92600000, kPhasePreOpen, kPhaseAuction}, {93100000, kPhaseTrading, kPhaseTrading},
        {113100000, kPhaseBreak, kPhaseTrading}, {120100000, kPhaseBreak, kPhaseBreak},
        {130100000, kPhaseTrading, kPhaseTrading}, {150100000, kPhaseClosed, kPhaseTrading},
        {160100000, kPhaseClosed, kPhaseClosed},
    };
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.time);
        ex.stepTo(c.time);
        EXPECT_EQ(ex.phase(kMarketShanghai), c.stock);
        EXPECT_EQ(ex.phase(kMarketHongKong), c.hongKong);
        // The phase is checked twice, from the exchange itself and from the snapshot, as both must
        // tell the same.
        EXPECT_EQ(snap("600000", kMarketShanghai).phase, c.stock);
        if (c.time == 92600000) {
            // The opening auction has priced the day's first trade.
            const Snapshot s = snap("600000", kMarketShanghai);
            EXPECT_GT(s.open, 0);
            const std::vector<TradeRecord> trades = ex.trades("600000", kMarketShanghai);
            // At 9:26 continuous trading has not begun, so the auction's trade is the only one in
            // the history.
            ASSERT_EQ(trades.size(), 1u);
            EXPECT_EQ(trades[0].side, 'N');
        }
        if (c.time == 150100000) {
            const Snapshot s = snap("600000", kMarketShanghai);
            // At 15:01 the stock day is over: its closing price is fixed to the last price, and
            // the future has its settlement price.
            EXPECT_EQ(s.close, s.last);
            const Snapshot future = snap("IF2406", kMarketCffex);
            EXPECT_GT(future.settle, 0);
        }
    }
}

TEST_F(Market, NoTradesOutsideContinuousTrading)
{
    SimSettings settings;
    settings.deterministic = true;
    settings.startTime = 112800000;
    resetWith(settings);
    ex.stepTo(113000000);
    const std::int64_t volume = snap("600519", kMarketShanghai).volume;
    const std::size_t trades = ex.trades("600519", kMarketShanghai).size();
    // From 11:30 this ends at 12:00, still inside the break, so neither volume nor the trade count
    // may move.
    ex.step(30 * 60 * 1000);
    EXPECT_EQ(snap("600519", kMarketShanghai).volume, volume);
    EXPECT_EQ(ex.trades("600519", kMarketShanghai).size(), trades);
}

TEST_F(Market, EtfIopvFollowsItsComponents)
{
    ex.step(120 * 1000);
    for (const EtfBasket& etf : ex.etfBaskets()) {
        SCOPED_TRACE(etf.code);
        // Works the indicative value out again: the cash part plus the value of each component,
        // divided by the creation unit. With 1000 in cash, 100 shares at 20.00 and a unit of 1000
        // it would be 3000 / 1000 = 3.00 per share.
        double value = etf.estimatedCash;
        int traded = 0;
        for (const EtfComponent& c : etf.components) {
            Instrument in;
            if (!ex.findInstrument(c.code, c.market, in))
                continue;   // a cash line ("159900") names no security
            ++traded;
            // Hong Kong prices are converted at the configured rate before they are added to the
            // rest of the basket.
            const double rate = c.market == kMarketHongKong ? ex.settings().hkdRate : 1.0;
            value += static_cast<double>(c.quantity) * static_cast<double>(snap(c.code, c.market).last) / kPriceScale * rate;
        }
        if (traded == 0)
            continue;   // a money-market fund: all cash, valued at its price
        const Snapshot s = snap(etf.code, etf.market);
        // The tolerance is one step of the scaled integer price, which allows for rounding when
        // the value is stored.
        EXPECT_NEAR(static_cast<double>(s.iopv), value / static_cast<double>(etf.creationUnit) * kPriceScale, 1.0);
        // The fund trades near its indicative value.
        EXPECT_NEAR(static_cast<double>(s.last), static_cast<double>(s.iopv), static_cast<double>(s.iopv) * 0.02);
    }
}

TEST_F(Market, IndicesFollowTheirMembers)
{
    ex.step(120 * 1000);
    for (const char* code : {"000001", "000300", "000016"}) {
        SCOPED_TRACE(code);
        const std::vector<CodeRef> members = ex.indexMembers(code, kMarketShanghai);
        // The expected index is the plain average of its members' price ratios, without weights,
        // times its own previous close. Two members at 1.02 and 1.00 average 1.01, which takes an
        // index from 3000 to 3030.
        double ratio = 0;
        std::int64_t volume = 0;
        for (const CodeRef& m : members) {
            const Snapshot s = snap(m.code, m.market);
            ratio += static_cast<double>(s.last) / static_cast<double>(s.prevClose);
            volume += s.volume;
        }
        const Snapshot index = snap(code, kMarketShanghai);
        EXPECT_NEAR(static_cast<double>(index.last), static_cast<double>(index.prevClose) * ratio / members.size(), 1.0);
        // Index volume is the exact sum over the members, so it has no tolerance, unlike the
        // level, which is rounded.
        EXPECT_EQ(index.volume, volume);
    }
}

TEST_F(Market, OptionsArePricedFromTheirUnderlying)
{
    ex.step(60 * 1000);
    Instrument call;
    ASSERT_TRUE(ex.findInstrument("10007001", kMarketShOption, call));
    OptionIndicator ind;
    ASSERT_TRUE(ex.optionIndicator("10007001", kMarketShOption, ind));
    // This is a call, so its delta lies strictly between 0 and 1; a put would fail here.
    EXPECT_GT(ind.delta, 0);
    EXPECT_LT(ind.delta, 1);
    EXPECT_GT(ind.impliedVolatility, 0.05);
    EXPECT_LT(ind.impliedVolatility, 0.6);
    const Snapshot s = snap("10007001", kMarketShOption);
    // Exact equality needs the option and its underlying to be brought up to date in the same
    // step.
    EXPECT_EQ(s.underlyingLast, snap("510050", kMarketShanghai).last);
    // The traded price may stray 20 percent from theory. The flat 5 price units keep the bound
    // usable for a very cheap option, where a percentage alone would be almost nothing.
    EXPECT_NEAR(ind.theoreticalPrice * kPriceScale, static_cast<double>(s.last), static_cast<double>(s.last) * 0.2 + 5);
}

TEST_F(Market, HistoryOfTheDayAnswersFromWhatWasProduced)
{
    ex.step(3 * 60 * 1000 - 1000);   // up to 9:32:59: three minutes
    const std::vector<TradeRecord> trades = ex.trades("601318", kMarketShanghai);
    ASSERT_GT(trades.size(), 10u);
    for (std::size_t i = 0; i < trades.size(); ++i)
        EXPECT_EQ(trades[i].index, static_cast<std::int64_t>(i + 1));
    // The start index is exclusive: asking after the fifth trade returns the sixth and later ones,
    // five fewer than the full list.
    const std::vector<TradeRecord> later = ex.trades("601318", kMarketShanghai, trades[4].index);
    ASSERT_EQ(later.size(), trades.size() - 5);
    EXPECT_EQ(later.front().index, trades[5].index);

    std::int64_t traded = 0;
    for (const TradeRecord& t : trades)
        traded += t.volume;
    const Snapshot s = snap("601318", kMarketShanghai);
    EXPECT_EQ(s.volume, traded);
    EXPECT_EQ(s.tradeCount, static_cast<std::int64_t>(trades.size()));

    const std::vector<MinuteBar> bars = ex.minuteBars("601318", kMarketShanghai);
    ASSERT_EQ(bars.size(), 3u);
    // A bar carries the minute at which it ends, so the trades from 9:30:00 up to 9:31:00 are in
    // the bar stamped 93100.
    EXPECT_EQ(bars[0].time, 93100);
    EXPECT_EQ(bars[2].time, 93300);
    std::int64_t barVolume = 0;
    for (const MinuteBar& b : bars) {
        EXPECT_LE(b.low, b.open);
        EXPECT_GE(b.high, b.close);
        barVolume += b.volume;
    }
    EXPECT_EQ(barVolume, s.volume);
    // The newest bar is still open, and its close follows the last price.
    EXPECT_EQ(bars.back().close, s.last);

    const std::vector<Tick> ticks = ex.ticks("601318", kMarketShanghai);
    ASSERT_FALSE(ticks.empty());
    // The running total in the last tick must agree with the snapshot, which ties a third record
    // of the same volume to the trades and the bars.
    EXPECT_EQ(ticks.back().totalVolume, s.volume);
    EXPECT_FALSE(ex.orderRecords("601318", kMarketShanghai).empty());

    OrderQueue bid, ask;
    ASSERT_TRUE(ex.orderQueues("601318", kMarketShanghai, bid, ask));
    EXPECT_EQ(bid.price, s.bidPrice[0]);
    EXPECT_EQ(ask.price, s.askPrice[0]);
    std::int64_t queued = 0;
    for (std::int64_t v : bid.volumes)
        queued += v;
    // The queue lists a limited number of orders at the best price. Their volumes can therefore
    // add up to less than the level holds, while totalOrders still counts them all.
    EXPECT_LE(bid.volumes.size(), static_cast<std::size_t>(OrderQueue::kMaxOrders));
    EXPECT_LE(queued, s.bidVolume[0]);
    EXPECT_EQ(bid.totalOrders, s.bidOrders[0]);
}

TEST_F(Market, SubscribersGetOnlyTheirKindAndCodes)
{
    const LinkId link = connectMarket();
    std::vector<MarketBatch> snapshots, trades, bars;
    ex.subscribe(link, DataKind::Snapshot, {{"600000", 1}, {"IF2406", 2}}, [&](const MarketBatch& b) { snapshots.push_back(b); });
    const SubscriberId tradeSub = ex.subscribe(link, DataKind::Trade, {{"000001", 0}}, [&](const MarketBatch& b) { trades.push_back(b); });
    ex.subscribe(link, DataKind::MinuteBar, {{"000001", 1}}, [&](const MarketBatch& b) { bars.push_back(b); });
    ex.step(10 * 1000);
    // Ten one-second steps give ten batches, each carrying both subscribed codes together.
    ASSERT_EQ(snapshots.size(), 10u);
    for (const MarketBatch& b : snapshots) {
        EXPECT_EQ(b.kind, DataKind::Snapshot);
        EXPECT_EQ(b.snapshots.size(), 2u);
        EXPECT_TRUE(b.trades.empty());
    }
    ASSERT_FALSE(trades.empty());
    for (const MarketBatch& b : trades)
        for (const TradeRecord& t : b.trades)
            EXPECT_EQ(t.code + std::to_string(t.market), "0000010");
    ASSERT_EQ(bars.size(), 10u);
    // The bar is pushed on each step while its minute is still running, already stamped with the
    // minute's end, 9:31.
    EXPECT_EQ(bars.back().bars.at(0).time, 93100);

    // Codes can be added to a live subscription; its number stays valid and is used below to end
    // it.
    ex.addCodes(tradeSub, {{"000002", 0}});
    trades.clear();
    ex.step(5 * 1000);
    bool sawVanke = false;
    for (const MarketBatch& b : trades)
        for (const TradeRecord& t : b.trades)
            sawVanke = sawVanke || t.code == "000002";
    EXPECT_TRUE(sawVanke);
    ex.unsubscribe(tradeSub);
    trades.clear();
    ex.step(5 * 1000);
    EXPECT_TRUE(trades.empty());
}

TEST_F(Market, UnsubscribeFromInsideItsOwnCallback)
{
    const LinkId link = connectMarket();
    int calls = 0;
    SubscriberId id = 0;
    // The callback captures id by reference because the number is known only once subscribe
    // returns. That works here since nothing is pushed before the step.
    id = ex.subscribe(link, DataKind::Snapshot, {{"600000", 1}}, [&](const MarketBatch&) {
        ++calls;
        ex.unsubscribe(id);   // must not wait for itself
    });
    ex.step(5 * 1000);
    EXPECT_EQ(calls, 1);
}

TEST_F(Market, UnsubscribeWaitsForARunningCallbackInLiveMode)
{
    SimSettings settings;
    settings.stepMs = 5;
    resetWith(settings);
    ASSERT_TRUE(ex.start());
    const LinkId link = connectMarket();
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
    std::atomic<int> afterReturn{0};
    std::atomic<bool> returned{false};
    const SubscriberId id = ex.subscribe(link, DataKind::Snapshot, {{"600000", 1}}, [&](const MarketBatch&) {
        inside = true;
        // A push that begins after unsubscribe has returned is counted; by then the owner may have
        // destroyed what the callback uses.
        if (returned)
            ++afterReturn;
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));   // keeps the push running while the owner leaves
        inside = false;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!inside && std::chrono::steady_clock::now() < until) {
        clock.advance(5);   // live time follows the terminal's clock
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(inside.load());
    ex.unsubscribe(id);
    returned = true;
    // The callback clears this flag only at its end, after its 20 ms sleep, so seeing it false
    // here means that unsubscribe waited for the running push.
    EXPECT_FALSE(inside.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(afterReturn.load(), 0);
    ex.stop();
    EXPECT_FALSE(ex.running());
}

TEST_F(Market, LiveModeRunsOnItsOwnThreadAtItsPace)
{
    SimSettings settings;
    settings.stepMs = 10;
    resetWith(settings);
    const LinkId link = connectMarket();
    std::atomic<int> pushes{0};
    std::atomic<bool> onOtherThread{true};
    const std::thread::id self = std::this_thread::get_id();
    ex.subscribe(link, DataKind::Snapshot, {{"600000", 1}}, [&](const MarketBatch&) {
        ++pushes;
        if (std::this_thread::get_id() == self)
            onOtherThread = false;
    });
    ex.step(1000);   // ignored in live mode
    EXPECT_EQ(pushes.load(), 0);
    ASSERT_TRUE(ex.start());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pushes < 5 && std::chrono::steady_clock::now() < until) {
        // Each pass moves the clock by exactly one 10 ms step; without it no simulated time would
        // pass and no push would come.
        clock.advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ex.stop();
    EXPECT_GE(pushes.load(), 5);
    EXPECT_TRUE(onOtherThread.load());
    // Simulated time moved exactly as far as the terminal's clock, one push per 10 ms step.
    EXPECT_LE(pushes.load(), static_cast<int>((clock.nowMs() - 1000000) / 10));
}

TEST_F(Market, LiveTimeJumpsOverTheBreakAndTheNight)
{
    SimSettings settings;
    settings.startTime = 112958000;
    resetWith(settings);
    ASSERT_TRUE(ex.start());
    // Polls in real time because the simulation thread needs a moment to catch up with the clock.
    // The condition is tried once more at the end, so reaching it right at the limit still counts.
    auto waitFor = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    clock.advance(4000);   // 11:30:02: the break is skipped
    ASSERT_TRUE(waitFor([&] { return ex.timeOfDay() >= 130000000; })) << ex.timeOfDay();
    EXPECT_LT(ex.timeOfDay(), 130100000);
    EXPECT_EQ(ex.phase(kMarketShanghai), kPhaseTrading);

    const int afternoon = 2 * 3600 * 1000;
    // Two hours is the whole afternoon session from 13:00 to 15:00, and the 3 seconds carry the
    // time past the close. The clock never has to cover the break or the night.
    clock.advance(afternoon + 3000);   // past 15:00: on to the next day's start time
    // A time before noon can only mean the jump to the next day, since the afternoon began at
    // 13:00. The new day begins at the configured start time, 11:29:58.
    ASSERT_TRUE(waitFor([&] { return ex.timeOfDay() < 120000000; })) << ex.timeOfDay();
    EXPECT_GE(ex.timeOfDay(), 112958000);
    clock.advance(1000);   // the first step of the new day rolls the date
    ASSERT_TRUE(waitFor([&] { return ex.date() == 20240604; })) << ex.date();
    // One second into the new day the time must still be near the start time, so the date change
    // itself skips nothing.
    EXPECT_LT(ex.timeOfDay(), 113100000);
    ex.stop();
}
