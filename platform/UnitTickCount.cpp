/*
 * Reads the monotonic clock as a wrapping 32-bit millisecond count, unless a replacement source is
 * installed.
 */
#include "platform/UnitTickCount.h"

#include <atomic>
#include <ctime>

namespace TickCountDetail {
std::atomic<TTickCountSource> Source{nullptr};
}

std::uint32_t GetTickCount32()
{
    if (TTickCountSource source = TickCountDetail::Source.load(std::memory_order_relaxed))
        return source();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits: 4294968000 ms becomes 704.
    return std::uint32_t(ms);
}

TTickCountSource SetTickCountSource(TTickCountSource source)
{
    return TickCountDetail::Source.exchange(source);
}
