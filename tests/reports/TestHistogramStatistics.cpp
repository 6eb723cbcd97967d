// Bins, cumulative fractions, sigmas and the binning rule of the
// distribution charts.
#include "core/text/UnitConversion.h"
#include "reports/charts/UnitBinLayout.h"
#include "reports/charts/UnitHistogramList.h"
#include "tests/reports/ChartTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>

using namespace ChartTestSupport;

namespace TestHistogramStatisticsImpl {

void SetCounts(THistogramList &list, std::initializer_list<int> counts)
{
    // Clearing first lets a test fill the same list again. Just the counts are set; the lower
    // edges keep their starting value of 0.
    list.Clear();
    for (int c : counts)
        list.Add()->Count = c;
}

} // namespace TestHistogramStatisticsImpl

using namespace TestHistogramStatisticsImpl;

TEST(HistogramList, CountsAndCumulativeFractions)
{
    THistogramList list;
    EXPECT_EQ(list.TotalCount(), 0);
    EXPECT_EQ(list.CumulativeFraction(0), 0.0) << "an empty list never divides by zero";
    SetCounts(list, {2, 0, 5, 3});
    EXPECT_EQ(list.TotalCount(), 10);
    struct Case
    {
        // The cumulative count includes bin n itself: for n = 2 it is 2 + 0 + 5 = 7, or 0.7 of 10.
        // An index before the first bin gives 0, and one past the last gives the total, so callers
        // need not clamp it.
        int n;
        int cumulative;
        double fraction;
    } cases[] = {{-1, 0, 0.0}, {0, 2, 0.2}, {1, 2, 0.2}, {2, 7, 0.7}, {3, 10, 1.0}, {9, 10, 1.0}};
    for (const Case &c : cases) {
        EXPECT_EQ(list.CumulativeCount(c.n), c.cumulative) << c.n;
        EXPECT_DOUBLE_EQ(list.CumulativeFraction(c.n), c.fraction) << c.n;
    }
    THistogramItem *added = list.Add();
    EXPECT_EQ(added->Count, 0);
    EXPECT_EQ(added->LowerEdge, 0.0);
    // Removing the bin of 2 moves the others down, so the empty second bin becomes the first. With
    // the bin just added, four of five are left.
    list.Delete(0);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetItem(0)->Count, 0);
}

TEST(HistogramList, SortByCountPutsTheLargestFirst)
{
    THistogramList list;
    SetCounts(list, {1, 7, 0, 4, 7});
    // The edge records where each item stood before the sort, which shows afterwards whether items
    // moved whole or only their counts did.
    for (int i = 0; i < list.Count(); ++i)
        list.GetItem(i)->LowerEdge = i;
    list.SortByCount();
    const int expected[] = {7, 7, 4, 1, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.GetItem(i)->Count, expected[i]) << i;
    // The count of 4 started at index 3 and must bring that edge along. The order of the two equal
    // sevens is left unchecked.
    EXPECT_EQ(list.GetItem(2)->LowerEdge, 3.0) << "items move whole";
    THistogramItem small, large;
    small.Count = 1;
    large.Count = 2;
    // The result is positive when the first item has the smaller count, the reverse of the usual
    // order, and this is what puts the largest first.
    EXPECT_EQ(CompareBinCounts(small, large), 1);
    EXPECT_EQ(CompareBinCounts(large, small), -1);
    EXPECT_EQ(CompareBinCounts(small, small), 0);
}

TEST(HistogramList, SigmaOfCumulativeFractions)
{
    // counts, bin n, sigma
    struct Case
    {
        // The expected values fit a search in steps of 0.01 for the first deviate whose upper tail
        // is no larger than the smaller of F and 1 - F, made negative below a half. For F = 0.25
        // the tail at 0.67 is 0.2514, still too large, and at 0.68 it is 0.2483, which gives
        // -0.68.
        std::initializer_list<int> counts;
        int n;
        double sigma;
    } cases[] = {
        {{1, 1}, 0, 0.0},         // F = 0.5: Q(0) is just below a half
        {{8413, 1587}, 0, 1.00},  // F = 0.8413
        {{1, 3}, 0, -0.68},       // F = 0.25
        {{1, 9}, 0, -1.29},       // F = 0.1
        {{1, 2}, 0, -0.44},       // F = 1/3
        {{0, 5}, 0, 0.0},         // F = 0: no deviate up to 4
        {{3, 5}, 1, 0.0},         // F = 1
        {{1, 999}, 0, -3.10},     // F = 0.001
        {{1, 99999}, 0, 0.0},     // F = 1e-5 lies beyond Q(4.00)
    };
    for (const Case &c : cases) {
        THistogramList list;
        // The list is built afresh for each case, and the sigma comes from the counts alone,
        // without any bin edges.
        SetCounts(list, c.counts);
        EXPECT_NEAR(list.Sigma(c.n), c.sigma, 1e-9) << "fraction " << list.CumulativeFraction(c.n);
    }
}

TEST(HistogramList, NormalFunctions)
{
    EXPECT_NEAR(NormalDensity(0), 0.3989422804014327, 1e-15);
    EXPECT_NEAR(NormalDensity(1), 0.24197072451914337, 1e-15);
    // The tail is an approximation that falls short of a half by 5e-10. The tolerance is tighter
    // than that gap, so an exact 0.5 would fail; the F = 0.5 case of Sigma depends on this.
    EXPECT_NEAR(NormalUpperTail(0), 0.4999999995, 1e-10);
    EXPECT_NEAR(NormalUpperTail(1), 0.158655, 1e-6);
    EXPECT_NEAR(NormalUpperTail(4), 3.17e-5, 1e-7);
    try {
        // The call must throw before FAIL is reached. Another type of exception isn't caught here
        // and fails the test as well.
        NormalUpperTail(-0.01);
        FAIL() << "a negative argument must raise";
    } catch (const EMathError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Value must be Non-Negative"));
    }
}

TEST(BinLayout, WorkedExamples)
{
    // Micrometres unless said; values as shown.
    struct Case
    {
        const char *what;
        std::uint8_t units;
        int resolution;
        std::vector<double> readings;
        bool lowApplied;
        double low;
        bool highApplied;
        double high;
        // The origin is the lower edge of the first bin, not its centre. An origin of 76 with a
        // width of 8 puts the first centre on 80, a whole multiple of the width, and seven bins
        // then end at 132.
        double origin;
        double width;
        // For the low limit of 0, ten bins reach from 76 down to -4 and two more go on at the top:
        // 7 + 10 + 2 = 19. A limit of -100 would need more than 20 bins of 8, so the width becomes
        // 16.
        int bins;
        const char *format;
        // The width before the limit on the number of bins is applied. It stays 8 in the case
        // where the final width is doubled to 16.
        double uncappedWidth;
    } cases[] = {
        {"one reading widens by one stored unit", buMicrons, 1, {100.0}, false, 0, false, 0, -2000, 800, 6, "%.1f", 800},
        {"all equal widens the same", buMicrons, 1, {100.0, 100.0, 100.0}, false, 0, false, 0, -1400, 400, 8, "%.1f", 400},
        {"three readings, k = 3", buMicrons, 0, {95, 100, 105}, false, 0, false, 0, 76, 8, 7, "%.0f", 8},
        {"low limit below adds bins and two", buMicrons, 0, {95, 100, 105}, true, 0, false, 0, -4, 8, 19, "%.0f", 8},
        {"far low limit doubles the width", buMicrons, 0, {95, 100, 105}, true, -100, false, 0, -104, 16, 20, "%.0f", 8},
        {"high limit above adds bins", buMicrons, 0, {95, 100, 105}, false, 0, true, 200, 76, 8, 17, "%.0f", 8},
        {"limits inside change nothing", buMicrons, 0, {95, 100, 105}, true, 90, true, 110, 76, 8, 7, "%.0f", 8},
        {"mils: one stored unit is 39.37", buMils, 2, {3.937}, false, 0, false, 0, -100, 40, 6, "%.2f", 40},
    };
    for (const Case &c : cases) {
        TBatchItem b;
        // The last list holds readings that are left out. If 5000 were counted, it would stretch
        // the layout far beyond the expected bins.
        FillBatch(b, c.units, c.resolution, c.readings, {5000.0});
        SetShownLimits(b, c.lowApplied, c.low, c.highApplied, c.high);
        // The second argument is k, the number of sigmas by which the layout is widened.
        const std::optional<TBinLayout> layout = ComputeBinLayout(b, 3);
        ASSERT_TRUE(layout.has_value()) << c.what;
        EXPECT_NEAR(layout->Origin, c.origin, 1e-9) << c.what;
        EXPECT_NEAR(layout->Width, c.width, 1e-9) << c.what;
        EXPECT_EQ(layout->BinCount, c.bins) << c.what;
        EXPECT_EQ(layout->LabelFormat, QString::fromLatin1(c.format)) << c.what;
        EXPECT_NEAR(layout->UncappedWidth, c.uncappedWidth, 1e-9) << c.what;
    }
}

// The extremes are those of the counted readings wherever they stand, with
// readings left out (cancelled, beyond both) before, between and after.
TEST(BinLayout, ExtremesOfTheCountedReadingsWhereverTheyStand)
{
    for (int rows : {2, 5, 11, 23}) {
        for (int high = 0; high < rows; ++high) {
            // Scatters the lowest reading relative to the highest, and moves it on by one where
            // both would take the same row. With 5 rows and the highest at 2, 3 * 2 + 1 = 7 gives
            // 2 again, so the lowest goes to 3.
            const int low = (high * 3 + 1) % rows == high ? (high + 1) % rows : (high * 3 + 1) % rows;
            std::vector<double> shown;
            for (int i = 0; i < rows; ++i)
                shown.push_back(i == high ? 180.0 : i == low ? 60.0 : 100.0 + i);
            TBatchItem mixed;
            FillBatch(mixed, buMicrons, 0, {});
            // One left-out row comes first and one follows each counted reading, which makes 2 *
            // rows + 1.
            mixed.SetRowCount(2 * rows + 1);
            int row = 0;
            auto add = [&](double v, bool counted) {
                // The type and the value go to the same row, so the index may advance only in the
                // second call. A left-out row is still a reading but is marked cancelled too.
                mixed.SetReadingType(row, counted ? TReadingTypeSet{rtReading} : TReadingTypeSet{rtReading, rtCancelled});
                mixed.SetReading(row++, mixed.FromDisplayUnits(v));
            };
            add(-1000, false);
            for (double v : shown) {
                add(v, true);
                // The row number is even here, so the left-out values alternate between -1000 and
                // 1000, beyond the counted readings on both sides.
                add(row % 4 == 0 ? 1000 : -1000, false);
            }
            // The number of counted readings is set by hand to match the row types, leaving out
            // the cancelled rows.
            mixed.Readings = rows;
            std::sort(shown.begin(), shown.end());
            TBatchItem plain;
            FillBatch(plain, buMicrons, 0, shown);
            // With k = 0 no sigma widening can hide a wrong extreme. The plain batch holds the
            // same readings sorted and without gaps, so both layouts must agree.
            const std::optional<TBinLayout> got = ComputeBinLayout(mixed, 0), want = ComputeBinLayout(plain, 0);
            ASSERT_TRUE(got && want) << rows << " rows, highest at " << high;
            EXPECT_DOUBLE_EQ(got->Origin, want->Origin) << rows << " rows, highest at " << high << ", lowest at " << low;
            EXPECT_DOUBLE_EQ(got->Width, want->Width) << rows << " rows, highest at " << high;
            EXPECT_EQ(got->BinCount, want->BinCount) << rows << " rows, highest at " << high;
        }
    }
}

TEST(BinLayout, NoCountedReadingNoLayout)
{
    TBatchItem b;
    // Both readings are in the left-out list, so the batch has rows but nothing to lay out. The
    // result is then empty, and callers must test it before use.
    FillBatch(b, buMicrons, 1, {}, {100.0, 120.0});
    EXPECT_FALSE(ComputeBinLayout(b, 3).has_value());
    TBatchItem empty;
    EXPECT_FALSE(ComputeBinLayout(empty, 3).has_value());
}

TEST(BinLayout, CountingAtTheBatchResolution)
{
    // Bins of 8 from 76: [76,84) [84,92) [92,100) [100,108) ...
    TBatchItem b;
    FillBatch(b, buMicrons, 0, {95, 100, 105}, {101});
    const TBinLayout layout = *ComputeBinLayout(b, 3);
    THistogramList bins;
    CountReadingsIntoBins(b, layout, bins);
    ASSERT_EQ(bins.Count(), 7);
    // 95 falls into the bin from 92, and 100 and 105 into the bin from 100. The left-out 101 would
    // have made that three.
    const int expected[] = {0, 0, 1, 2, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(bins.GetItem(i)->Count, expected[i]) << i;
        EXPECT_DOUBLE_EQ(bins.GetItem(i)->LowerEdge, 76 + 8 * i) << i;
    }

    // Readings shown at the resolution: 99.6 shows as 100 and lands in the
    // bin from 100; 99.4 shows as 99; a reading past the last edge is left out.
    TBatchItem edges;
    FillBatch(edges, buMicrons, 0, {99.6, 99.4, 84.0, 83.5, 500});
    TBinLayout fixed;
    fixed.Origin = 76;
    fixed.Width = 8;
    fixed.BinCount = 7;
    // The list still holds the first batch's counts, so this also shows that counting replaces old
    // contents instead of adding to them.
    CountReadingsIntoBins(edges, fixed, bins);
    // 84.0 lies on an edge and counts in the bin above it. 83.5 shows as 84 and joins it, which
    // makes two in the bin from 84.
    const int atResolution[] = {0, 2, 1, 1, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bins.GetItem(i)->Count, atResolution[i]) << i;
    // The same counts as the batch's own bin test, reading by reading.
    for (int i = 0; i < 7; ++i) {
        int reference = 0;
        for (int row = 0; row < edges.Rows; ++row)
            reference += edges.IsCounted(row) && edges.InHistogramBin(i, 76, 8, edges.GetReading(row)) ? 1 : 0;
        EXPECT_EQ(bins.GetItem(i)->Count, reference) << i;
    }
}

TEST(BinLayout, CountingAgreesWithTheBatchBinTest)
{
    // Readings crowded round the bin edges, in units whose conversion is
    // not exact, at several resolutions: every count equals the batch's own
    // test of each reading against each bin.
    std::mt19937 rng(7);
    // The fixed seed above makes a failure repeatable with the same library.
    for (std::uint8_t units : {buMicrons, buMils, buInches, buFahrenheit}) {
        for (int resolution : {0, 1, 2, 3}) {
            TBatchItem b;
            FillBatch(b, units, resolution, {});
            TBinLayout layout;
            // The width is two and a half steps of the resolution, so many edges lie between the
            // values that can be shown. At resolution 0 the width is 2.5 and the origin 23.75.
            layout.Width = std::pow(10.0, 1 - resolution) / 4;
            layout.Origin = 10 * layout.Width - layout.Width * 0.5;
            layout.BinCount = 12;
            // The range goes beyond the edges 0 to 12 on both sides, so that readings outside the
            // layout are tried too.
            std::uniform_int_distribution<int> bin(-1, 13);
            // The jitter is measured in resolution steps. At 0.6 it exceeds half a step, so
            // rounding carries some readings across an edge.
            std::uniform_real_distribution<double> jitter(-0.6, 0.6);
            std::vector<double> shown;
            for (int i = 0; i < 3000; ++i)
                shown.push_back(layout.Origin + bin(rng) * layout.Width + jitter(rng) * std::pow(10.0, -resolution));
            FillBatch(b, units, resolution, shown);
            THistogramList bins;
            CountReadingsIntoBins(b, layout, bins);
            for (int i = 0; i < layout.BinCount; ++i) {
                int reference = 0;
                for (int row = 0; row < b.Rows; ++row)
                    reference += b.InHistogramBin(i, layout.Origin, layout.Width, b.GetReading(row)) ? 1 : 0;
                ASSERT_EQ(bins.GetItem(i)->Count, reference) << "units " << int(units) << " resolution " << resolution << " bin " << i;
            }
        }
    }
}

TEST(BinLayout, OneReadingFallsIntoTheBinAroundIt)
{
    TBatchItem b;
    FillBatch(b, buMicrons, 1, {100.0});
    const TBinLayout layout = *ComputeBinLayout(b, 3);
    THistogramList bins;
    CountReadingsIntoBins(b, layout, bins);
    // The layout is the one from the worked example, six bins of 800 from -2000. Bin 2 covers -400
    // up to 400 and so holds the reading of 100.
    for (int i = 0; i < bins.Count(); ++i)
        EXPECT_EQ(bins.GetItem(i)->Count, i == 2 ? 1 : 0) << "bin " << i << " from " << bins.GetItem(i)->LowerEdge;
    EXPECT_DOUBLE_EQ(bins.GetItem(2)->LowerEdge, -400);
}

TEST(BinLayout, BinCountTargetsGrowWithTheReadings)
{
    // Evenly spread readings 0..999, no sigma widening (k = 0): the bin
    // count before the cap follows Round(log10(n) * 10 / 3 + 3).
    for (int n : {10, 100, 1000}) {
        std::vector<double> values;
        for (int i = 0; i < n; ++i)
            values.push_back(i * 1000.0 / n);
        TBatchItem b;
        FillBatch(b, buMicrons, 0, values);
        const TBinLayout layout = *ComputeBinLayout(b, 0);
        // The targets are 6, 10 and 13 bins for 10, 100 and 1000 readings.
        const double target = std::nearbyint(std::log10(double(n)) * 10 / 3 + 3);
        EXPECT_LE(std::nearbyint(1000.0 / layout.UncappedWidth), target) << n;
        // The width is rounded up to a convenient figure, so fewer bins than the target are
        // allowed, down to half.
        EXPECT_GE(std::nearbyint(1000.0 / layout.UncappedWidth), target / 2) << n;
        EXPECT_LE(layout.BinCount, 20);
        // Bin centres fall on whole multiples of the width.
        const double centre = layout.Centre(0) / layout.Width;
        EXPECT_NEAR(centre, std::nearbyint(centre), 1e-9) << n;
    }
}

// At most 20 bins: a layout of exactly 20 stays, one of 21 doubles its width.
TEST(BinLayout, BinCountStopsAtTwentyBeforeDoubling)
{
    // Readings 95, 100, 105 lay out 7 bins of 8 from 76; a high limit above
    // adds bins up to it and two more.
    const struct
    {
        double high;
        int bins;
        double width;
        // Doubling lays the bins out afresh instead of joining pairs. The origin moves from 76 to
        // 56 because the first centre must be a multiple of 16: 56 + 8 = 64.
        double origin;
    } cases[] = {
        {220, 20, 8, 76},  // 7 + 11 + 2: at the limit, kept
        {228, 14, 16, 56}, // 7 + 12 + 2 = 21: doubled
    };
    for (const auto &c : cases) {
        TBatchItem b;
        FillBatch(b, buMicrons, 0, {95, 100, 105});
        SetShownLimits(b, false, 0, true, c.high);
        const std::optional<TBinLayout> layout = ComputeBinLayout(b, 3);
        ASSERT_TRUE(layout.has_value()) << c.high;
        EXPECT_EQ(layout->BinCount, c.bins) << c.high;
        EXPECT_DOUBLE_EQ(layout->Width, c.width) << c.high;
        EXPECT_DOUBLE_EQ(layout->Origin, c.origin) << c.high;
        EXPECT_DOUBLE_EQ(layout->UncappedWidth, 8) << c.high;
    }
}

// A reading shown at the batch's resolution as a bin's lower edge counts in
// that bin, however close below the edge it is stored; the stored value
// just under it counts in the bin below.
TEST(BinLayout, AReadingOnAnEdgeCountsInTheUpperBin)
{
    for (const std::uint8_t units : {buMicrons, buMils}) {
        for (const int resolution : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message() << "units " << int(units) << " resolution " << resolution);
            TBatchItem b;
            // The two zeros just provide two rows; their values are replaced once the edge has
            // been found.
            FillBatch(b, units, resolution, {0, 0});
            TBinLayout layout;
            // Width and origin are whole numbers of resolution steps, so the edge can be shown
            // exactly. It lies 92 steps up: 92 at resolution 0 and 9.2 at resolution 1.
            layout.Width = 8 * std::pow(10.0, -resolution);
            layout.Origin = 76 * std::pow(10.0, -resolution);
            layout.BinCount = 7;
            // The least stored value shown as the edge between bins 1 and 2.
            const double edge = layout.Origin + 2 * layout.Width;
            const long double step = b.ResolutionStep();
            // Comparing whole steps as integers avoids a second rounding error when deciding
            // whether a value shows as the edge.
            const std::int64_t target = RoundHalfAwayWide(edge / step);
            auto reaches = [&](double stored) { return RoundHalfAwayWide(b.ToDisplayUnits(stored) / step) >= target; };
            // Two steps on either side are more than rounding can bridge, so the search starts
            // with one end below the edge and the other on or above it. The assertions check this,
            // as halving would be meaningless without it.
            double below = b.FromDisplayUnits(edge - 2 * double(step));
            double at = b.FromDisplayUnits(edge + 2 * double(step));
            ASSERT_FALSE(reaches(below));
            ASSERT_TRUE(reaches(at));
            // Halves the interval while keeping below short of the edge and at on or past it,
            // until the two are neighbouring doubles. The inner check stops the loop if rounding
            // puts the middle on an end, where it could otherwise go on for ever.
            while (std::nextafter(below, at) < at) {
                const double middle = below + (at - below) / 2;
                if (middle <= below || middle >= at)
                    break;
                (reaches(middle) ? at : below) = middle;
            }
            b.SetReading(0, at);
            // The next double towards -1 is the next one down, since the values are positive. The
            // two readings differ by the smallest possible amount and must still land in different
            // bins.
            b.SetReading(1, std::nextafter(at, -1.0));
            THistogramList bins;
            CountReadingsIntoBins(b, layout, bins);
            ASSERT_EQ(bins.Count(), 7);
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(bins.GetItem(i)->Count, i == 1 || i == 2 ? 1 : 0) << "bin " << i;
            // The batch's own test agrees reading by reading.
            EXPECT_TRUE(b.InHistogramBin(2, layout.Origin, layout.Width, at));
            EXPECT_TRUE(b.InHistogramBin(1, layout.Origin, layout.Width, std::nextafter(at, -1.0)));
        }
    }
}

TEST(BinLayout, ExtremeLimitStaysBounded)
{
    TBatchItem b;
    FillBatch(b, buMicrons, 0, {95, 100, 105});
    // At a width of 8 these limits would need about 2.5e11 bins, far more than an int can hold, so
    // the count has to stay bounded without being formed as an int first.
    SetShownLimits(b, true, -1e12, true, 1e12);
    const std::optional<TBinLayout> layout = ComputeBinLayout(b, 3);
    ASSERT_TRUE(layout.has_value());
    EXPECT_LE(layout->BinCount, 20);
    EXPECT_GE(layout->BinCount, 2);
}

TEST(BinLayout, LabelFormatAndValueText)
{
    TBatchItem b;
    // The format depends on the resolution and the width alone, so the batch needs no readings. A
    // width below 10^(1 - resolution) gets one decimal more; at exactly 1.0 it doesn't yet.
    b.BatchResolution = 1;
    EXPECT_EQ(BinLabelFormat(b, 0.5), QStringLiteral("%.2f")) << "10^0 > 0.5";
    EXPECT_EQ(BinLabelFormat(b, 1.0), QStringLiteral("%.1f"));
    EXPECT_EQ(BinLabelFormat(b, 800), QStringLiteral("%.1f"));
    struct Case
    {
        const char *format;
        // Halves round away from zero: 2.5 gives 3 and -1.25 gives -1.3, where plain printf
        // rounding would usually give 2 and -1.2. A format that can't be read falls back to no
        // decimals, so 7.6 gives 8.
        double value;
        const char *text;
    } cases[] = {{"%.0f", 2.5, "3"}, {"%.1f", 0.25, "0.3"}, {"%.1f", -1.25, "-1.3"}, {"%.1f", 84.0, "84.0"}, {"junk", 7.6, "8"}};
    for (const Case &c : cases)
        EXPECT_EQ(FormatChartValue(QString::fromLatin1(c.format), c.value), QString::fromLatin1(c.text)) << c.format;
}
