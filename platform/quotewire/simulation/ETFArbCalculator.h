#pragma once

#include "platform/quotewire/MDApiStreamRecords.h"
#include "platform/simexchange/EtfBasket.h"
#include "platform/simexchange/Snapshot.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quotewire {

// The arbitrage figures of one ETF, per creation unit, from its creation/redemption list and
// the order books of the ETF and of its components. Premium side: buy the basket from the
// ask books, create, sell the ETF into its bid book. Discount side: buy the ETF from its ask
// book, redeem, sell the basket into the bid books. Must-substitute components count with
// their substitution amounts, refund-type ones (whose premium is a deposit that comes back)
// with their shares at the last price; what a book lacks is substituted in cash at the last price with the
// component's premium (creation) or discount (redemption). The component side includes the
// estimated cash component. The ninth figure is the cash-substitution effect: over the
// must-substitute components, creation substitution amount x change in percent / 100.
// Amounts in 1/10000 yuan.
class ETFArbCalculator
{
public:
    struct Rates
    {
        double commission = 0;     // on every traded amount
        double stampDuty = 0;      // on sells of shares (not of the ETF)
        double hkdRate = 1;        // yuan per Hong Kong dollar
    };
    using SnapshotOf = std::function<bool(const std::string& code, int market, sim::Snapshot& out)>;

    // False when a component that is traded has no snapshot.
    static bool compute(const sim::EtfBasket& basket, const sim::Snapshot& etf, const SnapshotOf& snapshotOf,
                        const Rates& rates, MDAPI_ETFArbMonitor& out);

    // The amount of taking quantity out of the book's levels (best first, prices x10000); what
    // the levels lack is taken at fallbackPrice.
    static double bookValue(const std::int64_t* prices, const std::int64_t* volumes, int levels, std::int64_t quantity,
                            std::int64_t fallbackPrice);
};

} // namespace quotewire
