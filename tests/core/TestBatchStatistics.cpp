// Statistics block, limit tests at resolution and the 80/20 count.
#include "core/batch/UnitBatchItem.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace TestBatchStatisticsImpl {

// Lends a test its own 80/20 rule. The rule is program-wide state, so the destructor puts back the
// pair found at construction, even if the test has called Set8020Parameters again in between or
// left early through a failed assertion.
struct Parameters8020Scope
{
    // The initialisers read the current pair before the body overwrites it; assigning the members
    // after Set8020Parameters would save the new rule and restore nothing.
    Parameters8020Scope(int which, double fraction) : FWhich(Get8020Which()), FFraction(Get8020Fraction())
    {
        Set8020Parameters(which, fraction);
    }
    ~Parameters8020Scope() { Set8020Parameters(FWhich, FFraction); }
    int FWhich;
    double FFraction;
};

// Replaces the content of the batch: the row count is set first so that the indexes exist, then
// each row gets its type and its value. Indexes start at 0 here, whereas GetLastReadingRow counts
// from 1.
void SetRows(TBatchItem &b, const std::vector<std::pair<TReadingTypeSet, double>> &rows)
{
    b.SetRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        b.SetReadingType(i, rows[size_t(i)].first);
        b.SetReading(i, rows[size_t(i)].second);
    }
}

// Wraps plain numbers as rows whose only flag is rtReading, the kind that enters the mean and the
// deviation.
std::vector<std::pair<TReadingTypeSet, double>> Readings(std::initializer_list<double> values)
{
    std::vector<std::pair<TReadingTypeSet, double>> rows;
    for (double v : values)
        rows.push_back({TReadingTypeSet{rtReading}, v});
    return rows;
}

TEST(BatchStatistics, BasicFigures)
{
    // The statistics getters throw while the program-wide rule is invalid, so a valid one is set
    // here instead of relying on what earlier tests left.
    Parameters8020Scope rule(1, 0.8);
    struct Case
    {
        std::vector<double> values;
        int count;
        double mean, stdDev, cv, max, min;
    };
    // The deviation divides by n - 1: 1, 2, 3 has squares summing to 2, and 2 / 2 gives 1, which
    // is 50 % of the mean 2. One reading gives deviation 0, and a mean of 0, as for -1 and 1,
    // gives a coefficient of 0 instead of a division by zero.
    const Case cases[] = {
        {{}, 0, 0, 0, 0, 0, 0},
        {{5.0}, 1, 5, 0, 0, 5, 5},
        {{1, 2, 3}, 3, 2, 1, 50, 3, 1},
        {{-1, 1}, 2, 0, std::sqrt(2.0), 0, 1, -1},
        // Beyond the 32-bit range: the readings, not the start values.
        {{-3e9, -3e9}, 2, -3e9, 0, 0, -3e9, -3e9},
        {{3e9, 4e9}, 2, 3.5e9, std::sqrt(0.5e18), std::sqrt(0.5e18) / 3.5e9 * 100, 4e9, 3e9},
    };
    for (const Case &c : cases) {
        TBatchItem b;
        std::vector<std::pair<TReadingTypeSet, double>> rows;
        for (double v : c.values)
            rows.push_back({TReadingTypeSet{rtReading}, v});
        SetRows(b, rows);
        EXPECT_EQ(b.GetCount(), c.count);
        EXPECT_DOUBLE_EQ(b.GetMean(), c.mean);
        EXPECT_DOUBLE_EQ(b.GetStdDev(), c.stdDev);
        EXPECT_DOUBLE_EQ(b.GetCoefficientOfVariation(), c.cv);
        EXPECT_DOUBLE_EQ(b.GetMax(), c.max);
        EXPECT_DOUBLE_EQ(b.GetMin(), c.min);
    }
}

TEST(BatchStatistics, StandardDeviationStaysAccurateFarFromZero)
{
    // Values of 1e9 + small differences: a one-pass sum of squares loses
    // every digit here; the result must be that of 1, 2, 3.
    TBatchItem b;
    // These three values and their mean are exact as doubles, so the deviations are exactly -1, 0
    // and 1 and the expected result carries no rounding of its own.
    SetRows(b, Readings({1e9 + 1, 1e9 + 2, 1e9 + 3}));
    EXPECT_DOUBLE_EQ(b.GetStdDev(), 1.0);
    EXPECT_DOUBLE_EQ(b.GetMean(), 1e9 + 2);

    // The fixed seed makes a failure repeatable. The reference below is worked out from the same
    // drawn values, so the test does not depend on which numbers the distribution yields.
    std::mt19937_64 rng(7);
    std::normal_distribution<double> dist(250.0, 3.0);
    std::vector<std::pair<TReadingTypeSet, double>> rows;
    long double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const double v = dist(rng);
        rows.push_back({TReadingTypeSet{rtReading}, v});
        sum += v;
    }
    // The reference takes two passes, first the mean and then the squared distances from it, in
    // long double. It avoids the difference of two large sums that would spoil the digits being
    // tested.
    const long double mean = sum / rows.size();
    long double ss = 0;
    for (const auto &r : rows)
        ss += (r.second - mean) * (r.second - mean);
    SetRows(b, rows);
    EXPECT_NEAR(b.GetStdDev(), double(std::sqrt(ss / (rows.size() - 1))), 1e-12);
}

TEST(BatchStatistics, KindsOfRows)
{
    TBatchItem b;
    // One row per combination of flags. The single plain reading of 10 alone enters count and
    // mean; cancelled rows and the rtOverRange row without rtReading stay out of the range counts,
    // which would otherwise give 4 over and 2 under.
    SetRows(b, {{TReadingTypeSet{rtReading}, 10},
                {TReadingTypeSet{rtReading, rtOverRange}, 999},
                {TReadingTypeSet{rtReading, rtOverRange}, 999},
                {TReadingTypeSet{rtReading, rtUnderRange}, -1},
                {TReadingTypeSet{rtReading, rtCancelled, rtOverRange}, 5},
                {TReadingTypeSet{rtReading, rtCancelled, rtUnderRange}, 5},
                {TReadingTypeSet{rtDateTime}, 40000},
                {TReadingTypeSet{rtOverRange}, 1},
                {TReadingTypeSet{rtSpacer}, 0}});
    EXPECT_EQ(b.GetCount(), 1);
    EXPECT_EQ(b.GetMean(), 10);
    EXPECT_EQ(b.GetCountOverRange(), 2);
    EXPECT_EQ(b.GetCountUnderRange(), 1);
    // The base is the number of plain readings, not of rows, so the figure can pass 100: two over
    // range against one reading is 200 %.
    EXPECT_DOUBLE_EQ(b.GetPercentOverRange(), 200);
    EXPECT_DOUBLE_EQ(b.GetPercentUnderRange(), 100);
    EXPECT_EQ(b.GetLastReadingRow(), 6); // the cancelled reading in row 6 counts here
    // A batch without readings gives row 0, meaning none, and a percentage of 0 although its base
    // is zero.
    TBatchItem none;
    SetRows(none, {{TReadingTypeSet{rtDateTime}, 1}});
    EXPECT_EQ(none.GetLastReadingRow(), 0);
    EXPECT_EQ(none.GetPercentOverRange(), 0);
}

TEST(BatchStatistics, LimitsAtResolution)
{
    struct Case
    {
        // Limits and values are in stored units, millimetres or degrees Celsius, while the
        // resolution applies to the value after conversion to the display unit.
        int unit, resolution;
        double low, nominal, high;
        bool lowOn, nominalOn, highOn;
        std::vector<double> values;
        int belowLow, aboveHigh;
        double percentBelowNominal;
    };
    // In the nominal case at resolution 0, 4.4 shows as 4 and is below 5, while 4.5 shows as 5 and
    // is not: one of four, 25 %. Likewise 8.5 shows as 9 and is above 8, but 8.4 is not. In the
    // Fahrenheit case 20.3 ºC is 68.54 ºF, shows as 69 and is above 68.
    const Case cases[] = {
        // 9.96 shows as 10.0: not below 10.0; 9.94 shows as 9.9: below.
        {1, 1, 10.0, 0, 0, true, false, false, {9.96, 9.94}, 1, 0, 0},
        // The same in µm: stored 0.00996 mm is 9.96 µm.
        {0, 1, 0.010, 0, 0, true, false, false, {0.00996, 0.00994}, 1, 0, 0},
        // A limit that is not applied counts nothing.
        {1, 1, 10.0, 10.0, 0.0, false, false, false, {1, 2}, 0, 0, 0},
        {1, 0, 0, 5, 8, false, true, true, {4.4, 4.5, 8.4, 8.5}, 0, 1, 25},
        // Fahrenheit with its offset: 20 ºC is 68 ºF; 19.7 ºC (67.46 ºF) still shows
        // as 68 through tenths, 19.6 ºC (67.28 ºF) as 67.
        {6, 0, 20.0, 0, 20.0, true, false, true, {19.8, 19.6, 20.3}, 1, 1, 0},
    };
    for (const Case &c : cases) {
        TBatchItem b;
        // This type uses the standard units, so BatchUnits takes effect; with btMiscellaneous the
        // values would pass through unconverted.
        b.BatchType = btCoating;
        b.BatchUnits = std::uint8_t(c.unit);
        b.BatchResolution = c.resolution;
        b.SetLowLimit(c.low);
        b.SetNominal(c.nominal);
        b.SetHighLimit(c.high);
        b.SetLowLimitApplied(c.lowOn);
        b.SetNominalApplied(c.nominalOn);
        b.SetHighLimitApplied(c.highOn);
        std::vector<std::pair<TReadingTypeSet, double>> rows;
        for (double v : c.values)
            rows.push_back({TReadingTypeSet{rtReading}, v});
        SetRows(b, rows);
        EXPECT_EQ(b.GetCountBelowLow(), c.belowLow) << c.unit;
        EXPECT_EQ(b.GetCountAboveHigh(), c.aboveHigh) << c.unit;
        EXPECT_DOUBLE_EQ(b.GetPercentBelowNominal(), c.percentBelowNominal) << c.unit;
        EXPECT_DOUBLE_EQ(b.GetPercentBelowLow(), 100.0 * c.belowLow / int(c.values.size()));
        EXPECT_DOUBLE_EQ(b.GetPercentAboveHigh(), 100.0 * c.aboveHigh / int(c.values.size()));
    }
}

// The counts must agree with a test of every reading by CompareAtResolution,
// also for readings one binary step either side of where the shown value
// changes.
TEST(BatchStatistics, LimitCountsAgreeWithCompareAtResolution)
{
    std::mt19937_64 rng(11);
    for (int unit = 0; unit < BatchUnitCount; ++unit)
        for (int resolution : {0, 1, 2, 3})
            for (bool noOffset : {false, true}) {
                TBatchItem b;
                b.BatchType = btCoating;
                b.BatchUnits = std::uint8_t(unit);
                b.BatchResolution = resolution;
                b.NoOffsetColumn = noOffset;
                std::uniform_real_distribution<double> pick(-2.0, 2.0);
                // The rounded draw gives a shown value in tenths between -10 and 10. Adding 0.05
                // or 0.45 moves nominal and high towards the points where rounding turns: a draw
                // of 1.0 gives 5.0, and as a high limit 5.45, which at resolution 0 shows as 6.
                const double low = b.FromDisplayUnits(std::round(pick(rng) * 50) / 10);
                const double nominal = b.FromDisplayUnits(std::round(pick(rng) * 50) / 10 + 0.05);
                const double high = b.FromDisplayUnits(std::round(pick(rng) * 50) / 10 + 0.45);
                b.SetLowLimit(low);
                b.SetNominal(nominal);
                b.SetHighLimit(high);
                b.SetLowLimitApplied(true);
                b.SetNominalApplied(true);
                b.SetHighLimitApplied(true);
                std::vector<double> values;
                // For each limit, k runs over 1.5 steps of the last decimal to either side in
                // twentieths of a step. At resolution 1 that is 0.15 either way in jumps of 0.005.
                // With both neighbouring doubles this makes 549 values per batch.
                for (double limit : {low, nominal, high})
                    for (int k = -30; k <= 30; ++k) {
                        // Near the points where the shown value changes.
                        const double shown = b.ToDisplayUnits(limit) + k * std::pow(10.0, -resolution) / 20;
                        const double v = b.FromDisplayUnits(shown);
                        values.insert(values.end(), {v, std::nextafter(v, -1e300), std::nextafter(v, 1e300)});
                    }
                std::vector<std::pair<TReadingTypeSet, double>> rows;
                int below = 0, belowNominal = 0, above = 0;
                // The expected counts come from comparing one value at a time. The tests are
                // strict, so a reading that shows the same as the limit is neither below nor
                // above.
                for (double v : values) {
                    rows.push_back({TReadingTypeSet{rtReading}, v});
                    below += b.CompareAtResolution(v, low) < 0;
                    belowNominal += b.CompareAtResolution(v, nominal) < 0;
                    above += b.CompareAtResolution(v, high) > 0;
                }
                SetRows(b, rows);
                SCOPED_TRACE(testing::Message() << "unit " << unit << " resolution " << resolution << " " << noOffset);
                EXPECT_EQ(b.GetCountBelowLow(), below);
                EXPECT_DOUBLE_EQ(b.GetPercentBelowNominal(), 100.0 * belowNominal / int(values.size()));
                EXPECT_EQ(b.GetCountAboveHigh(), above);
                // Guards against agreement on nothing: the values reach past each limit on both
                // sides, so a zero here would mean the comparison itself has stopped telling them
                // apart.
                EXPECT_GT(below, 0);
                EXPECT_GT(above, 0);
            }
}

TEST(BatchStatistics, CompareAtResolutionAndHistogramBins)
{
    TBatchItem b;
    b.BatchType = btCoating;
    b.BatchUnits = buMillimeters;
    b.BatchResolution = 1;
    struct Case { double value, limit; int result; };
    // 10.05 shows as 10.1 and is above, 10.04 shows as 10.0 and is equal. Halves go away from
    // zero, so -0.05 shows as -0.1 and is below 0.
    const Case cases[] = {{9.96, 10.0, 0}, {9.94, 10.0, -1}, {10.05, 10.0, 1}, {10.04, 10.0, 0}, {-0.05, 0.0, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(b.CompareAtResolution(c.value, c.limit), c.result) << c.value;

    // Bins of width 0.5 from 0: a value on an edge, as shown, goes up.
    EXPECT_TRUE(b.InHistogramBin(1, 0.0, 0.5, 0.5));
    // A bin holds its lower edge but not its upper one. The value 0.5 therefore belongs to bin 1
    // and must be refused by bin 0, or it would be counted twice.
    EXPECT_FALSE(b.InHistogramBin(0, 0.0, 0.5, 0.5));
    EXPECT_FALSE(b.InHistogramBin(1, 0.0, 0.5, 0.96)); // shows as 1.0
    EXPECT_TRUE(b.InHistogramBin(2, 0.0, 0.5, 0.96));
    EXPECT_TRUE(b.InHistogramBin(1, 0.0, 0.5, 0.94));
    b.BatchUnits = buMicrons; // edges in µm, value stored in mm
    b.BatchResolution = 0;
    // 0.020 mm is 20 µm, the lower edge of bin 2. 0.0194 mm is 19.4 µm, shows as 19 and stays in
    // bin 1.
    EXPECT_TRUE(b.InHistogramBin(2, 0.0, 10.0, 0.020));
    EXPECT_TRUE(b.InHistogramBin(1, 0.0, 10.0, 0.0194));
    b.BatchUnits = 9;
    EXPECT_THROW(b.CompareAtResolution(1, 1), EBatchUnitError);
}

TEST(BatchStatistics, Rule8020)
{
    Parameters8020Scope rule(1, 0.8);
    TBatchItem b;
    b.SetLowLimit(100);
    b.SetLowLimitApplied(true);
    // The threshold is 0.8 times the low limit of 100. It is compared with the readings as stored:
    // 79.9 counts as below 80 although it would show as 80 at resolution 0, and 80 itself does not
    // count.
    SetRows(b, Readings({79.9, 80, 81}));
    EXPECT_DOUBLE_EQ(b.Get8020Threshold(), 80.0);
    EXPECT_EQ(b.Count8020Below(), 1);

    // Only the fraction changes: the next count recomputes.
    Set8020Parameters(1, 0.9);
    // The threshold is now 90, above all three readings. No setter of the batch was called, so the
    // count has to notice the program-wide change by itself.
    EXPECT_EQ(b.Count8020Below(), 3);
    // On nominal, not applied: nothing counts.
    Set8020Parameters(0, 0.9);
    EXPECT_EQ(b.Count8020Below(), 0);
    b.SetNominal(100);
    b.SetNominalApplied(true);
    EXPECT_EQ(b.Count8020Below(), 3);
    // This percentage uses the full limit, not the fraction of it: three of three readings lie
    // below the nominal of 100. Argument 0 picks the nominal and 1 the low limit, as in the rule.
    EXPECT_DOUBLE_EQ(b.GetPercentBelowRuleLimit(0), 100.0);
    b.SetLowLimit(81); // at resolution 0, 79.9 and 80 are below 81
    EXPECT_DOUBLE_EQ(b.GetPercentBelowRuleLimit(1), 200.0 / 3);
    // A changed reading recomputes the mean although the rule did not change.
    b.SetReading(0, 100);
    EXPECT_DOUBLE_EQ(b.GetMean(), (100 + 80 + 81) / 3.0);
}

TEST(BatchStatistics, InvalidRuleLimit)
{
    TBatchItem b;
    SetRows(b, Readings({1}));
    EXPECT_EQ(b.GetRuleLimit(0), b.Nominal);
    struct Case { std::function<void()> call; const char *message; };
    // The last case carries the message about the applied flag, so in GetPercentBelowRuleLimit
    // that lookup has to fail before the one for the limit.
    const Case cases[] = {
        {[&] { b.GetRuleLimit(2); }, "Invalid limit requested"},
        {[&] { b.GetRuleLimitApplied(-1); }, "Invalid limit applied requested"},
        {[&] { b.GetPercentBelowRuleLimit(3); }, "Invalid limit applied requested"},
    };
    for (const Case &c : cases) {
        // Caught by hand because the text matters as well as the type. ADD_FAILURE does not end
        // the test, so the remaining cases still run when one call fails to throw.
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // An invalid program-wide rule fails every getter and keeps the block due.
    Parameters8020Scope rule(5, 0.8);
    // Writing a reading makes the statistics due again; without it GetMean could answer from the
    // earlier block and never meet the invalid rule.
    b.SetReading(0, 2);
    EXPECT_THROW(b.GetMean(), Exception);
    EXPECT_TRUE(b.StatisticsOutOfDate());
    // With a valid rule the same getter succeeds without another change to the batch, which shows
    // that the failed attempt left no half-finished figures marked as current.
    Set8020Parameters(1, 0.8);
    EXPECT_EQ(b.GetMean(), 2);
}

} // namespace
