/*
 * Simulates a trading day for all instruments of the reference data: reset() builds and links
 * their states, beginDay() rolls them into the next day and step() moves each one on. Within a
 * step a new price becomes trades, the trades update snapshot and minute bar, and a fresh order
 * book is drawn around the last price. The states are visited in dependency order, because ETFs,
 * indices and options are priced from other instruments' snapshots. Step outputs pile up in the
 * states until clearStepOutputs(). Client orders meet the same book through available() and
 * take().
 */
#include "MarketSimulator.h"

#include "OptionMath.h"
#include "PriceRules.h"
#include "TradingClock.h"
#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr int kClose = 15 * 3600 * 1000;
constexpr int kHkClose = 16 * 3600 * 1000;
constexpr int kOpen = 9 * 3600 * 1000 + 30 * 60 * 1000;
constexpr double kReversion = 0.0004;   // pull of the walk towards the day's target, per step

// The trade-by-trade feed serves the Shenzhen and Shanghai instruments only; the other
// markets' trades live on in their ticks and bars.
bool servesTradeSeries(const Instrument& in)
{
    return in.market == kMarketShenzhen || in.market == kMarketShanghai;
}

// Lower groups move first, so that a derived price sees this step's inputs: plain instruments,
// then ETFs from their components, indices from their members, and options from their underlying.
int stepGroup(InstrumentKind kind)
{
    switch (kind) {
    case InstrumentKind::Etf: return 1;
    case InstrumentKind::Index: return 2;
    case InstrumentKind::Option: return 3;
    default: return 0;
    }
}

} // namespace

double MarketSimulator::amountOf(const Instrument& in, std::int64_t price, std::int64_t quantity)
{
    // Yields yuan from a price x10000: 35000000 for 2 contracts with multiplier 300 is 3500 x 2 x
    // 300 = 2100000.
    return static_cast<double>(price) / kPriceScale * static_cast<double>(quantity) * static_cast<double>(in.multiplier);
}

int MarketSimulator::levelsOf(const Instrument& in)
{
    return in.kind == InstrumentKind::Future || in.kind == InstrumentKind::Option ? 5 : Snapshot::kLevels;
}

void MarketSimulator::reset(const ReferenceData& reference, std::uint64_t seed, double volatility,
                            std::size_t historyLimit, double hkdRate, int date, int msOfDay)
{
    m_states.clear();
    m_order.clear();
    m_volatility = volatility;
    // At least 10, since a ring with limit 0 keeps nothing and addTick() reads the last kept tick
    // to get the change in open interest.
    m_historyLimit = std::max<std::size_t>(historyLimit, 10);
    m_hkdRate = hkdRate;
    for (const auto& [ref, in] : reference.instruments()) {
        InstrumentState& st = m_states[ref];
        st.in = in;
        // Both streams depend only on the seed, code and market, so an instrument's draws do not
        // depend on which others are loaded. The second seed is altered to keep the book's draws
        // apart from the price path.
        st.walk = Random(Random::mix(seed, in.code.c_str(), in.market));
        st.detail = Random(Random::mix(seed ^ 0x5DEECE66DULL, in.code.c_str(), in.market));
        st.history.setLimit(m_historyLimit);
    }
    // Needs every state to exist already, because it stores pointers between them.
    link(reference);
    for (int group = 0; group < 4; ++group)
        for (auto& [ref, st] : m_states)
            if (stepGroup(st.in.kind) == group)
                m_order.push_back(&st);
    for (InstrumentState* st : m_order) {
        // Drawn from the price stream: a draw of 1 aims the day at 1.5% above the previous close,
        // a draw of -2 at 3% below.
        st->dayBias = 0.015 * st->walk.gaussian();
        initSnapshot(*st, date, msOfDay);
    }
}

void MarketSimulator::link(const ReferenceData& reference)
{
    for (auto& [ref, st] : m_states) {
        if (st.in.kind == InstrumentKind::Etf) {
            // A pointer into the reference data, which must outlive its use here.
            st.etf = reference.findEtf(st.in.code, st.in.market);
            if (st.etf)
                for (const EtfComponent& c : st.etf->components)
                    st.members.push_back(find({c.code, c.market}));
        } else if (st.in.kind == InstrumentKind::Index) {
            auto it = reference.indexMembers().find(ref);
            if (it != reference.indexMembers().end())
                for (const CodeRef& member : it->second)
                    st.members.push_back(find(member));
        } else if (st.in.kind == InstrumentKind::Option) {
            st.underlying = find({st.in.underlyingCode, st.in.underlyingMarket});
        }
        // find() gives null for codes that are not simulated. Removing them lets the loops over
        // members skip a null test, but members can then be shorter than the component list, so
        // the two must not be paired by position.
        st.members.erase(std::remove(st.members.begin(), st.members.end(), nullptr), st.members.end());
    }
}

InstrumentState* MarketSimulator::find(const CodeRef& ref)
{
    auto it = m_states.find(ref);
    return it == m_states.end() ? nullptr : &it->second;
}

const InstrumentState* MarketSimulator::find(const CodeRef& ref) const
{
    auto it = m_states.find(ref);
    return it == m_states.end() ? nullptr : &it->second;
}

void MarketSimulator::initSnapshot(InstrumentState& st, int date, int ms)
{
    const Instrument& in = st.in;
    Snapshot s;
    s.code = in.code;
    s.market = in.market;
    s.name = in.name;
    s.securityType = in.securityType;
    s.decimals = in.decimals;
    s.date = date;
    s.time = TradingClock::clockTime(ms);
    s.phase = TradingClock::phase(in.market, ms);
    s.prevClose = in.prevClose;
    // Until the first trade the previous close stands in as the last price, while open stays 0.
    // That zero is the mark for "not traded yet today" that stepOne(), takeClose() and
    // recordTrade() test.
    s.last = in.prevClose;
    s.limitUp = in.limitUp;
    s.limitDown = in.limitDown;
    s.prevSettle = in.prevSettle;
    s.prevOpenInterest = in.prevOpenInterest;
    s.openInterest = in.prevOpenInterest;
    s.status = in.suspended ? kStatusSuspended : kStatusNormal;
    // Must come before the calls below: iopv(), buildBook() and updateIndicator() all read
    // st.snap. Replacing the whole snapshot also drops the previous day's totals.
    st.snap = s;
    st.closed = false;
    st.premium = 0;
    // Counters are raised before use, so the first record of the day gets index 1.
    st.tickIndex = st.tradeIndex = st.orderIndex = 0;
    st.history.clear();
    st.bars.clear();
    st.lastTickPrice = in.prevClose;
    if (in.kind == InstrumentKind::Etf) {
        st.snap.iopv = iopv(st);
        st.snap.prevIopv = in.prevClose;
    }
    if (in.kind == InstrumentKind::Option && st.underlying)
        st.snap.underlyingLast = st.underlying->snap.last;
    if (in.kind != InstrumentKind::Index && !in.suspended)
        buildBook(st);
    if (in.kind == InstrumentKind::Option)
        updateIndicator(st, date, ms);
    st.dirty = true;
}

void MarketSimulator::beginDay(int date, int ms)
{
    for (InstrumentState* st : m_order) {
        Instrument& in = st->in;
        // Taken from the old snapshot before initSnapshot() replaces it. A day without a close,
        // for instance one without trades, carries the last price over.
        const std::int64_t close = st->snap.close > 0 ? st->snap.close : st->snap.last;
        in.prevClose = close;
        if (in.kind == InstrumentKind::Future) {
            in.prevSettle = st->snap.settle > 0 ? st->snap.settle : close;
            in.prevOpenInterest = st->snap.openInterest;
        } else {
            in.prevSettle = close;
        }
        // The underlying comes earlier in m_order, so its prevClose is already the new day's when
        // the option's limits are derived from it.
        if (in.kind == InstrumentKind::Option && st->underlying)
            PriceRules::applyOptionLimits(in, st->underlying->in.prevClose);
        else
            PriceRules::applyLimits(in);
        if (in.kind == InstrumentKind::HkStock)
            in.tickSize = PriceRules::hkTick(in.prevClose);
        st->dayBias = 0.015 * st->walk.gaussian();
        initSnapshot(*st, date, ms);
    }
}

void MarketSimulator::step(int date, int ms)
{
    for (InstrumentState* st : m_order)
        stepOne(*st, date, ms);
}

// Call it after the step's outputs have been handed on and before anything new is recorded. The
// trade and step sums are only added to elsewhere, so without it the next step would deliver the
// same trades again and count their volume twice.
void MarketSimulator::clearStepOutputs()
{
    for (auto& [ref, st] : m_states) {
        st.newTrades.clear();
        st.newOrders.clear();
        st.newTicks.clear();
        st.barChanged = false;
        st.indicatorChanged = false;
        st.dirty = false;
        st.stepVolume = 0;
        st.stepAmount = 0;
        st.stepOuter = 0;
        st.stepInner = 0;
    }
}

void MarketSimulator::stepOne(InstrumentState& st, int date, int ms)
{
    const char phase = TradingClock::phase(st.in.market, ms);
    // Checked before the suspension test, so a suspended instrument still reports its phase
    // changes.
    if (phase != st.snap.phase) {
        st.snap.phase = phase;
        st.dirty = true;
    }
    if (st.in.suspended)
        return;
    switch (phase) {
    case kPhaseTrading:
        if (st.snap.open == 0 && st.in.kind != InstrumentKind::Index)
            runAuction(st, date, ms);   // a run that starts after 9:25 opens at its first step
        trade(st, date, ms);
        break;
    case kPhasePreOpen:
        if (st.snap.open == 0 && st.in.kind != InstrumentKind::Index)
            runAuction(st, date, ms);
        break;
    case kPhaseClosed:
        // The time test keeps a closed phase earlier in the day from counting as the close;
        // st.closed makes the close happen once a day.
        if (!st.closed && ms >= (st.in.market == kMarketHongKong ? kHkClose : kClose))
            takeClose(st);
        break;
    default:
        break;
    }
}

void MarketSimulator::runAuction(InstrumentState& st, int date, int ms)
{
    // The opening auction prices the day's first trade near the previous close.
    std::int64_t open;
    if (st.in.kind == InstrumentKind::Etf && st.etf)
        open = PriceRules::snap(st.in, iopv(st));
    else if (st.in.kind == InstrumentKind::Option)
        open = PriceRules::snap(st.in, static_cast<std::int64_t>(optionPrice(st, date, ms, st.in.volatility) * kPriceScale));
    else
        open = walkPrice(st, st.in.prevClose, 0.004);
    // The price is replaced but the trade is still recorded: that sets open, without which the
    // auction would run again at the next step.
    if (st.held)
        open = st.snap.last;
    // Side 'N' adds to the volume but to neither the inner nor the outer volume.
    recordTrade(st, open, lots(st, 200), 'N', date, ms);
    buildBook(st);
    st.snap.time = TradingClock::clockTime(ms);
    st.snap.date = date;
}

void MarketSimulator::takeClose(InstrumentState& st)
{
    // Set even when the day had no trade, so that later steps do not come back here.
    st.closed = true;
    if (st.snap.open == 0 && st.in.kind != InstrumentKind::Index)
        return;   // no trade today: no close
    st.snap.close = st.snap.last;
    if (st.in.kind == InstrumentKind::Future || st.in.kind == InstrumentKind::Option) {
        // The settlement is the day's volume-weighted average price; the last price serves only
        // when there is no average.
        const std::int64_t settle = st.snap.avgPrice > 0 ? st.snap.avgPrice : st.snap.last;
        st.snap.settle = PriceRules::snap(st.in, settle);
    }
    st.dirty = true;
}

void MarketSimulator::trade(InstrumentState& st, int date, int ms)
{
    st.snap.date = date;
    st.snap.time = TradingClock::clockTime(ms);
    st.dirty = true;
    if (st.in.kind == InstrumentKind::Index) {
        updateIndex(st, date, ms);
        return;
    }
    // Refreshed before nextPrice(), which sets the fund's price from this value.
    if (st.in.kind == InstrumentKind::Etf)
        st.snap.iopv = iopv(st);
    if (st.in.kind == InstrumentKind::Option && st.underlying)
        st.snap.underlyingLast = st.underlying->snap.last;
    // A held instrument makes no trades of its own here, yet its book is still redrawn below, so
    // clients can go on trading at the held price.
    if (!st.held) {
        const std::int64_t old = st.snap.last;
        const std::int64_t target = nextPrice(st, date, ms);
        // A changed price takes up to three trades to get there; an unchanged one gets a single
        // trade in 60% of the steps.
        int count = target != old ? static_cast<int>(st.detail.range(1, 3)) : (st.detail.chance(0.6) ? 1 : 0);
        std::int64_t previous = old;
        for (int i = 0; i < count; ++i) {
            std::int64_t price = target;
            // All but the last trade fall somewhere between the old price and the target. From
            // 100000 to 100300 in three trades, two land within that span and the third exactly on
            // 100300, so the step ends at the price the walk chose.
            if (i + 1 < count) {
                const std::int64_t low = std::min(old, target);
                const std::int64_t high = std::max(old, target);
                price = PriceRules::snap(st.in, st.detail.range(low, high));
            }
            // A trade above the one before it counts as bought, below as sold; at the same price a
            // coin decides.
            char side = price > previous ? 'B' : price < previous ? 'S' : (st.detail.chance(0.5) ? 'B' : 'S');
            recordTrade(st, price, lots(st, 40), side, date, ms);
            previous = price;
        }
        if (st.in.kind == InstrumentKind::Future || st.in.kind == InstrumentKind::Option) {
            // Open interest moves by at most half the step's volume either way: with 9 contracts
            // by -4 to 4.
            const std::int64_t change = st.stepVolume > 0 ? st.detail.range(-st.stepVolume / 2, st.stepVolume / 2) : 0;
            st.snap.openInterest = std::max<std::int64_t>(0, st.snap.openInterest + change);
        }
    }
    // Redrawn from nothing around the new last price, so volume that take() removed since the last
    // step comes back here. Order records, indicator and tick follow because they read the new
    // book and price.
    buildBook(st);
    if (st.in.market == kMarketShenzhen || st.in.market == kMarketShanghai)
        addOrderRecords(st, date, ms);
    if (st.in.kind == InstrumentKind::Option)
        updateIndicator(st, date, ms);
    // stepVolume also holds the auction's trade and client trades since the last clearing, so a
    // held instrument can produce a tick as well.
    if (st.stepVolume > 0)
        addTick(st, date, ms);
}

void MarketSimulator::updateIndex(InstrumentState& st, int date, int ms)
{
    std::int64_t level = st.snap.last;
    if (!st.members.empty()) {
        double ratio = 0;
        std::int64_t volume = 0;
        double amount = 0;
        for (const InstrumentState* m : st.members) {
            // Each member weighs the same, whatever its size: with a previous close of 30000000
            // and members at 1.02 and 1.00 times theirs, the level is 30000000 x 2.02 / 2 =
            // 30300000. A member without a previous close counts as unchanged.
            ratio += m->in.prevClose > 0 ? static_cast<double>(m->snap.last) / static_cast<double>(m->in.prevClose) : 1.0;
            volume += m->snap.volume;
            amount += m->snap.amount;
        }
        level = PriceRules::roundToStep(static_cast<double>(st.in.prevClose) * ratio / static_cast<double>(st.members.size()), 1);
        // The members' figures are day totals, so the step's share is the growth since the last
        // step. It has to be taken before the snapshot's totals are overwritten below.
        st.stepVolume = std::max<std::int64_t>(0, volume - st.snap.volume);
        st.stepAmount = std::max(0.0, amount - st.snap.amount);
        st.snap.volume = volume;
        st.snap.amount = amount;
    } else if (!st.held) {
        level = walkPrice(st, st.snap.last, m_volatility * 0.5);
    }
    if (st.snap.open == 0)
        st.snap.open = level;
    st.snap.last = level;
    st.snap.high = std::max(st.snap.high, level);
    // A low of 0 means not set yet; a plain minimum would keep it at 0 all day.
    st.snap.low = st.snap.low == 0 ? level : std::min(st.snap.low, level);
    updateBar(st, level, st.stepVolume, st.stepAmount, ms);
    // Unlike traded instruments, an index gets a tick at every trading step, with or without
    // volume.
    addTick(st, date, ms);
}

std::int64_t MarketSimulator::nextPrice(InstrumentState& st, int date, int ms)
{
    switch (st.in.kind) {
    case InstrumentKind::Etf:
        if (st.etf && !st.members.empty()) {
            // The fund trades at a small, wandering premium to its indicative value.
            st.premium += 0.0002 * st.walk.gaussian() - 0.05 * st.premium;
            st.premium = std::clamp(st.premium, -0.01, 0.01);
            return roundRandom(st, static_cast<double>(st.snap.iopv) * (1.0 + st.premium));
        }
        return walkPrice(st, st.snap.last, m_volatility);
    case InstrumentKind::Option: {
        // The noise goes on the volatility, not on the price, and starts from the instrument's own
        // figure each time, so it does not build up over the steps.
        const double noise = 1.0 + 0.03 * st.walk.gaussian();
        return roundRandom(st, optionPrice(st, date, ms, st.in.volatility * noise) * kPriceScale);
    }
    case InstrumentKind::Bond:
        return walkPrice(st, st.snap.last, m_volatility * 0.5);
    default:
        return walkPrice(st, st.snap.last, m_volatility);
    }
}

// Moves the reference by a random share plus a weak pull towards the day's target. With reference
// and previous close 100000, bias 0.01 and a draw of 0, the pull is 0.0004 x 0.01, giving
// 100000.4. That is far less than a price step, so it takes effect only through the random
// rounding in roundRandom().
std::int64_t MarketSimulator::walkPrice(InstrumentState& st, std::int64_t reference, double volatility)
{
    const double last = static_cast<double>(reference);
    const double target = static_cast<double>(st.in.prevClose) * (1.0 + st.dayBias);
    const double move = volatility * st.walk.gaussian() + kReversion * (target / std::max(last, 1.0) - 1.0);
    return roundRandom(st, last * (1.0 + move));
}

std::int64_t MarketSimulator::roundRandom(InstrumentState& st, double raw)
{
    // Rounding up or down at random keeps small moves alive on a coarse price grid.
    const double low = static_cast<double>(PriceRules::lowBound(st.in));
    const double high = static_cast<double>(PriceRules::highBound(st.in));
    raw = std::clamp(raw, low, high);
    const std::int64_t tick = PriceRules::tickAt(st.in, static_cast<std::int64_t>(raw));
    // Adding a uniform draw before the floor rounds up as often as the fraction says: 100030 with
    // tick 100 is 1000.3 steps, which becomes 1001 in about 30% of the draws and 1000 otherwise.
    // The average stays 100030, where plain rounding would always fall back to 100000.
    const double steps = std::floor(raw / static_cast<double>(tick) + st.walk.uniform());
    return PriceRules::snap(st.in, static_cast<std::int64_t>(steps) * tick);
}

std::int64_t MarketSimulator::iopv(const InstrumentState& st) const
{
    // Without a usable list the last price stands in, so callers need no special case.
    if (!st.etf || st.etf->creationUnit <= 0 || st.members.empty())
        return st.snap.last;
    double value = st.etf->estimatedCash;
    for (const EtfComponent& c : st.etf->components) {
        // Looked up by code, since members leaves out components that are not simulated; those add
        // nothing to the value.
        const InstrumentState* m = find({c.code, c.market});
        if (!m)
            continue;
        const double rate = c.market == kMarketHongKong ? m_hkdRate : 1.0;
        value += static_cast<double>(c.quantity) * static_cast<double>(m->snap.last) / kPriceScale * rate;
    }
    // The basket's value in yuan is spread over the unit's shares. Cash of 1000 plus 1000 shares
    // at 12.00 makes 13000; with a unit of 10000 shares that is 1.30 yuan, returned as 13000.
    return PriceRules::roundToStep(value / static_cast<double>(st.etf->creationUnit) * kPriceScale, 1);
}

// Returns yuan, not x10000; callers scale it. The volatility is a parameter so that nextPrice()
// can pass a noisy one.
double MarketSimulator::optionPrice(const InstrumentState& st, int date, int ms, double volatility) const
{
    if (!st.underlying)
        return static_cast<double>(st.snap.last) / kPriceScale;
    // Whole days to the expiry plus the part of a day left until 15:00: at 14:00 on the expiry day
    // that is 1/24 day. After the close of that day it turns negative and is cut to 0 below.
    const double days = TradingClock::daysBetween(date, st.in.expiryDate) + (kClose - ms) / 86400000.0;
    const double years = std::max(0.0, days) / 365.0;
    return OptionMath::price(st.in.callPut == 'C', static_cast<double>(st.underlying->snap.last) / kPriceScale,
                             static_cast<double>(st.in.strike) / kPriceScale, years, volatility);
}

void MarketSimulator::updateIndicator(InstrumentState& st, int date, int ms)
{
    if (!st.underlying)
        return;
    const double days = TradingClock::daysBetween(date, st.in.expiryDate) + (kClose - ms) / 86400000.0;
    OptionIndicator& ind = st.indicator;
    ind.code = st.in.code;
    ind.market = st.in.market;
    ind.time = TradingClock::clockTime(ms);
    OptionMath::indicators(st.in.callPut == 'C', static_cast<double>(st.underlying->snap.last) / kPriceScale,
                           static_cast<double>(st.in.strike) / kPriceScale, std::max(0.0, days) / 365.0,
                           st.in.volatility, static_cast<double>(st.snap.last) / kPriceScale, ind);
    // Saved before the new delta replaces it, so prevDelta is the value of the update before this
    // one.
    st.snap.prevDelta = st.snap.delta;
    st.snap.delta = ind.delta;
    st.snap.refPrice = PriceRules::snap(st.in, static_cast<std::int64_t>(ind.theoreticalPrice * kPriceScale));
    st.indicatorChanged = true;
}

std::int64_t MarketSimulator::lots(InstrumentState& st, int most)
{
    // STAR shares have a lot size of 1, so 100 is used to keep their trades in usual sizes. With
    // lot 100 and most 40 a trade is at most 4000 shares. The lower bound of 1 covers a lot size
    // of 0.
    const std::int64_t lot = std::max<std::int64_t>(1, st.in.kind == InstrumentKind::Stock && st.in.securityType == kSecStar
                                                           ? 100 : st.in.lotSize);
    return lot * st.detail.range(1, most);
}

// Books one trade into everything that depends on it: trade list, snapshot, step sums, minute bar
// and status. It neither checks the price nor touches the order book, so volume taken from the
// book must be removed by take().
void MarketSimulator::recordTrade(InstrumentState& st, std::int64_t price, std::int64_t quantity, char side,
                                  int date, int ms)
{
    Snapshot& s = st.snap;
    const double amount = amountOf(st.in, price, quantity);
    TradeRecord t;
    t.code = st.in.code;
    t.market = st.in.market;
    t.index = ++st.tradeIndex;
    t.date = date;
    t.time = TradingClock::clockTime(ms);
    t.price = price;
    t.volume = quantity;
    t.amount = amount;
    t.side = side;
    // The kept series is for the two markets of the trade feed; newTrades gets the trade whatever
    // the market.
    if (servesTradeSeries(st.in))
        st.history.addTrade(t);
    st.newTrades.push_back(t);

    s.last = price;
    if (s.open == 0)
        s.open = price;
    s.high = std::max(s.high, price);
    s.low = s.low == 0 ? price : std::min(s.low, price);
    s.volume += quantity;
    s.amount += amount;
    s.tradeCount += 1;
    s.lastVolume = quantity;
    if (side == 'B') {
        s.outerVolume += quantity;
        st.stepOuter += quantity;
    } else if (side == 'S') {
        s.innerVolume += quantity;
        st.stepInner += quantity;
    }
    // Dividing by volume and multiplier undoes amountOf(), leaving a price: 2100000 for 2
    // contracts with multiplier 300 gives 3500, stored as 35000000.
    if (s.volume > 0)
        s.avgPrice = PriceRules::roundToStep(s.amount / static_cast<double>(s.volume) / static_cast<double>(st.in.multiplier)
                                                 * kPriceScale, 1);
    st.stepVolume += quantity;
    st.stepAmount += amount;
    // Comes after the snapshot's totals and average are updated, because the bar copies them.
    updateBar(st, price, quantity, amount, ms);
    updateStatus(st);
    st.dirty = true;
}

void MarketSimulator::updateStatus(InstrumentState& st)
{
    Snapshot& s = st.snap;
    if (st.in.suspended)
        s.status = kStatusSuspended;
    else if (s.limitUp > 0 && s.last >= s.limitUp)
        s.status = kStatusLimitUp;
    else if (s.limitDown > 0 && s.last <= s.limitDown)
        s.status = kStatusLimitDown;
    else
        s.status = kStatusNormal;
}

void MarketSimulator::updateBar(InstrumentState& st, std::int64_t price, std::int64_t quantity, double amount, int ms)
{
    const int label = TradingClock::minuteLabel(st.in.market, ms);
    // A new minute label opens a new bar at the price given. Minutes without a call leave no bar,
    // so the list can have gaps.
    if (st.bars.empty() || st.bars.back().time != label) {
        MinuteBar bar;
        bar.code = st.in.code;
        bar.market = st.in.market;
        bar.date = st.snap.date;
        bar.time = label;
        bar.prevClose = st.in.prevClose;
        bar.open = bar.high = bar.low = bar.close = price;
        st.bars.push_back(bar);
    }
    MinuteBar& bar = st.bars.back();
    bar.high = std::max(bar.high, price);
    bar.low = std::min(bar.low, price);
    bar.close = price;
    // The bar's own volume is summed up, while the totals below are copied from the snapshot as
    // day figures.
    bar.volume += quantity;
    bar.amount += amount;
    bar.totalVolume = st.snap.volume;
    bar.totalAmount = st.snap.amount;
    bar.avgPrice = st.snap.avgPrice > 0 ? st.snap.avgPrice : price;
    bar.iopv = st.snap.iopv;
    bar.openInterest = st.snap.openInterest;
    bar.bidVolume = st.snap.totalBidVolume;
    bar.askVolume = st.snap.totalAskVolume;
    st.barChanged = true;
}

// Folds the whole step into one tick, however many trades it had. Volume and amount are the
// step's, the totals are the day's.
void MarketSimulator::addTick(InstrumentState& st, int date, int ms)
{
    const Snapshot& s = st.snap;
    Tick t;
    t.code = st.in.code;
    t.market = st.in.market;
    t.index = ++st.tickIndex;
    t.date = date;
    t.time = TradingClock::clockTime(ms);
    t.price = s.last;
    t.volume = st.stepVolume;
    t.amount = st.stepAmount;
    t.totalVolume = s.volume;
    t.totalAmount = s.amount;
    // The side with more volume in the step names the tick; equal amounts, or trades of side 'N'
    // alone, give 'N'.
    t.side = st.stepOuter > st.stepInner ? 'B' : st.stepInner > st.stepOuter ? 'S' : 'N';
    t.riseFlag = s.last > s.prevClose ? '1' : s.last < s.prevClose ? '2' : '0';
    t.tickFlag = s.last > st.lastTickPrice ? '1' : s.last < st.lastTickPrice ? '2' : '0';
    t.innerVolume = s.innerVolume;
    t.outerVolume = s.outerVolume;
    t.openInterest = s.openInterest;
    // The day's first tick is measured against the previous day's open interest, later ones
    // against the last kept tick. This must therefore be worked out before the new tick enters the
    // history.
    t.openInterestChange = !st.history.hasTicks() ? s.openInterest - s.prevOpenInterest
                                                    : s.openInterest - st.history.lastOpenInterest();
    t.bidPrice = s.bidPrice[0];
    t.askPrice = s.askPrice[0];
    st.lastTickPrice = s.last;
    st.history.addTick(t);
    st.newTicks.push_back(t);
}

void MarketSimulator::buildBook(InstrumentState& st)
{
    Snapshot& s = st.snap;
    const Instrument& in = st.in;
    // All levels are cleared, as futures and options fill only the first five and a limit or bound
    // can end a side early.
    for (int i = 0; i < Snapshot::kLevels; ++i)
        s.askPrice[i] = s.askVolume[i] = s.askOrders[i] = s.bidPrice[i] = s.bidVolume[i] = s.bidOrders[i] = 0;
    const int levels = levelsOf(in);
    const std::int64_t low = PriceRules::lowBound(in);
    const std::int64_t high = PriceRules::highBound(in);
    const std::int64_t last = s.last > 0 ? s.last : in.prevClose;
    // The last trade left either the best ask or the best bid at its price; at a limit one side is empty.
    std::int64_t ask = last;
    std::int64_t bid = last;
    // The spread is one tick. With last 123400 and tick 100 the sides are either ask 123500 and
    // bid 123400, or ask 123400 and bid 123300. The tick below is asked for at last - 1, because
    // the step can change at a price band's edge.
    if (st.detail.chance(0.5) && last < high)
        ask = last + PriceRules::tickAt(in, last);
    else
        bid = last - PriceRules::tickAt(in, last - 1);
    // At the upper limit there are no sellers: an ask of 0 ends the loop below before it starts,
    // and the bids begin at the limit itself. The lower limit mirrors this.
    if (last >= high) {
        ask = 0;
        bid = high;
    }
    if (last <= low) {
        bid = 0;
        ask = low;
    }
    const std::int64_t lot = std::max<std::int64_t>(1, in.securityType == kSecStar ? 100 : in.lotSize);
    for (int i = 0; i < levels && ask > 0 && ask <= high; ++i) {
        s.askPrice[i] = ask;
        // Deeper levels may hold more: up to 30 lots at the first and 138 at a tenth.
        s.askVolume[i] = lot * st.detail.range(1, 30 + 12 * i);
        // The draw acts as the average order size in lots: 1200 shares in lots of 100 with a draw
        // of 4 make 12 / 4 = 3 orders. A level with volume has at least one.
        s.askOrders[i] = std::max<std::int64_t>(1, s.askVolume[i] / lot / st.detail.range(1, 6));
        ask += PriceRules::tickAt(in, ask);
    }
    for (int i = 0; i < levels && bid >= low && bid > 0; ++i) {
        s.bidPrice[i] = bid;
        s.bidVolume[i] = lot * st.detail.range(1, 30 + 12 * i);
        s.bidOrders[i] = std::max<std::int64_t>(1, s.bidVolume[i] / lot / st.detail.range(1, 6));
        bid -= PriceRules::tickAt(in, bid - 1);
    }
    sumBook(st);
    if (in.market == kMarketShenzhen || in.market == kMarketShanghai)
        buildQueues(st);   // order queues are a Shanghai and Shenzhen feed
    // Needed here too, since forcePrice() changes the last price without recording a trade.
    updateStatus(st);
}

void MarketSimulator::sumBook(InstrumentState& st)
{
    Snapshot& s = st.snap;
    auto sum = [](const std::int64_t* prices, const std::int64_t* volumes, std::int64_t& total, std::int64_t& average) {
        double value = 0;
        total = 0;
        for (int i = 0; i < Snapshot::kLevels; ++i) {
            total += volumes[i];
            // Summed as double because price times volume can grow large. 200 at 100000 and 100 at
            // 100100 average 100033, with the fraction cut off. An empty side gives 0.
            value += static_cast<double>(prices[i]) * static_cast<double>(volumes[i]);
        }
        average = total > 0 ? static_cast<std::int64_t>(value / static_cast<double>(total)) : 0;
    };
    sum(s.askPrice, s.askVolume, s.totalAskVolume, s.avgAskPrice);
    sum(s.bidPrice, s.bidVolume, s.totalBidVolume, s.avgBidPrice);
}

void MarketSimulator::buildQueues(InstrumentState& st)
{
    const Snapshot& s = st.snap;
    const std::int64_t lot = std::max<std::int64_t>(1, st.in.securityType == kSecStar ? 100 : st.in.lotSize);
    auto fill = [&](OrderQueue& q, char side, std::int64_t price, std::int64_t volume, std::int64_t orders) {
        q.code = st.in.code;
        q.market = st.in.market;
        q.date = s.date;
        q.time = s.time;
        q.side = side;
        q.level = 1;
        q.price = price;
        q.totalOrders = price > 0 ? orders : 0;
        q.volumes.clear();
        if (price <= 0 || volume <= 0 || orders <= 0)
            return;
        // Split the level into its orders, in lots; only the first ones are disclosed.
        std::int64_t lotsLeft = volume / lot;
        // No more orders than lots, so that each order can have at least one.
        const std::int64_t count = std::min(orders, lotsLeft);
        for (std::int64_t i = 0; i < count && static_cast<int>(q.volumes.size()) < OrderQueue::kMaxOrders; ++i) {
            const std::int64_t ordersLeft = count - i;
            // Leaves one lot for every order still to come. With 10 lots and 3 orders the first
            // may take at most 8, and the draw caps it at 6, twice the average share rounded down.
            // The last order takes what remains, so a fully listed queue adds up to the level.
            const std::int64_t most = std::max<std::int64_t>(1, lotsLeft - (ordersLeft - 1));
            const std::int64_t share = ordersLeft == 1 ? lotsLeft : std::min(most, st.detail.range(1, std::max<std::int64_t>(1, 2 * lotsLeft / ordersLeft)));
            q.volumes.push_back(share * lot);
            lotsLeft -= share;
        }
    };
    fill(st.bidQueue, 'B', s.bidPrice[0], s.bidVolume[0], s.bidOrders[0]);
    fill(st.askQueue, 'A', s.askPrice[0], s.askVolume[0], s.askOrders[0]);
}

// Invents a few order records beside the book for the feed; they do not change the book's volumes.
void MarketSimulator::addOrderRecords(InstrumentState& st, int date, int ms)
{
    const Snapshot& s = st.snap;
    const int count = static_cast<int>(st.detail.range(1, 3));
    for (int i = 0; i < count; ++i) {
        OrderRecord o;
        o.code = st.in.code;
        o.market = st.in.market;
        o.index = ++st.orderIndex;
        o.date = date;
        o.time = TradingClock::clockTime(ms);
        const bool buy = st.detail.chance(0.5);
        o.side = buy ? '1' : '2';
        const double kind = st.detail.uniform();
        o.type = kind < 0.85 ? '2' : kind < 0.95 ? '1' : 'U';
        const std::int64_t* side = buy ? s.bidPrice : s.askPrice;
        const int level = static_cast<int>(st.detail.range(0, 4));
        // Type '1' carries no price. The others take a level of their own side, or the last price
        // where that level is empty.
        o.price = o.type == '1' ? 0 : (side[level] > 0 ? side[level] : s.last);
        o.volume = lots(st, 50);
        st.history.addOrder(o);
        st.newOrders.push_back(o);
    }
}

// Tells how much take() would fill with the same arguments, without changing anything, so both
// must keep the same stopping rules. A buy reads the asks, and a limit of 0 accepts any price.
// With asks of 300 at 100000 and 500 at 100100, a limit of 100000 gives 300 and no limit gives
// 800.
std::int64_t MarketSimulator::available(const InstrumentState& st, bool buy, std::int64_t limit, int levels) const
{
    const std::int64_t* prices = buy ? st.snap.askPrice : st.snap.bidPrice;
    const std::int64_t* volumes = buy ? st.snap.askVolume : st.snap.bidVolume;
    std::int64_t total = 0;
    for (int i = 0; i < std::min(levels, Snapshot::kLevels); ++i) {
        if (prices[i] <= 0)
            break;
        if (limit > 0 && (buy ? prices[i] > limit : prices[i] < limit))
            break;
        total += volumes[i];
    }
    return total;
}

// Removes volume from the book, best price first, and returns one entry per level touched. The sum
// can be less than the quantity asked for, even nothing. Trades are not recorded and the last
// price stays, so the caller still has to book each entry. With asks of 300 at 100000 and 500 at
// 100100, buying 400 takes 300 and then 100, and the book then starts at 100100 with 400.
std::vector<MarketSimulator::Take> MarketSimulator::take(InstrumentState& st, bool buy, std::int64_t limit, int levels,
                                                         std::int64_t quantity)
{
    std::vector<Take> takes;
    Snapshot& s = st.snap;
    std::int64_t* prices = buy ? s.askPrice : s.bidPrice;
    std::int64_t* volumes = buy ? s.askVolume : s.bidVolume;
    std::int64_t* orders = buy ? s.askOrders : s.bidOrders;
    OrderQueue& queue = buy ? st.askQueue : st.bidQueue;
    for (int i = 0; i < std::min(levels, Snapshot::kLevels) && quantity > 0; ++i) {
        if (prices[i] <= 0)
            break;
        if (limit > 0 && (buy ? prices[i] > limit : prices[i] < limit))
            break;
        const std::int64_t q = std::min(quantity, volumes[i]);
        if (q <= 0)
            continue;
        takes.push_back(Take{prices[i], q});
        const std::int64_t before = volumes[i];
        volumes[i] -= q;
        // The order count shrinks with the volume: 10 orders on 1000 shares with 400 left become
        // 4, but never 0 while volume remains.
        orders[i] = volumes[i] > 0 ? std::max<std::int64_t>(1, orders[i] * volumes[i] / before) : 0;
        quantity -= q;
        // Only the first level has a queue.
        if (i == 0) {
            // The queue loses its first orders, as the taker meets them in time order.
            std::int64_t left = q;
            while (left > 0 && !queue.volumes.empty()) {
                const std::int64_t first = std::min(left, queue.volumes.front());
                queue.volumes.front() -= first;
                left -= first;
                if (queue.volumes.front() == 0)
                    queue.volumes.erase(queue.volumes.begin());
            }
            queue.totalOrders = orders[0];
        }
    }
    // Levels taken empty leave the book; the next ones move up.
    int write = 0;
    // write never runs ahead of i, so the levels can be moved within the same arrays.
    for (int i = 0; i < Snapshot::kLevels; ++i) {
        if (prices[i] > 0 && volumes[i] > 0) {
            prices[write] = prices[i];
            volumes[write] = volumes[i];
            orders[write] = orders[i];
            ++write;
        }
    }
    for (int i = write; i < Snapshot::kLevels; ++i)
        prices[i] = volumes[i] = orders[i] = 0;
    // The best price changed, so the old queue no longer applies. How the new level divides into
    // orders is not known here, so its volume stands as a single entry until buildQueues() draws a
    // new split.
    if (write > 0 && queue.price != prices[0]) {
        queue.price = prices[0];
        queue.totalOrders = orders[0];
        queue.volumes.assign(1, volumes[0]);
    } else if (write == 0) {
        queue.price = 0;
        queue.totalOrders = 0;
        queue.volumes.clear();
    }
    sumBook(st);
    st.dirty = true;
    return takes;
}

// Sets the price without a trade: volume, bars and ticks stay as they are. Unless the instrument
// is held, the next trading step prices it anew, and ETFs and options then follow their components
// or underlying again rather than this price.
void MarketSimulator::forcePrice(InstrumentState& st, std::int64_t price, int date, int ms)
{
    Snapshot& s = st.snap;
    s.last = PriceRules::snap(st.in, price);
    // Before the first trade high and low are still 0 and are left for that trade to set.
    if (s.open > 0) {
        s.high = std::max(s.high, s.last);
        s.low = std::min(s.low, s.last);
    }
    s.date = date;
    s.time = TradingClock::clockTime(ms);
    if (st.in.kind == InstrumentKind::Index)
        return;
    buildBook(st);
    st.dirty = true;
}

} // namespace sim
