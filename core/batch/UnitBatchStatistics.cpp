// Statistics and limit tests of TBatchItem.
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchStrings.h"
#include "core/text/UnitConversion.h"
#include "core/batch/UnitOrderedDoubles.h"
#include "core/text/UnitPerformance.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace BatchStatisticsImpl {

// Shared by all batches, and atomic because threads may read them while another sets them.
// CalculateStatistics reads each once, so a whole pass counts against one limit and one fraction.
// Until set, they select Nominal with a fraction of 0.
std::atomic<int> G8020Which{0};
std::atomic<double> G8020Fraction{0.0};

// Start values of the running maximum and minimum, kept from the Windows
// program (a batch whose readings all lie beyond them reports them).
constexpr double MaxStart = -2147483647.0;
constexpr double MinStart = 2147483647.0;

} // namespace BatchStatisticsImpl

// Marks no batch as out of date; Count8020Below finds the change by comparing these values with
// those its figures were made with.
void Set8020Parameters(int which, double fraction)
{
    BatchStatisticsImpl::G8020Which.store(which, std::memory_order_relaxed);
    BatchStatisticsImpl::G8020Fraction.store(fraction, std::memory_order_relaxed);
}

int Get8020Which()
{
    return BatchStatisticsImpl::G8020Which.load(std::memory_order_relaxed);
}

double Get8020Fraction()
{
    return BatchStatisticsImpl::G8020Fraction.load(std::memory_order_relaxed);
}

// Compares as the user sees the values. With a step of 0.1, shown values 9.96 and 10.04 both round
// to 100 steps and are equal, while 10.06 gives 101 and is greater.
int TBatchItem::CompareAtResolution(double value, double limit) const
{
    const long double step = ResolutionStep();
    const std::int64_t v = RoundHalfAwayWide(ToDisplayUnits(value) / step);
    const std::int64_t l = RoundHalfAwayWide(ToDisplayUnits(limit) / step);
    return v < l ? -1 : (v > l ? 1 : 0);
}

// Origin and width are in display units, the value in stored units. The lower edge belongs to the
// bin and the upper one to the next: with origin 10 and width 5, bin 2 runs from 20 up to but not
// including 25, so a value shown as 25 falls in bin 3.
bool TBatchItem::InHistogramBin(int binIndex, double origin, double width, double value) const
{
    const double lower = FromDisplayUnits(origin + binIndex * width);
    const double upper = FromDisplayUnits(origin + (binIndex + 1) * width);
    return CompareAtResolution(value, lower) >= 0 && CompareAtResolution(value, upper) < 0;
}

// Const, yet it refills the cached FStat when the flag asks for it. The figures are built in a
// local and stored at the end, so an exception on the way leaves the old ones and the flag as they
// were.
void TBatchItem::CalculateStatistics() const
{
    if (!FStatisticsOutOfDate)
        return;
    using namespace BatchStatisticsImpl;
    using namespace OrderedDoubles;
    TBatchStatistics s;
    s.StatMax = MaxStart;
    s.StatMin = MinStart;
    s.Stat8020Which = Get8020Which();
    s.Stat8020Fraction = Get8020Fraction();
    // Raises for a rule limit other than 0 or 1, so every figure that needs recalculating depends
    // on a valid setting. A limit of 50 with fraction 0.8 gives a threshold of 40.
    const bool ruleApplied = GetRuleLimitApplied(s.Stat8020Which);
    const double threshold = ruleApplied ? GetRuleLimit(s.Stat8020Which) * s.Stat8020Fraction : MaxStart;

    // Limit tests compare whole resolution steps of the shown values. The
    // steps of a stored value never decrease as the value grows, so each test
    // "steps(v) < steps(limit)" is the same as "v < the least value whose
    // steps reach the limit's": found once per limit, then each reading costs
    // one comparison of doubles.
    const bool anyLimit = LowLimitApplied || NominalApplied || HighLimitApplied;
    bool limitsReady = false;
    long double step = 0;
    std::int64_t lowSteps = 0, nominalSteps = 0, highSteps = 0;
    double lowEdge = 0, nominalEdge = 0, highEdge = 0;
    // Captures the step by reference, so the step must be set before the first call; until then it
    // is 0.
    auto steps = [&](double v) { return RoundHalfAwayWide(ToDisplayUnits(v) / step); };

    const size_t n = FValue.size();
    const TReadingTypeSet *types = FReadingType.data();
    const double *values = FValue.data();
    double sum = 0;
    bool extremesSet = false;
    for (size_t i = 0; i < n; ++i) {
        const TReadingTypeSet t = types[i];
        if (!t.Contains(rtReading))
            continue;
        // Rows count from 1 here. This stands before the cancelled test, so a cancelled reading
        // still moves the last row.
        s.StatLastReadingRow = std::int32_t(i + 1);
        if (t.Contains(rtCancelled))
            continue;
        // Tallied before the IsCounted test, so a range mark registers even on a reading that is
        // left out of the mean.
        if (t.Contains(rtOverRange))
            ++s.StatOverRange;
        if (t.Contains(rtUnderRange))
            ++s.StatUnderRange;
        if (!t.IsCounted())
            continue;
        const double v = values[i];
        sum += v;
        // The first reading replaces the start values: a batch whose
        // readings all lie beyond them would show a start value instead.
        if (!extremesSet && !std::isnan(v)) {
            s.StatMax = s.StatMin = v;
            extremesSet = true;
        }
        if (v > s.StatMax)
            s.StatMax = v;
        if (v < s.StatMin)
            s.StatMin = v;
        if (anyLimit) {
            // Done at the first counted reading, so a batch without any never computes the edges.
            if (!limitsReady) {
                step = ResolutionStep();
                if (LowLimitApplied) {
                    lowSteps = steps(LowLimit);
                    lowEdge = LeastReaching(steps, lowSteps);
                }
                if (NominalApplied) {
                    nominalSteps = steps(Nominal);
                    nominalEdge = LeastReaching(steps, nominalSteps);
                }
                if (HighLimitApplied) {
                    highSteps = steps(HighLimit);
                    // Above the limit means reaching one step more. A limit of 100 steps of 0.1
                    // has its edge near 10.05, so 10.04 passes and 10.06 counts. At the largest
                    // integer the + 1 would overflow; infinity then lets no finite reading count.
                    highEdge = highSteps < std::numeric_limits<std::int64_t>::max()
                                   ? LeastReaching(steps, highSteps + 1)
                                   : std::numeric_limits<double>::infinity();
                }
                limitsReady = true;
            }
            if (std::isfinite(v)) {
                if (LowLimitApplied && v < lowEdge)
                    ++s.StatBelowLow;
                if (NominalApplied && v < nominalEdge)
                    ++s.StatBelowNominal;
                if (HighLimitApplied && v >= highEdge)
                    ++s.StatAboveHigh;
            } else {
                // NaN compares false with any edge and infinity can equal one, so these readings
                // are tested on their steps instead.
                const std::int64_t vs = steps(v);
                if (LowLimitApplied && vs < lowSteps)
                    ++s.StatBelowLow;
                if (NominalApplied && vs < nominalSteps)
                    ++s.StatBelowNominal;
                if (HighLimitApplied && vs > highSteps)
                    ++s.StatAboveHigh;
            }
        }
        // Compared directly in stored units, without the rounding to resolution steps used for the
        // limits.
        if (ruleApplied && v < threshold)
            ++s.Stat8020Count;
        ++s.StatCount;
    }

    // Without counted readings the start values must not show as extremes, and the divisions by
    // the count are skipped.
    if (s.StatCount <= 0) {
        s.StatMax = 0;
        s.StatMin = 0;
    } else {
        const double count = s.StatCount;
        s.StatMean = sum / count;
        s.StatPercentBelowLow = s.StatBelowLow / count * 100.0;
        s.StatPercentBelowNominal = s.StatBelowNominal / count * 100.0;
        s.StatPercentAboveHigh = s.StatAboveHigh / count * 100.0;
        s.StatPercentOverRange = s.StatOverRange / count * 100.0;
        s.StatPercentUnderRange = s.StatUnderRange / count * 100.0;
    }

    // One reading has no spread, and count - 1 would be zero. Readings 2, 4 and 6 have mean 4 and
    // squares 8, so the variance is 8 / 2 = 4, the deviation 2 and the coefficient of variation
    // 50.
    if (s.StatCount > 1) {
        // Two passes: deviations from the mean, with the sum of the
        // deviations as a correction for the rounding of the mean itself.
        const double mean = s.StatMean;
        double squares = 0;
        double deviations = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!types[i].IsCounted())
                continue;
            const double d = values[i] - mean;
            squares += d * d;
            deviations += d;
        }
        const double count = s.StatCount;
        const double variance = (squares - deviations * deviations / count) / (count - 1);
        // Rounding can leave a variance just below zero, whose root would be NaN; the test turns
        // that into 0.
        s.StatStdDev = variance > 0 ? std::sqrt(variance) : 0.0;
    }
    s.StatCoefficientOfVariation = s.StatMean != 0 ? s.StatStdDev * 100.0 / s.StatMean : 0.0;

    FStat = s;
    FStatisticsOutOfDate = false;
}

// The reference is to the cache itself, so its contents change with the next recalculation.
const TBatchStatistics &TBatchItem::Statistics() const
{
    CalculateStatistics();
    return FStat;
}

// The first getter called after a change pays for the full pass; the others then read the cache.
int TBatchItem::GetCount() const { return Statistics().StatCount; }
double TBatchItem::GetMean() const { return Statistics().StatMean; }
double TBatchItem::GetStdDev() const { return Statistics().StatStdDev; }
double TBatchItem::GetCoefficientOfVariation() const { return Statistics().StatCoefficientOfVariation; }
double TBatchItem::GetMax() const { return Statistics().StatMax; }
double TBatchItem::GetMin() const { return Statistics().StatMin; }
int TBatchItem::GetCountBelowLow() const { return Statistics().StatBelowLow; }
int TBatchItem::GetCountAboveHigh() const { return Statistics().StatAboveHigh; }
double TBatchItem::GetPercentBelowLow() const { return Statistics().StatPercentBelowLow; }
double TBatchItem::GetPercentBelowNominal() const { return Statistics().StatPercentBelowNominal; }
double TBatchItem::GetPercentAboveHigh() const { return Statistics().StatPercentAboveHigh; }
int TBatchItem::GetCountOverRange() const { return Statistics().StatOverRange; }
int TBatchItem::GetCountUnderRange() const { return Statistics().StatUnderRange; }
double TBatchItem::GetPercentOverRange() const { return Statistics().StatPercentOverRange; }
double TBatchItem::GetPercentUnderRange() const { return Statistics().StatPercentUnderRange; }
int TBatchItem::GetLastReadingRow() const { return Statistics().StatLastReadingRow; }

double TBatchItem::GetRuleLimit(int which) const
{
    switch (which) {
    case 0: return Nominal;
    case 1: return LowLimit;
    default: throw Exception(LoadResStringCached(BatchStrings::SInvalidLimitRequested));
    }
}

bool TBatchItem::GetRuleLimitApplied(int which) const
{
    switch (which) {
    case 0: return NominalApplied;
    case 1: return LowLimitApplied;
    default: throw Exception(LoadResStringCached(BatchStrings::SInvalidLimitAppliedRequested));
    }
}

// Gives the share below the limit itself, at the shown resolution, not below the limit times the
// fraction.
double TBatchItem::GetPercentBelowRuleLimit(int which) const
{
    switch (which) {
    case 0: return GetPercentBelowNominal();
    case 1: return GetPercentBelowLow();
    default: throw Exception(LoadResStringCached(BatchStrings::SInvalidLimitAppliedRequested));
    }
}

// Does not ask whether the limit is applied; when it is not, this still gives a product while
// Count8020Below stays at its initial count.
double TBatchItem::Get8020Threshold() const
{
    return GetRuleLimit(Get8020Which()) * Get8020Fraction();
}

// The other figures do not depend on the two parameters, so only this getter has to check them
// before using the cache.
int TBatchItem::Count8020Below() const
{
    if (FStat.Stat8020Which != Get8020Which() || FStat.Stat8020Fraction != Get8020Fraction())
        FStatisticsOutOfDate = true;
    return Statistics().Stat8020Count;
}
