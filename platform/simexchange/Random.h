#pragma once

#include <cstdint>

namespace sim {

// A small seeded generator (splitmix64) whose sequence is the same on every platform and
// standard library, so that one seed always gives the same prices.
class Random
{
public:
    explicit Random(std::uint64_t seed = 0) : m_state(seed) {}

    std::uint64_t next();
    double uniform();                                   // [0, 1)
    std::int64_t range(std::int64_t low, std::int64_t high);  // [low, high]
    double gaussian();                                  // standard normal
    bool chance(double probability) { return uniform() < probability; }

    // A seed for one instrument: the run's seed mixed with the instrument's key.
    static std::uint64_t mix(std::uint64_t seed, const char* text, int number);

private:
    std::uint64_t m_state;
};

} // namespace sim
