#pragma once
// Batches for the chart tests: display values in, stored values kept.
#include "core/batch/UnitBatchItem.h"
#include <initializer_list>
#include <vector>

namespace ChartTestSupport {

// A coating batch in the given unit and resolution whose counted readings
// show as the given values; 'cancelled' rows are added uncounted.
inline void FillBatch(TBatchItem &b, std::uint8_t units, int resolution, const std::vector<double> &shown,
                      const std::vector<double> &cancelled = {})
{
    b.BatchType = btCoating;
    b.BatchUnits = units;
    b.BatchResolution = resolution;
    b.SetRowCount(int(shown.size() + cancelled.size()));
    int row = 0;
    for (double v : shown) {
        b.SetReadingType(row, TReadingTypeSet{rtReading});
        b.SetReading(row++, b.FromDisplayUnits(v));
    }
    for (double v : cancelled) {
        b.SetReadingType(row, TReadingTypeSet{rtReading, rtCancelled});
        b.SetReading(row++, b.FromDisplayUnits(v));
    }
    b.Readings = int(shown.size());
}

inline void SetShownLimits(TBatchItem &b, bool lowApplied, double low, bool highApplied, double high)
{
    b.SetLowLimit(b.FromDisplayUnits(low));
    b.SetLowLimitApplied(lowApplied);
    b.SetHighLimit(b.FromDisplayUnits(high));
    b.SetHighLimitApplied(highApplied);
}

} // namespace ChartTestSupport
