#pragma once
// Logging-interval units: 0 seconds, 1 minutes, 2 hours, 3 days.
#include <QString>
#include <cstdint>

inline constexpr int IntervalUnitCount = 4;

QString IntervalUnitName(int index);
std::int64_t IntervalUnitSeconds(int index); // 0 outside the table
// value x seconds of the unit x 1000, in 64 bits (999 days overflow 32).
std::int64_t IntervalToMilliseconds(std::int64_t value, int unit);
