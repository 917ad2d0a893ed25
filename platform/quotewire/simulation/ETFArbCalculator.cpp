#include "platform/quotewire/simulation/ETFArbCalculator.h"

#include <cmath>
#include <cstring>

namespace quotewire {

namespace {

constexpr double SCALE = 10000.0;

std::int64_t referencePrice(const sim::Snapshot& s)
{
    return s.last > 0 ? s.last : s.prevClose;
}

std::int64_t rounded(double value)
{
    return static_cast<std::int64_t>(std::llround(value));
}

// One side of the basket: its value and the part of it that is traded rather than paid in cash.
struct BasketSide
{
    double value = 0;
    double traded = 0;
};

// What the day's move of a must-substitute component does to its fixed substitution amount
// (x10000): amount x change in percent / 100.
double substitutionEffect(double scaledAmount, bool known, const sim::Snapshot& s)
{
    if (!known || s.prevClose <= 0 || s.last <= 0)
        return 0;
    const double changePercent = static_cast<double>(s.last - s.prevClose) * 100.0 / static_cast<double>(s.prevClose);
    return scaledAmount * changePercent / 100.0;
}

bool valueBasket(const sim::EtfBasket& basket, const ETFArbCalculator::SnapshotOf& snapshotOf,
                 const ETFArbCalculator::Rates& rates, BasketSide& buy, BasketSide& sell, double& cashEffect)
{
    for (const sim::EtfComponent& c : basket.components) {
        sim::Snapshot s;
        const bool known = snapshotOf(c.code, c.market, s);
        const double fx = c.market == 8 ? rates.hkdRate : 1.0;
        if (c.cashOnly() && !c.mustCash() && known && referencePrice(s) > 0) {
            // A refund-type line is paid in cash with a premium that is settled against the
            // shares' real cost afterwards: the premium is a deposit that comes back, so the
            // line costs and brings what its shares are worth.
            const double worth = c.quantity * static_cast<double>(referencePrice(s)) * fx;
            buy.value += worth;
            sell.value += worth;
            continue;
        }
        if (c.cashOnly()) {
            // The list's amount, or the quantity at the previous close where the list gives none.
            const double listed = c.quantity * static_cast<double>(known ? s.prevClose : 0) * fx;
            const double creationAmount = c.creationAmount > 0 ? c.creationAmount * SCALE : listed;
            buy.value += creationAmount;
            sell.value += c.redemptionAmount > 0 ? c.redemptionAmount * SCALE : listed;
            if (c.mustCash())
                cashEffect += substitutionEffect(creationAmount, known, s);
            continue;
        }
        if (!known)
            return false;
        const std::int64_t ref = referencePrice(s);
        const auto buyFallback = static_cast<std::int64_t>(std::llround(ref * (1.0 + c.premiumRatio)));
        const auto sellFallback = static_cast<std::int64_t>(std::llround(ref * (1.0 - c.discountRatio)));
        const double bought =
            ETFArbCalculator::bookValue(s.askPrice, s.askVolume, sim::Snapshot::kLevels, c.quantity, buyFallback) * fx;
        const double sold =
            ETFArbCalculator::bookValue(s.bidPrice, s.bidVolume, sim::Snapshot::kLevels, c.quantity, sellFallback) * fx;
        buy.value += bought;
        buy.traded += bought;
        sell.value += sold;
        sell.traded += sold;
    }
    return true;
}

} // namespace

double ETFArbCalculator::bookValue(const std::int64_t* prices, const std::int64_t* volumes, int levels,
                                   std::int64_t quantity, std::int64_t fallbackPrice)
{
    double value = 0;
    std::int64_t left = quantity;
    for (int i = 0; i < levels && left > 0; ++i) {
        if (prices[i] <= 0 || volumes[i] <= 0)
            break;
        const std::int64_t taken = volumes[i] < left ? volumes[i] : left;
        value += static_cast<double>(taken) * static_cast<double>(prices[i]);
        left -= taken;
    }
    if (left > 0)
        value += static_cast<double>(left) * static_cast<double>(fallbackPrice);
    return value;
}

bool ETFArbCalculator::compute(const sim::EtfBasket& basket, const sim::Snapshot& etf, const SnapshotOf& snapshotOf,
                               const Rates& rates, MDAPI_ETFArbMonitor& out)
{
    BasketSide buy;
    BasketSide sell;
    double cashEffect = 0;
    if (!valueBasket(basket, snapshotOf, rates, buy, sell, cashEffect))
        return false;
    const std::int64_t unit = basket.creationUnit;
    const std::int64_t etfRef = referencePrice(etf);
    const double etfSold = bookValue(etf.bidPrice, etf.bidVolume, sim::Snapshot::kLevels, unit, etfRef);
    const double etfBought = bookValue(etf.askPrice, etf.askVolume, sim::Snapshot::kLevels, unit, etfRef);
    const double cash = basket.estimatedCash * SCALE;
    const double premiumCost = rates.commission * (etfSold + buy.traded);
    const double discountCost = rates.commission * (etfBought + sell.traded) + rates.stampDuty * sell.traded;

    std::memset(&out, 0, sizeof(out));
    out.market = etf.market;
    std::strncpy(out.code, etf.code.c_str(), sizeof(out.code) - 1);
    out.date = etf.date;
    out.time = etf.time;
    // The component side carries the estimated cash component, so a profit is the difference
    // of the two sides less the fees.
    out.premiumEtfValue = rounded(etfSold);
    out.premiumBasketValue = rounded(buy.value + cash);
    out.premiumCost = rounded(premiumCost);
    out.premiumProfit = rounded(etfSold - buy.value - cash - premiumCost);
    out.discountEtfValue = rounded(etfBought);
    out.discountBasketValue = rounded(sell.value + cash);
    out.discountCost = rounded(discountCost);
    out.discountProfit = rounded(sell.value + cash - etfBought - discountCost);
    out.cashSubstitutionEffect = rounded(cashEffect);
    return true;
}

} // namespace quotewire
