#pragma once
// Doubles as ordered 64-bit keys, and the search for the least double at
// which a never-decreasing step function reaches a target: the exact edges
// that shown-value comparisons turn into.
#include <cstdint>
#include <cstring>
#include <limits>

namespace OrderedDoubles {

// Doubles in order as 64-bit keys (-0 and +0 share a key).
inline std::int64_t OrderKey(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits >> 63) ? -std::int64_t(bits & 0x7FFFFFFFFFFFFFFFull) : std::int64_t(bits);
}

inline double FromOrderKey(std::int64_t key)
{
    const std::uint64_t bits = key < 0 ? (std::uint64_t(-key) | 0x8000000000000000ull) : std::uint64_t(key);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The least finite double v with steps(v) >= target, for a steps function
// that never decreases; +infinity when no finite value reaches the target.
template <typename TSteps>
inline double LeastReaching(const TSteps &steps, std::int64_t target)
{
    const double lowest = -std::numeric_limits<double>::max();
    const double highest = std::numeric_limits<double>::max();
    if (steps(lowest) >= target)
        return lowest;
    if (steps(highest) < target)
        return std::numeric_limits<double>::infinity();
    std::int64_t lo = OrderKey(lowest); // steps < target
    std::int64_t hi = OrderKey(highest); // steps >= target
    // The keys span almost 2^64: their distance is taken unsigned.
    while (std::uint64_t(hi) - std::uint64_t(lo) > 1) {
        const std::int64_t mid = std::int64_t(std::uint64_t(lo) + (std::uint64_t(hi) - std::uint64_t(lo)) / 2);
        if (steps(FromOrderKey(mid)) >= target)
            hi = mid;
        else
            lo = mid;
    }
    return FromOrderKey(hi);
}

} // namespace OrderedDoubles
