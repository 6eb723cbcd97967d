/*
 * Turns a logging interval into milliseconds and names its unit, both from one table whose row
 * number is the unit index.
 */
#include "core/batch/UnitIntervalConvert.h"
#include "core/batch/UnitBatchStrings.h"

namespace IntervalImpl {

struct TIntervalRow
{
    const TResStringRec *Name;
    std::int64_t Seconds;
};

const TIntervalRow Intervals[IntervalUnitCount] = {{&BatchStrings::SIntervalSeconds, 1},
                                                   {&BatchStrings::SIntervalMinutes, 60},
                                                   {&BatchStrings::SIntervalHours, 3600},
                                                   {&BatchStrings::SIntervalDays, 86400}};

} // namespace IntervalImpl

QString IntervalUnitName(int index)
{
    if (index < 0 || index >= IntervalUnitCount)
        return {};
    // These four are loaded without the cache.
    return LoadResString(*IntervalImpl::Intervals[index].Name);
}

std::int64_t IntervalUnitSeconds(int index)
{
    return index < 0 || index >= IntervalUnitCount ? 0 : IntervalImpl::Intervals[index].Seconds;
}

std::int64_t IntervalToMilliseconds(std::int64_t value, int unit)
{
    // An unknown unit counts as 0 seconds, so the result is 0 and no error is raised. For example,
    // 2 with unit 2 (hours) gives 2 x 3600 x 1000 = 7200000.
    return value * IntervalUnitSeconds(unit) * 1000;
}
