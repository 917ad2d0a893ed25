#pragma once

#include "OptionIndicator.h"

namespace sim {

// Black-Scholes price and greeks of a European option (all prices in yuan).
class OptionMath
{
public:
    static constexpr double kRiskFree = 0.02;

    static double price(bool call, double underlying, double strike, double years, double volatility);
    // Fills the figures of an indicator record; price is the option's market price.
    static void indicators(bool call, double underlying, double strike, double years, double volatility,
                           double price, OptionIndicator& out);
    // Volatility that gives the market price (bisection), clamped to 1%..300%.
    static double impliedVolatility(bool call, double underlying, double strike, double years, double price);

private:
    static double normalCdf(double x);
    static double normalPdf(double x);
};

} // namespace sim
