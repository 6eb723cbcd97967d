// The pie's slices, captions, greys and the label size rule.
#include "reports/charts/UnitChartPie.h"
#include "reports/charts/UnitChartPainter.h"
#include "tests/reports/ChartTestSupport.h"
#include <gtest/gtest.h>

using namespace ChartTestSupport;

TEST(ChartPie, SlicesLargestFirstWithRanges)
{
    TChartPie pie;
    // The 200 in the last list must stay out of the chart: the slices below add up to three
    // readings, and neither range reaches 200.
    FillBatch(pie.Batch, buMicrons, 0, {95, 100, 105}, {200});
    ASSERT_TRUE(pie.Refresh());
    const TChartSeries &s = pie.Slices();
    ASSERT_EQ(s.Points.size(), 2u) << "empty bins get no slice";
    // Ranges include their lower end and exclude their upper one, so 100 joins 105 in the first
    // slice and 95 is alone in the second.
    EXPECT_DOUBLE_EQ(s.Points[0].Y, 2);
    EXPECT_EQ(s.Points[0].Text, QStringLiteral("(100 <= x < 108)"));
    EXPECT_DOUBLE_EQ(s.Points[1].Y, 1);
    EXPECT_EQ(s.Points[1].Text, QStringLiteral("(92 <= x < 100)"));
    EXPECT_EQ(s.Points[0].Colour, ChartAutoColour);
    // The share is rounded to whole percent: 2 of 3 readings is 66.7, shown as 67.
    EXPECT_EQ(s.Points[0].Mark, QStringLiteral("(100 <= x < 108) 67 %"));
    EXPECT_TRUE(s.Circled);
    EXPECT_EQ(pie.Model().LegendStyle, TLegendStyle::Values);
    EXPECT_EQ(pie.Model().LegendAlignment, TLegendAlignment::Right);

    // One reading: one slice, the widened bin around it, at 100 percent.
    TChartPie one;
    FillBatch(one.Batch, buMicrons, 1, {100.0});
    ASSERT_TRUE(one.Refresh());
    ASSERT_EQ(one.Slices().Points.size(), 1u);
    EXPECT_EQ(one.Slices().Points[0].Text, QStringLiteral("(-400.0 <= x < 400.0)"));

    TChartPie none;
    FillBatch(none.Batch, buMicrons, 1, {});
    // Without readings Refresh reports false, yet Slices() can still be called and is empty.
    EXPECT_FALSE(none.Refresh());
    EXPECT_TRUE(none.Slices().Points.empty());
}

TEST(ChartPie, GreysRepeatAfterTenSlices)
{
    // 300 readings on twelve values 0, 80, ... 880: bins of 80 centred on
    // them, twelve slices.
    std::vector<double> values;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 25; ++j)
            values.push_back(i * 80.0);
    TChartPie pie;
    FillBatch(pie.Batch, buMicrons, 0, values);
    pie.ColourSegments = false;
    pie.NumberOfSdev = 0;
    ASSERT_TRUE(pie.Refresh());
    const TChartSeries &s = pie.Slices();
    ASSERT_EQ(s.Points.size(), 12u);
    // Each grey is 20 darker than the one before, from 240 down to 60. That makes ten shades, so
    // the eleventh slice starts again at 240.
    const int greys[] = {240, 220, 200, 180, 160, 140, 120, 100, 80, 60, 240};
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(s.Points[i].Colour, ChartRGB(greys[i], greys[i], greys[i])) << i;
    // Each slice holds 25 readings, so neighbours are equal here and a strict comparison would
    // fail.
    for (size_t i = 1; i < s.Points.size(); ++i)
        EXPECT_GE(s.Points[i - 1].Y, s.Points[i].Y) << "largest first";
}

TEST(ChartPie, LabelsNeedTheSmallerSideAbove350)
{
    struct Case
    {
        int targetWidth, targetHeight;
        bool legend;
        int canvasWidth, canvasHeight;
        bool labels;
    } cases[] = {
        {200, 100, true, 800, 400, true},   // wide
        {300, 300, true, 800, 800, true},   // square
        {100, 200, true, 400, 800, false},  // tall, legend takes 250
        {100, 200, false, 400, 800, true},  // tall without legend
    };
    for (const Case &c : cases) {
        // The longer side grows to 800 and the other keeps the proportion: 100 x 200 becomes 400 x
        // 800.
        const QSize canvas = ChartCanvasSize(c.targetWidth, c.targetHeight, false);
        EXPECT_EQ(canvas, QSize(c.canvasWidth, c.canvasHeight));
        // The legend takes its 250 from the width: 400 leaves 150 and the labels go, while 800
        // leaves 550 and they stay.
        EXPECT_EQ(PieMarksAllowed(canvas.width(), canvas.height(), c.legend), c.labels);
        TChartPie pie;
        FillBatch(pie.Batch, buMicrons, 0, {95, 100, 105});
        pie.ShowLegend = c.legend;
        // Must be set before Refresh, which decides there whether the labels are visible.
        pie.ChartSize = canvas;
        ASSERT_TRUE(pie.Refresh());
        EXPECT_EQ(pie.Slices().MarksVisible, c.labels);
    }
    EXPECT_FALSE(PieMarksAllowed(399, 280, true)) << "280 is not above 350";
    TChartPie off;
    FillBatch(off.Batch, buMicrons, 0, {95, 100, 105});
    // The switch turns the labels off whatever the size would allow.
    off.ShowLabels = false;
    ASSERT_TRUE(off.Refresh());
    EXPECT_FALSE(off.Slices().MarksVisible);
}
