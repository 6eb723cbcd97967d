// The histogram's series model: bars, marks, limit and sigma lines, labels
// and the normal curve, without pixels.
#include "reports/charts/UnitChartHistogram.h"
#include "tests/reports/ChartTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace ChartTestSupport;

namespace TestChartHistogramImpl {

// The reference points into the chart's own model, so it must not outlive `h`, and points read
// through it are those of the last Refresh(). The index is cast without a range check; callers
// pass the chart's series constants.
const TChartSeries &S(const TChartHistogram &h, int index)
{
    return h.Model().Series[size_t(index)];
}

// Checks a two-point line standing at x from 0 up to `top`. The ASSERT keeps the subscripts below
// it in range, but it leaves only this helper, so the calling test goes on. Failures are reported
// at these lines, so `what` has to tell which chart line was meant.
void ExpectVertical(const TChartSeries &s, double x, double top, const char *what)
{
    ASSERT_EQ(s.Points.size(), 2u) << what;
    EXPECT_DOUBLE_EQ(s.Points[0].X, x) << what;
    EXPECT_DOUBLE_EQ(s.Points[0].Y, 0) << what;
    EXPECT_DOUBLE_EQ(s.Points[1].X, x) << what;
    EXPECT_DOUBLE_EQ(s.Points[1].Y, top) << what;
}

} // namespace TestChartHistogramImpl

using namespace TestChartHistogramImpl;

TEST(ChartHistogram, ThreeReadingsWithLimits)
{
    TChartHistogram h;
    // The 300 is a cancelled reading: it must move neither the bins, which end at 132, nor the
    // mean. The three counted ones give mean 100 and, dividing by n - 1, a standard deviation of
    // sqrt(50 / 2) = 5, hence the sigma lines at 85 and 115.
    FillBatch(h.Batch, buMicrons, 0, {95, 100, 105}, {300});
    SetShownLimits(h.Batch, true, 90, true, 110);
    ASSERT_TRUE(h.Refresh());

    const TChartSeries &bars = S(h, TChartHistogram::Bars);
    EXPECT_EQ(bars.Colour, clSilver);
    EXPECT_FALSE(bars.InLegend);
    EXPECT_EQ(bars.BarWidthPercent, 70);
    // Bins of 8 from 76: centres 80, 88, ... 128.
    struct Bar
    {
        double x;
        double count;
        const char *text;
        // Empty for a bin without readings, which still keeps its bar point and its axis text.
        const char *mark;
    } expected[] = {{80, 0, "80", ""}, {88, 0, "88", ""}, {96, 1, "96", "1"}, {104, 2, "104", "2"},
                    {112, 0, "112", ""}, {120, 0, "120", ""}, {128, 0, "128", ""}};
    // The bin edges run 76, 84, 92, 100, 108 and on. The reading 100 lies on an edge and counts in
    // the upper bin, so 92 to 100 holds one reading and 100 to 108 holds two.
    ASSERT_EQ(bars.Points.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(bars.Points[i].X, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(bars.Points[i].Y, expected[i].count) << i;
        EXPECT_EQ(bars.Points[i].Text, QString::fromLatin1(expected[i].text)) << i;
        EXPECT_EQ(bars.Points[i].Mark, QString::fromLatin1(expected[i].mark)) << i;
    }

    // Largest bin 2: every line ends at Round(2.4) = 2.
    ExpectVertical(S(h, TChartHistogram::HighLimitLine), 110, 2, "high");
    ExpectVertical(S(h, TChartHistogram::LowLimitLine), 90, 2, "low");
    ExpectVertical(S(h, TChartHistogram::PlusSigmaLine), 115, 2, "+3s");
    ExpectVertical(S(h, TChartHistogram::MinusSigmaLine), 85, 2, "-3s");
    ExpectVertical(S(h, TChartHistogram::MeanLine), 100, 2, "mean");
    EXPECT_TRUE(S(h, TChartHistogram::HighLimitLine).InLegend);
    EXPECT_TRUE(S(h, TChartHistogram::LowLimitLine).InLegend);
    EXPECT_EQ(S(h, TChartHistogram::HighLimitLine).Title, QStringLiteral("   High Limit   "));
    EXPECT_EQ(S(h, TChartHistogram::HighLimitLine).Colour, clGreen);
    EXPECT_EQ(S(h, TChartHistogram::LowLimitLine).Colour, clRed);
    EXPECT_EQ(S(h, TChartHistogram::MeanLine).Colour, clLime);

    const TChartSeries &labels = S(h, TChartHistogram::Labels);
    // The labels come in the order plus, minus, mean, not from left to right, and sit at the tops
    // of their lines.
    ASSERT_EQ(labels.Points.size(), 3u);
    const char *texts[] = {"+3x", "-3x", "Mean"};
    const double xs[] = {115, 85, 100};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(labels.Points[i].X, xs[i]);
        EXPECT_DOUBLE_EQ(labels.Points[i].Y, 2);
        EXPECT_EQ(labels.Points[i].Mark, QString::fromLatin1(texts[i]));
    }
    EXPECT_FALSE(labels.PointerVisible);

    // Normal curve: 56 points from m - 3s - 3 steps, scaled by width and count.
    const TChartSeries &curve = S(h, TChartHistogram::NormalCurve);
    ASSERT_EQ(curve.Points.size(), 56u);
    // The six sigmas from 85 to 115 are cut into 50 steps of 0.6. The curve runs three steps past
    // the left end and two past the right, from 83.2 to 116.2, which makes 56 points.
    const double step = 30.0 / 50;
    EXPECT_NEAR(curve.Points.front().X, 85 - 3 * step, 1e-9);
    EXPECT_NEAR(curve.Points.back().X, 85 + 52 * step, 1e-9);
    // The density at the mean times bin width 8 and 3 readings, about 1.91, puts the curve on the
    // same scale as the bar counts.
    const double peak = 1 / (5 * std::sqrt(2 * M_PI)) * 8 * 3;
    EXPECT_NEAR(curve.Points[28].X, 100, 1e-9);
    // Point 28 is 25 steps from 85, exactly the mean. The exponent is 0 there, so this checks the
    // scaling alone.
    EXPECT_NEAR(curve.Points[28].Y, peak, 1e-12);
    // Off the mean, with the four-decimal e.
    EXPECT_NEAR(curve.Points[36].Y, std::pow(2.7182, -std::pow((curve.Points[36].X - 100) / 5, 2) / 2) * peak, 1e-12);

    EXPECT_EQ(h.Model().VerticalAxes[0].Title, QStringLiteral("Frequency"));
    EXPECT_EQ(h.Model().Bottom.Title, QStringLiteral("µm"));
    EXPECT_EQ(h.Model().Bottom.TextLabelSeries, int(TChartHistogram::Bars));
    EXPECT_EQ(h.Model().Bottom.ThinningFormat, QStringLiteral("%.0f"));
}

TEST(ChartHistogram, SettingsReachTheModel)
{
    struct Case
    {
        // `view3d` runs against the other four, so a model that took it from one of them would
        // fail.
        bool gap, frame, legend, grid, view3d;
    } cases[] = {{true, true, true, true, false}, {false, false, false, false, true}};
    for (const Case &c : cases) {
        TChartHistogram h;
        FillBatch(h.Batch, buMicrons, 0, {95, 100, 105});
        h.BarGap = c.gap;
        h.ShowMarkFrame = c.frame;
        h.ShowLegend = c.legend;
        h.Grid = c.grid;
        h.View3D = c.view3d;
        h.BarColor = 0x123456;
        h.FontName = QStringLiteral("Courier New");
        // Refresh() builds the model from the fields, so they are set before it and the model is
        // read after it.
        ASSERT_TRUE(h.Refresh());
        const TChartModel &m = h.Model();
        EXPECT_EQ(m.Series[0].BarWidthPercent, c.gap ? 70 : 100);
        EXPECT_EQ(m.Series[0].MarksFrame, c.frame);
        EXPECT_EQ(m.Series[0].MarksTransparent, !c.frame);
        EXPECT_EQ(m.Series[0].Colour, 0x123456u);
        EXPECT_EQ(m.LegendVisible, c.legend);
        EXPECT_EQ(m.VerticalAxes[0].GridVisible, c.grid);
        EXPECT_EQ(m.Bottom.GridVisible, c.grid);
        EXPECT_EQ(m.View3D, c.view3d);
        EXPECT_EQ(m.Chart3DPercent, 5);
        EXPECT_EQ(m.FontName, QStringLiteral("Courier New"));
        // No limits applied: limit lines empty and out of the legend.
        EXPECT_TRUE(m.Series[TChartHistogram::HighLimitLine].Points.empty());
        EXPECT_FALSE(m.Series[TChartHistogram::HighLimitLine].InLegend);
    }
}

TEST(ChartHistogram, OneReadingAndEmptyBatch)
{
    TChartHistogram h;
    FillBatch(h.Batch, buMicrons, 1, {100.0});
    ASSERT_TRUE(h.Refresh());
    const TChartSeries &bars = S(h, TChartHistogram::Bars);
    ASSERT_EQ(bars.Points.size(), 6u);
    EXPECT_DOUBLE_EQ(bars.Points[2].X, 0.0);
    EXPECT_DOUBLE_EQ(bars.Points[2].Y, 1);
    EXPECT_EQ(bars.Points[2].Text, QStringLiteral("0.0"));
    // Standard deviation 0: the three lines coincide, Round(1.2) = 1; no curve.
    for (int line : {TChartHistogram::PlusSigmaLine, TChartHistogram::MinusSigmaLine, TChartHistogram::MeanLine})
        ExpectVertical(S(h, line), 100, 1, "coinciding");
    // The density divides by the standard deviation, so a deviation of 0 leaves no curve to draw.
    EXPECT_TRUE(S(h, TChartHistogram::NormalCurve).Points.empty());

    // Then a batch without counted readings clears everything.
    h.Batch.Clear();
    // Only a cancelled reading. The same chart is used again on purpose: Refresh() must return
    // false and also remove the points left by the successful refresh above.
    FillBatch(h.Batch, buMicrons, 1, {}, {100.0});
    EXPECT_FALSE(h.Refresh());
    for (const TChartSeries &s : h.Model().Series)
        EXPECT_TRUE(s.Points.empty());
}

TEST(ChartHistogram, LineHeightAndCurveRules)
{
    // Five readings in one bin: lines end at Round(6.0) = 6.
    TChartHistogram h;
    // The 140 falls in a bin of its own. The height follows the largest bin, 5 * 1.2 = 6, and not
    // all six readings, which would give Round(7.2) = 7.
    FillBatch(h.Batch, buMicrons, 0, {100, 100, 100, 100, 100, 140});
    ASSERT_TRUE(h.Refresh());
    EXPECT_DOUBLE_EQ(S(h, TChartHistogram::MeanLine).Points[1].Y, 6);

    // A spread narrow against the bins (2 k s below one bin width): no curve.
    TChartHistogram narrow;
    FillBatch(narrow.Batch, buMicrons, 0, {100, 100, 101});
    SetShownLimits(narrow.Batch, true, 0, false, 0);
    // With k = 1 the curve would span only 2 s, here about 2 * 0.58 = 1.15.
    narrow.NumberOfSdev = 1;
    ASSERT_TRUE(narrow.Refresh());
    // Neighbouring bar centres lie one bin width apart.
    const double width = S(narrow, TChartHistogram::Bars).Points[1].X - S(narrow, TChartHistogram::Bars).Points[0].X;
    // The bar centres are in display units, so the deviation is converted before the two are
    // compared.
    const double s = narrow.Batch.ToDisplayUnitsDelta(narrow.Batch.GetStdDev());
    // Guards the premise: if the bins became narrower than 2 s, the test would stop here instead
    // of blaming the curve rule.
    ASSERT_LT(2 * s, width);
    EXPECT_TRUE(S(narrow, TChartHistogram::NormalCurve).Points.empty());
}
