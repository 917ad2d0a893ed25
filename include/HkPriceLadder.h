#pragma once

#include <cstdint>

namespace hkex {

// The Hong Kong exchange's price step at a price, both in 1/10000 HKD: the step grows with
// the price band, from 0.001 below 0.25 to 5 from 5000 up.
inline std::int64_t priceStep(std::int64_t price)
{
    struct Band { std::int64_t below; std::int64_t step; };
    static constexpr Band bands[] = {
        {2500, 10}, {5000, 50}, {100000, 100}, {200000, 200}, {1000000, 500}, {2000000, 1000},
        {5000000, 2000}, {10000000, 5000}, {20000000, 10000}, {50000000, 20000},
    };
    for (const Band& b : bands)
        if (price < b.below)
            return b.step;
    return 50000;
}

} // namespace hkex
