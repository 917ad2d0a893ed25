#pragma once

#include "Instrument.h"
#include <cstdint>

namespace sim {

// The exchanges' rules on price steps, limits and quantities, applied to the reference data
// and to every simulated or ordered price.
class PriceRules
{
public:
    // Board of a Shenzhen or Shanghai share from its code: security kind, limit ratio, lots.
    static void classifyShare(Instrument& instrument);
    // Sets limitUp/limitDown from the reference price (previous close; futures: previous settlement).
    static void applyLimits(Instrument& instrument);
    // Option limits from the underlying's previous close (the exchanges' formula).
    static void applyOptionLimits(Instrument& option, std::int64_t underlyingPrevClose);

    // Price step at a price (Hong Kong by price band, others the instrument's tick).
    static std::int64_t tickAt(const Instrument& instrument, std::int64_t price);
    static std::int64_t hkTick(std::int64_t price);
    // Nearest price on the instrument's grid, inside its limits (or its walk bounds when it has none).
    static std::int64_t snap(const Instrument& instrument, std::int64_t price);
    // True when the price lies on the grid.
    static bool onGrid(const Instrument& instrument, std::int64_t price);
    // Lowest and highest price the simulation lets the instrument reach.
    static std::int64_t lowBound(const Instrument& instrument);
    static std::int64_t highBound(const Instrument& instrument);
    // Rounds a yuan figure to the grid step (half up): 10.56 * 1.1 -> 11.62.
    static std::int64_t roundToStep(double value, std::int64_t step);
    static std::int64_t toPrice(double yuan) { return roundToStep(yuan, 1); }
};

} // namespace sim
