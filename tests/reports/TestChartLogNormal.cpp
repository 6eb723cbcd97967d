// The normal-probability chart's model: points, percentages, fitted line,
// limit and sigma lines; the line fit and the clipping.
#include "reports/charts/UnitChartLogNormal.h"
#include "tests/reports/ChartTestSupport.h"
#include <gtest/gtest.h>

using namespace ChartTestSupport;

namespace TestChartLogNormalImpl {

const TChartSeries &S(const TChartLogNormal &c, int index)
{
    return c.Model().Series[size_t(index)];
}

} // namespace TestChartLogNormalImpl

using namespace TestChartLogNormalImpl;

TEST(ChartLogNormal, TwoNeighbouringBins)
{
    TChartLogNormal c;
    FillBatch(c.Batch, buMicrons, 0, {95, 100, 105});
    SetShownLimits(c.Batch, false, 0, true, 110);
    ASSERT_TRUE(c.Refresh());
    // Bins of 8 from 76, readings in bins 2 (one) and 3 (two).
    const TChartSeries &axis = S(c, TChartLogNormal::AxisLabels);
    ASSERT_EQ(axis.Points.size(), 7u);
    EXPECT_EQ(axis.Colour, ChartNoColour);
    EXPECT_EQ(axis.Points[0].Text, QStringLiteral("80"));
    EXPECT_EQ(axis.Points[6].Text, QStringLiteral("128"));
    // Only the lower bin has a fraction strictly between 0 and 1.
    const TChartSeries &points = S(c, TChartLogNormal::Points);
    ASSERT_EQ(points.Points.size(), 1u);
    EXPECT_DOUBLE_EQ(points.Points[0].X, 96);
    EXPECT_NEAR(points.Points[0].Y, -0.44, 1e-12);
    EXPECT_EQ(points.Points[0].Mark, QStringLiteral("33.3%"));
    EXPECT_TRUE(points.MarksVisible);
    // One point: the fit is horizontal at its sigma across all bins.
    const TChartSeries &fit = S(c, TChartLogNormal::FittedLine);
    ASSERT_EQ(fit.Points.size(), 2u);
    EXPECT_DOUBLE_EQ(fit.Points[0].X, 76);
    EXPECT_DOUBLE_EQ(fit.Points[1].X, 132);
    EXPECT_NEAR(fit.Points[0].Y, -0.44, 1e-12);
    EXPECT_NEAR(fit.Points[1].Y, -0.44, 1e-12);
    // Lines from -4 to 4; the high limit in the legend, the low one not.
    const TChartSeries &high = S(c, TChartLogNormal::HighLimitLine);
    ASSERT_EQ(high.Points.size(), 2u);
    EXPECT_DOUBLE_EQ(high.Points[0].X, 110);
    EXPECT_DOUBLE_EQ(high.Points[0].Y, -4);
    EXPECT_DOUBLE_EQ(high.Points[1].Y, 4);
    EXPECT_TRUE(high.InLegend);
    EXPECT_FALSE(S(c, TChartLogNormal::LowLimitLine).InLegend);
    EXPECT_TRUE(S(c, TChartLogNormal::LowLimitLine).Points.empty());
    EXPECT_DOUBLE_EQ(S(c, TChartLogNormal::PlusSigmaLine).Points[0].X, 115);
    EXPECT_DOUBLE_EQ(S(c, TChartLogNormal::MinusSigmaLine).Points[1].X, 85);
    const TChartSeries &labels = S(c, TChartLogNormal::Labels);
    ASSERT_EQ(labels.Points.size(), 2u) << "no mean label on this chart";
    EXPECT_EQ(labels.Points[0].Mark, QStringLiteral("+3x"));
    EXPECT_DOUBLE_EQ(labels.Points[0].Y, 4);
    EXPECT_EQ(labels.Points[1].Mark, QStringLiteral("-3x"));
    EXPECT_EQ(c.Model().VerticalAxes[0].Title, QStringLiteral("Sigmas"));
}

TEST(ChartLogNormal, EmptyBinBetweenReadingsAndPercentagesOff)
{
    // One reading each at 80 and 96 (bins 0 and 2 of a fixed layout once
    // the low limit pins the origin), nothing between.
    TChartLogNormal c;
    FillBatch(c.Batch, buMicrons, 0, {80, 96, 96, 120});
    c.ShowPercentages = false;
    c.NumberOfSdev = 0;
    ASSERT_TRUE(c.Refresh());
    const TChartSeries &points = S(c, TChartLogNormal::Points);
    EXPECT_FALSE(points.MarksVisible);
    ASSERT_GE(points.Points.size(), 2u);
    // A bin without readings repeats the sigma of the bin before it.
    bool repeated = false;
    for (size_t i = 1; i < points.Points.size(); ++i)
        repeated = repeated || points.Points[i].Y == points.Points[i - 1].Y;
    EXPECT_TRUE(repeated);
    for (const TChartPoint &p : points.Points)
        EXPECT_FALSE(p.Text.isEmpty()) << "the text stays; only its mark is hidden";
}

TEST(ChartLogNormal, AllInOneBinHasNoPointsButLines)
{
    TChartLogNormal c;
    FillBatch(c.Batch, buMicrons, 1, {100.0, 100.0});
    SetShownLimits(c.Batch, true, 50, false, 0);
    ASSERT_TRUE(c.Refresh());
    EXPECT_TRUE(S(c, TChartLogNormal::Points).Points.empty());
    EXPECT_TRUE(S(c, TChartLogNormal::FittedLine).Points.empty());
    EXPECT_EQ(S(c, TChartLogNormal::LowLimitLine).Points.size(), 2u);
    EXPECT_EQ(S(c, TChartLogNormal::PlusSigmaLine).Points.size(), 2u);

    TChartLogNormal none;
    FillBatch(none.Batch, buMicrons, 1, {});
    EXPECT_FALSE(none.Refresh());
    for (const TChartSeries &s : none.Model().Series)
        EXPECT_TRUE(s.Points.empty());
}

TEST(ChartLogNormal, FitLineAndClipping)
{
    const std::vector<TChartPoint> line = {{0, 1}, {1, 3}, {2, 5}};
    TFitLine fit = FitLine(line);
    EXPECT_DOUBLE_EQ(fit.Slope, 2);
    EXPECT_DOUBLE_EQ(fit.Intercept, 1);
    fit = FitLine({{4, 1}, {4, 3}});
    EXPECT_EQ(fit.Slope, 0) << "all x equal";
    EXPECT_DOUBLE_EQ(fit.Intercept, 2);

    struct Case
    {
        QPointF a, b;
        bool visible;
        QPointF ca, cb;
    } cases[] = {
        {{0, 0}, {10, 0}, true, {0, 0}, {10, 0}},      // inside
        {{0, -8}, {10, 8}, true, {2.5, -4}, {7.5, 4}}, // through bottom and top
        {{-5, 0}, {15, 2}, true, {0, 0.5}, {10, 1.5}}, // through left and right
        {{0, 5}, {10, 6}, false, {}, {}},              // above
    };
    for (const Case &c : cases) {
        QPointF a = c.a, b = c.b;
        EXPECT_EQ(ClipLine(a, b, 0, -4, 10, 4), c.visible);
        if (c.visible) {
            EXPECT_NEAR(a.x(), c.ca.x(), 1e-12);
            EXPECT_NEAR(a.y(), c.ca.y(), 1e-12);
            EXPECT_NEAR(b.x(), c.cb.x(), 1e-12);
            EXPECT_NEAR(b.y(), c.cb.y(), 1e-12);
        }
    }
}
