#pragma once

#include "InstrumentState.h"
#include "ReferenceData.h"
#include "SimTypes.h"
#include <map>
#include <vector>

namespace sim {

// The simulated market: per instrument a seeded walk inside its limits, with books, trades,
// order records, queues, ticks and minute bars; funds follow their baskets, indices their
// members, options their underlying.
class MarketSimulator
{
public:
    struct Take
    {
        std::int64_t price = 0;
        std::int64_t quantity = 0;
    };

    void reset(const ReferenceData& reference, std::uint64_t seed, double volatility, std::size_t historyLimit,
               double hkdRate, int date, int msOfDay);
    // A new trading day: the last prices become the previous closes, limits follow, history goes.
    void beginDay(int date, int msOfDay);
    // One step of the pace: every instrument whose market trades moves once.
    void step(int date, int msOfDay);
    void clearStepOutputs();

    InstrumentState* find(const CodeRef& ref);
    const InstrumentState* find(const CodeRef& ref) const;
    const std::map<CodeRef, InstrumentState>& states() const { return m_states; }

    // Volume of the opposite side of a buy (asks) or sell (bids) up to a limit price
    // (0: any) within the first levels.
    std::int64_t available(const InstrumentState& state, bool buy, std::int64_t limit, int levels) const;
    // Takes volume from the book as a client order does; the book loses what was taken.
    std::vector<Take> take(InstrumentState& state, bool buy, std::int64_t limit, int levels, std::int64_t quantity);
    // A trade of the feed (also the client's own fills).
    void recordTrade(InstrumentState& state, std::int64_t price, std::int64_t quantity, char side, int date, int msOfDay);
    // Tests: moves the last price and rebuilds the book.
    void forcePrice(InstrumentState& state, std::int64_t price, int date, int msOfDay);

    // Amount of a trade in the instrument's currency.
    static double amountOf(const Instrument& in, std::int64_t price, std::int64_t quantity);
    static int levelsOf(const Instrument& in);

private:
    void link(const ReferenceData& reference);
    void initSnapshot(InstrumentState& state, int date, int msOfDay);
    void stepOne(InstrumentState& state, int date, int msOfDay);
    void trade(InstrumentState& state, int date, int msOfDay);
    void runAuction(InstrumentState& state, int date, int msOfDay);
    void takeClose(InstrumentState& state);
    void updateIndex(InstrumentState& state, int date, int msOfDay);
    std::int64_t nextPrice(InstrumentState& state, int date, int msOfDay);
    std::int64_t walkPrice(InstrumentState& state, std::int64_t reference, double volatility);
    std::int64_t roundRandom(InstrumentState& state, double raw);
    std::int64_t iopv(const InstrumentState& state) const;
    double optionPrice(const InstrumentState& state, int date, int msOfDay, double volatility) const;
    void updateIndicator(InstrumentState& state, int date, int msOfDay);
    void buildBook(InstrumentState& state);
    void buildQueues(InstrumentState& state);
    void sumBook(InstrumentState& state);
    void addOrderRecords(InstrumentState& state, int date, int msOfDay);
    void addTick(InstrumentState& state, int date, int msOfDay);
    void updateBar(InstrumentState& state, std::int64_t price, std::int64_t quantity, double amount, int msOfDay);
    void updateStatus(InstrumentState& state);
    std::int64_t lots(InstrumentState& state, int most);

    std::map<CodeRef, InstrumentState> m_states;
    std::vector<InstrumentState*> m_order;   // step order: traded first, then funds, indices, options
    double m_volatility = 0.0008;
    double m_hkdRate = 0.92;
    std::size_t m_historyLimit = 4000;
};

} // namespace sim
