/*
 * Produces a reproducible number stream from one 64-bit state that next() advances; the other
 * draws are built on it. The order and number of calls therefore decide every later value.
 */
#include "Random.h"

#include <cmath>

namespace sim {

std::uint64_t Random::next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double Random::uniform()
{
    // The top 53 bits fit a double exactly, so the result stays below 1.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

std::int64_t Random::range(std::int64_t low, std::int64_t high)
{
    // An empty or single-value range returns low without drawing, leaving the sequence where it
    // was.
    if (high <= low)
        return low;
    const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::int64_t>(next() % span);
}

double Random::gaussian()
{
    // Box-Muller on two uniforms; the first is kept away from 0 for the logarithm.
    const double u1 = (static_cast<double>(next() >> 11) + 1.0) * (1.0 / 9007199254740993.0);
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

std::uint64_t Random::mix(std::uint64_t seed, const char* text, int number)
{
    std::uint64_t h = 1469598103934665603ULL ^ seed;   // FNV-1a over the key
    for (const char* p = text; *p; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
    // The number is hashed after the text, so equal codes in different markets get different
    // seeds.
    h = (h ^ static_cast<std::uint64_t>(number + 1)) * 1099511628211ULL;
    Random r(h);
    return r.next();
}

} // namespace sim
