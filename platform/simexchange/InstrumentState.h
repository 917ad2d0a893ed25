#pragma once

#include "EtfBasket.h"
#include "Instrument.h"
#include "InstrumentHistory.h"
#include "MinuteBar.h"
#include "OptionIndicator.h"
#include "OrderQueue.h"
#include "OrderRecord.h"
#include "Random.h"
#include "Snapshot.h"
#include "Tick.h"
#include "TradeRecord.h"
#include <vector>

namespace sim {

// Everything the market simulation keeps for one instrument during a day.
struct InstrumentState
{
    Instrument in;
    Snapshot snap;
    Random walk;                  // draws of the price path only: books and trading never shift them
    Random detail;                // books, trade sizes, order records, queues
    bool held = false;            // tests: the price stays where it is
    bool dirty = true;            // changed since the last push
    double dayBias = 0;           // the day's drift target against the previous close
    double premium = 0;           // ETFs: price against IOPV
    bool closed = false;          // the day's close was taken

    std::int64_t tickIndex = 0;
    std::int64_t tradeIndex = 0;
    std::int64_t orderIndex = 0;
    InstrumentHistory history;   // what the feed can still be asked for
    std::vector<MinuteBar> bars;
    OrderQueue bidQueue;
    OrderQueue askQueue;
    OptionIndicator indicator;

    const EtfBasket* etf = nullptr;              // ETFs: the creation/redemption list
    std::vector<InstrumentState*> members;       // index members; ETF components in list order
    InstrumentState* underlying = nullptr;       // options

    // What the current step (and the client trades since the last one) produced.
    std::vector<TradeRecord> newTrades;
    std::vector<OrderRecord> newOrders;
    std::vector<Tick> newTicks;
    bool barChanged = false;
    bool indicatorChanged = false;
    std::int64_t stepVolume = 0;
    double stepAmount = 0;
    std::int64_t stepOuter = 0;
    std::int64_t stepInner = 0;
    std::int64_t lastTickPrice = 0;
};

} // namespace sim
