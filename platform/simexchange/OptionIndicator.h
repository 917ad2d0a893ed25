#pragma once

#include <string>

namespace sim {

// Greeks and values of an option, from the Black-Scholes formulas on the underlying's last.
struct OptionIndicator
{
    std::string code;
    int market = -1;
    int time = 0;                 // hhmmssmmm
    double delta = 0;
    double gamma = 0;
    double vega = 0;
    double theta = 0;
    double rho = 0;
    double riskFreeRate = 0;
    double underlyingVolatility = 0;  // annualised
    double impliedVolatility = 0;
    double theoreticalPrice = 0;      // yuan per share
    double premiumRate = 0;           // (strike + price - underlying) / underlying for calls
    double intrinsicValue = 0;
    double timeValue = 0;
    double exerciseValue = 0;
};

} // namespace sim
