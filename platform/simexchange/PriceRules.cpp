/*
 * Turns reference data into trading limits and keeps prices on the grid and within bounds. Prices
 * are integers of yuan x10000, so a tick of 100 is 0.01 yuan. classifyShare() sets the ratio and
 * tick that applyLimits() reads, so it has to run first. Later lowBound() and highBound() pick the
 * limits or a fallback band, and snap() combines them with tickAt().
 */
#include "PriceRules.h"

#include "include/HkPriceLadder.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

void PriceRules::classifyShare(Instrument& in)
{
    in.kind = InstrumentKind::Stock;
    in.decimals = 2;
    in.tickSize = 100;
    in.multiplier = 1;
    // The code prefix picks the board. The last branch also reads the name, so the caller must
    // fill in both code and name beforehand.
    if (startsWith(in.code, "688")) {
        in.securityType = kSecStar;
        in.limitRatio = 0.20;
        in.lotSize = 1;
        in.minQty = 200;
        in.maxQty = 100000;
        in.maxMarketQty = 50000;
    } else if (startsWith(in.code, "300") || startsWith(in.code, "301")) {
        in.securityType = kSecChiNext;
        in.limitRatio = 0.20;
        in.lotSize = 100;
        in.minQty = 100;
        in.maxQty = 300000;
        in.maxMarketQty = 150000;
    } else {
        in.securityType = kSecMainBoard;
        in.limitRatio = in.name.find("ST") != std::string::npos ? 0.05 : 0.10;
        in.lotSize = 100;
        in.minQty = 100;
        in.maxQty = 1000000;
    }
}

std::int64_t PriceRules::roundToStep(double value, std::int64_t step)
{
    // value is in yuan x10000 already scaled; the epsilon keeps 11.615 from becoming 11.61.
    if (step <= 0)
        step = 1;
    return static_cast<std::int64_t>(std::floor(value / static_cast<double>(step) + 0.5 + 1e-9)) * step;
}

void PriceRules::applyLimits(Instrument& in)
{
    // Zero limits mean "no limits" to lowBound() and highBound(), which then use their own band.
    if (in.limitRatio <= 0) {
        in.limitUp = 0;
        in.limitDown = 0;
        return;
    }
    const std::int64_t reference = in.kind == InstrumentKind::Future && in.prevSettle > 0 ? in.prevSettle : in.prevClose;
    const double base = static_cast<double>(reference);
    // With a previous close of 10.55 and ratio 0.10, 116050 / 100 is 1160.5 and rounds up to
    // 11.61; the lower side, 949.5 steps, rounds to 9.50.
    in.limitUp = roundToStep(base * (1.0 + in.limitRatio), in.tickSize);
    in.limitDown = std::max(in.tickSize, roundToStep(base * (1.0 - in.limitRatio), in.tickSize));
}

void PriceRules::applyOptionLimits(Instrument& in, std::int64_t underlyingPrev)
{
    const double u = static_cast<double>(underlyingPrev);
    const double k = static_cast<double>(in.strike);
    const double settle = static_cast<double>(in.prevSettle > 0 ? in.prevSettle : in.prevClose);
    double up;
    // With settle 500, underlying 30000 and strike 31000, a call takes max(150, 2900) and its
    // upper limit is 3400.
    if (in.callPut == 'C')
        up = settle + std::max(u * 0.005, std::min(2 * u - k, u) * 0.10);
    else
        up = settle + std::max(k * 0.005, std::min(2 * k - u, u) * 0.10);
    const double down = settle - u * 0.10;
    in.limitUp = roundToStep(up, in.tickSize);
    // The lower figure is often negative for cheap options (500 - 3000 above), so one tick is the
    // floor.
    in.limitDown = std::max(in.tickSize, roundToStep(down, in.tickSize));
}

std::int64_t PriceRules::hkTick(std::int64_t price)
{
    return hkex::priceStep(price);
}

std::int64_t PriceRules::tickAt(const Instrument& in, std::int64_t price)
{
    if (in.kind == InstrumentKind::HkStock)
        return hkTick(price);
    return in.tickSize > 0 ? in.tickSize : 1;
}

std::int64_t PriceRules::lowBound(const Instrument& in)
{
    if (in.limitDown > 0)
        return in.limitDown;
    // Instruments without limits (Hong Kong, indices) walk inside 30% of the previous close.
    return std::max<std::int64_t>(tickAt(in, in.prevClose), in.prevClose * 7 / 10);
}

std::int64_t PriceRules::highBound(const Instrument& in)
{
    if (in.limitUp > 0)
        return in.limitUp;
    return in.prevClose * 13 / 10;
}

std::int64_t PriceRules::snap(const Instrument& in, std::int64_t price)
{
    const std::int64_t low = lowBound(in);
    const std::int64_t high = highBound(in);
    price = std::clamp(price, low, high);
    // The tick is looked up after clamping, because in Hong Kong it depends on the price itself.
    const std::int64_t tick = tickAt(in, price);
    std::int64_t snapped = roundToStep(static_cast<double>(price), tick);
    // Rounding can step past a bound that is off the grid, so the price moves back one tick. The
    // final clamp puts the bounds above the grid.
    if (snapped > high)
        snapped -= tick;
    if (snapped < low)
        snapped += tick;
    return std::clamp(snapped, low, high);
}

bool PriceRules::onGrid(const Instrument& in, std::int64_t price)
{
    const std::int64_t tick = tickAt(in, price);
    return tick <= 0 || price % tick == 0;
}

} // namespace sim
