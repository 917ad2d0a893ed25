/*
 * Prices European options in closed form and derives the greeks from the same d1 and d2 terms.
 * price() is the base: indicators() calls it for the theoretical price, and impliedVolatility()
 * calls it repeatedly while searching for the volatility that matches a market price. Nothing is
 * stored between calls, and results go back by value or into the caller's record.
 */
#include "OptionMath.h"

#include <algorithm>
#include <cmath>

namespace sim {

double OptionMath::normalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

double OptionMath::normalPdf(double x)
{
    return std::exp(-0.5 * x * x) / std::sqrt(2.0 * 3.141592653589793);
}

double OptionMath::price(bool call, double s, double k, double t, double v)
{
    if (s <= 0 || k <= 0)
        return 0;
    // At expiry or with zero volatility the formula would divide by zero, so the payoff alone is
    // returned: a call with s 3.2 and k 3.0 gives 0.2.
    if (t <= 0 || v <= 0)
        return std::max(0.0, call ? s - k : k - s);
    const double d1 = (std::log(s / k) + (kRiskFree + 0.5 * v * v) * t) / (v * std::sqrt(t));
    const double d2 = d1 - v * std::sqrt(t);
    const double discount = std::exp(-kRiskFree * t);
    if (call)
        return s * normalCdf(d1) - k * discount * normalCdf(d2);
    return k * discount * normalCdf(-d2) - s * normalCdf(-d1);
}

double OptionMath::impliedVolatility(bool call, double s, double k, double t, double market)
{
    // Bisection works because the price does not fall as volatility rises. A market price outside
    // the reachable range drives the result to one end of the bracket.
    double low = 0.01;
    double high = 3.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (low + high);
        if (price(call, s, k, t, mid) < market)
            low = mid;
        else
            high = mid;
    }
    return 0.5 * (low + high);
}

void OptionMath::indicators(bool call, double s, double k, double t, double v, double market, OptionIndicator& out)
{
    out.riskFreeRate = kRiskFree;
    out.underlyingVolatility = v;
    out.theoreticalPrice = price(call, s, k, t, v);
    out.impliedVolatility = t > 0 ? impliedVolatility(call, s, k, t, market) : 0;
    out.intrinsicValue = std::max(0.0, call ? s - k : k - s);
    out.timeValue = std::max(0.0, market - out.intrinsicValue);
    out.exerciseValue = out.intrinsicValue;
    out.premiumRate = s > 0 ? (call ? (k + market - s) / s : (s + market - k) / s) : 0;
    // d1 is undefined for these inputs, so delta becomes a step, 1 or -1 in the money and 0
    // otherwise.
    if (t <= 0 || v <= 0 || s <= 0 || k <= 0) {
        out.delta = call ? (s > k ? 1 : 0) : (s < k ? -1 : 0);
        out.gamma = out.vega = out.theta = out.rho = 0;
        return;
    }
    const double sq = std::sqrt(t);
    const double d1 = (std::log(s / k) + (kRiskFree + 0.5 * v * v) * t) / (v * sq);
    const double d2 = d1 - v * sq;
    const double discount = std::exp(-kRiskFree * t);
    out.delta = call ? normalCdf(d1) : normalCdf(d1) - 1;
    out.gamma = normalPdf(d1) / (s * v * sq);
    out.vega = s * normalPdf(d1) * sq / 100;   // per volatility point
    const double decay = -s * normalPdf(d1) * v / (2 * sq);
    out.theta = (call ? decay - kRiskFree * k * discount * normalCdf(d2)
                      : decay + kRiskFree * k * discount * normalCdf(-d2)) / 365;   // per day
    out.rho = (call ? k * t * discount * normalCdf(d2) : -k * t * discount * normalCdf(-d2)) / 100;
}

} // namespace sim
