#pragma once
// Millisecond tick counts as the program has always kept them: a 32-bit
// count that wraps after about 49.7 days. Always compare through TicksSince,
// whose unsigned subtraction stays right across the wrap; "last tick 0"
// therefore still reads as long ago on a machine that has been up a while.
#include <cstdint>

// CLOCK_MONOTONIC in milliseconds, truncated to 32 bits.
std::uint32_t GetTickCount32();

// Milliseconds from start to now, modulo 2^32.
inline std::uint32_t TicksSince(std::uint32_t start, std::uint32_t now)
{
    return now - start;
}
inline std::uint32_t TicksSince(std::uint32_t start)
{
    return TicksSince(start, GetTickCount32());
}

// Test seam: a function that replaces the clock (nullptr restores it).
using TTickCountSource = std::uint32_t (*)();
TTickCountSource SetTickCountSource(TTickCountSource source);
