// The run chart's model: series per batch, axes per unit, ranges,
// increments and label formats, mean and limit lines.
#include "reports/charts/UnitChartRun.h"
#include "tests/reports/ChartTestSupport.h"
#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>
#include <functional>
#include <limits>

using namespace ChartTestSupport;

namespace TestChartRunImpl {

// The name is set after the batch joins the list, and the pointer comes back so that a test can
// add stamps, limits or a nominal. Such changes must come before Refresh, which builds the model
// from the batches.
TBatchItem *AddBatch(TChartRun &run, std::uint8_t units, int resolution, const std::vector<double> &values)
{
    TBatchItem *b = run.Batches.Add();
    FillBatch(*b, units, resolution, values);
    // Count already includes the batch just added, so the first one is "Batch 1", the name
    // RangesOfOneBatch expects in the series title.
    b->Name = QStringLiteral("Batch %1").arg(run.Batches.Count());
    return b;
}

// Tests compare axis offsets and margins with widths measured here instead of fixed pixel counts,
// because the glyph widths depend on the fonts installed. Font family and pixel size must match
// those the run chart measures with, or the expected offsets drift.
int MeasureWidth(const QString &text)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    return QFontMetrics(font).horizontalAdvance(text);
}

} // namespace TestChartRunImpl

using namespace TestChartRunImpl;

TEST(ChartRun, RangesOfOneBatch)
{
    // type, axis minimum, axis maximum, bottom minimum, bottom maximum
    struct Case
    {
        int type;
        // The readings run from 10 to 50, a spread of 40, and a tenth of it, 4, is the margin. A
        // line chart gets it at both ends, giving 6 to 54. Bars stand on 0, so only the top gets
        // it. Along the bottom, five bars need half a reading more on each side: 0.5 to 5.5
        // instead of 1 to 5.
        double min, max, bottomMin, bottomMax;
    } cases[] = {{0, 10 - 4, 50 + 4, 1, 5}, {1, 0, 50 + 4, 0.5, 5.5}};
    for (const Case &c : cases) {
        TChartRun run;
        run.ChartType = c.type;
        AddBatch(run, buMicrons, 0, {10, 30, 20, 50, 40});
        run.Refresh();
        const TChartModel &m = run.Model();
        // Stops the test here on a wrong count, since the next line takes a reference to the first
        // axis.
        ASSERT_EQ(m.VerticalAxes.size(), 1u);
        const TChartAxis &axis = m.VerticalAxes[0];
        EXPECT_FALSE(axis.Automatic);
        EXPECT_DOUBLE_EQ(axis.Minimum, c.min);
        EXPECT_DOUBLE_EQ(axis.Maximum, c.max);
        EXPECT_DOUBLE_EQ(m.Bottom.Minimum, c.bottomMin);
        EXPECT_DOUBLE_EQ(m.Bottom.Maximum, c.bottomMax);
        // Five points: T = 5, width 40 gives an increment of 8, no decimals.
        EXPECT_DOUBLE_EQ(axis.Increment, 8);
        EXPECT_EQ(axis.LabelFormat, QStringLiteral("0"));
        EXPECT_EQ(axis.Title, QStringLiteral("microns (µm)"));
        const TChartSeries &s = m.Series[0];
        EXPECT_EQ(s.Kind, c.type == 1 ? TChartSeriesKind::Bar : TChartSeriesKind::Line);
        ASSERT_EQ(s.Points.size(), 5u);
        // Reading numbers start at 1, so the point at index 3 is the fourth reading, at x 4 with
        // value 50.
        EXPECT_DOUBLE_EQ(s.Points[3].X, 4);
        EXPECT_DOUBLE_EQ(s.Points[3].Y, 50);
        EXPECT_EQ(s.Title, QStringLiteral("Batch 1 (µm)"));
        if (c.type == 1) {
            EXPECT_FALSE(s.BarOutline);
            EXPECT_EQ(s.BarWidthPercent, 100);
        }
        // Mean line over the whole width at the batch mean.
        ASSERT_GE(m.Series.size(), 2u);
        // The mean series follows the reading series. Its two points lie one reading number
        // outside the data, at 0 and 5 + 1 = 6, so that the line crosses the whole plot. Its
        // height is (10 + 30 + 20 + 50 + 40) / 5 = 30.
        const TChartSeries &mean = m.Series[1];
        ASSERT_EQ(mean.Points.size(), 2u);
        EXPECT_DOUBLE_EQ(mean.Points[0].X, 0);
        EXPECT_DOUBLE_EQ(mean.Points[1].X, 6);
        EXPECT_DOUBLE_EQ(mean.Points[0].Y, 30);
        EXPECT_EQ(mean.PenWidth, 2);
        EXPECT_FALSE(mean.InLegend);
        EXPECT_EQ(m.Bottom.Title, QStringLiteral("Reading"));
    }
}

TEST(ChartRun, OneAxisPerUnitStackedLeft)
{
    TChartRun run;
    AddBatch(run, buMicrons, 1, {100, 120});
    AddBatch(run, buMils, 2, {4, 5});
    // This batch shares the axis of the first one although a mils batch stands between them: axes
    // go by unit, not by neighbouring batches. Its 130.5 is also the largest micron value and so
    // sets the label width below.
    AddBatch(run, buMicrons, 0, {90, 130.5});
    run.Refresh();
    const TChartModel &m = run.Model();
    ASSERT_EQ(m.VerticalAxes.size(), 2u);
    EXPECT_EQ(run.GetBatchAxis(0), 0);
    EXPECT_EQ(run.GetBatchAxis(1), 1);
    EXPECT_EQ(run.GetBatchAxis(2), 0);
    EXPECT_EQ(m.VerticalAxes[0].Offset, 0);
    // The room for an axis is its highest value written with three decimals plus four letters M.
    // The second axis moves left by that much, hence the negative offset, and the left margin adds
    // two more M.
    const int micronWidth = MeasureWidth(QStringLiteral("130.500MMMM"));
    EXPECT_EQ(m.VerticalAxes[1].Offset, -micronWidth);
    EXPECT_EQ(m.MarginLeft, MeasureWidth(QStringLiteral("MM")) + micronWidth);
    // Reading series stand in batch order, so index 1 is the mils batch and must point to the
    // second axis. The three mean lines come after the three reading series, which makes six in
    // all.
    EXPECT_EQ(m.Series[1].VerticalAxis, 1);
    EXPECT_EQ(m.VerticalAxes[1].Title, QStringLiteral("mils (mils)"));
    // The axis keeps the finest resolution of its batches.
    EXPECT_EQ(m.VerticalAxes[0].LabelFormat.count(QLatin1Char('0')) - 1 >= 1, true);
    // Several batches: no limit lines.
    EXPECT_EQ(m.Series.size(), 6u);
}

TEST(ChartRun, ColoursOfBatches)
{
    TChartRun coloured;
    for (int i = 0; i < 9; ++i)
        AddBatch(coloured, buMicrons, 0, {10.0 + i, 20});
    coloured.Refresh();
    // Colours go by the position of the batch. The ninth batch, index 8, starts the sequence again
    // with the colour of the first. All nine reading series come before the nine mean lines, so
    // index 9 + 4 is the mean of the fifth batch.
    EXPECT_EQ(coloured.Model().Series[0].Colour, 0x808080u);
    EXPECT_EQ(coloured.Model().Series[4].Colour, 0x0000FFu);
    EXPECT_EQ(coloured.Model().Series[8].Colour, coloured.Model().Series[0].Colour);
    EXPECT_EQ(coloured.Model().Series[9 + 4].Colour, 0x0000FFu) << "mean lines take their batch's colour";

    // Greys per unit: 200, 160, 120, 80, then 200 again; a new unit restarts.
    TChartRun grey;
    grey.ColourLines = false;
    for (int i = 0; i < 5; ++i)
        AddBatch(grey, buMicrons, 0, {10, 20});
    // The sixth batch is the first in mils. Had the count of greys run on from the microns, it
    // would be 160; it is 200 because each unit counts for itself.
    AddBatch(grey, buMils, 0, {1, 2});
    grey.Refresh();
    const int greys[] = {200, 160, 120, 80, 200, 200};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(grey.Model().Series[size_t(i)].Colour, ChartRGB(greys[i], greys[i], greys[i])) << i;
}

TEST(ChartRun, TimeStampedReadings)
{
    TChartRun run;
    TBatchItem *b = AddBatch(run, buMicrons, 0, {10, 20, 30});
    b->TimeStampedReadings = true;
    // All three rows get the same instant, so the lowest and highest time are equal. The axis
    // would have no width, and its end is therefore put one day later, from 45000.5 to 45001.5.
    for (int row = 0; row < 3; ++row)
        b->SetTimeStamp(row, 45000.5);
    run.Refresh();
    const TChartModel &m = run.Model();
    EXPECT_TRUE(m.Bottom.DateTime);
    EXPECT_EQ(m.Bottom.DateTimeFormat, QStringLiteral("hh:mm:ss"));
    EXPECT_DOUBLE_EQ(m.Bottom.Minimum, 45000.5);
    EXPECT_DOUBLE_EQ(m.Bottom.Maximum, 45001.5) << "one shared time spans a day";
    // With time stamps x is the stamp itself; a numbered batch would have 2 here.
    EXPECT_DOUBLE_EQ(m.Series[0].Points[1].X, 45000.5);
    EXPECT_TRUE(m.Series[0].XDateTime);

    // Time-stamped batches without a counted reading: 1 to 2 January 2008.
    TChartRun empty;
    TBatchItem *e = AddBatch(empty, buMicrons, 0, {});
    e->TimeStampedReadings = true;
    empty.Refresh();
    EXPECT_DOUBLE_EQ(empty.Model().Bottom.Minimum, 39448);
    EXPECT_DOUBLE_EQ(empty.Model().Bottom.Maximum, 39449);
    // Without a counted reading there is nothing to take a range from, so the axis is left
    // automatic, with a fixed label format and increment.
    EXPECT_TRUE(empty.Model().VerticalAxes[0].Automatic);
    EXPECT_EQ(empty.Model().VerticalAxes[0].LabelFormat, QStringLiteral("0.000"));
    EXPECT_DOUBLE_EQ(empty.Model().VerticalAxes[0].Increment, 0.001);
}

TEST(ChartRun, LimitAndReasonableLines)
{
    // which-values, which-limit, show reasonable: points on the two lines
    struct Case
    {
        // In the first case only the low limit gives a line: 0.8 * 100 = 80. In the second the
        // nominal gives another: 0.8 * 125 = 100. In the third the lines are switched off, yet
        // both series stay in the model without points, so the indices below hold for every case.
        int valuesWhich, limitWhich;
        bool show;
        size_t first, second;
        bool secondInLegend;
    } cases[] = {{1, 1, true, 2, 0, false}, {1, 0, true, 2, 2, true}, {1, 1, false, 0, 0, false}};
    for (const Case &c : cases) {
        TChartRun run;
        TBatchItem *b = AddBatch(run, buMicrons, 0, {100, 120, 140});
        SetShownLimits(*b, true, 100, true, 150);
        // The batch keeps its nominal in its own units, so the displayed 125 is converted first.
        b->SetNominal(b->FromDisplayUnits(125));
        b->SetNominalApplied(true);
        run.PercentOfValuesWhich = c.valuesWhich;
        run.PercentOfLimitWhich = c.limitWhich;
        run.ShowReasonable = c.show;
        // Without the mean line the six series are the readings, high limit, nominal, low limit
        // and the two reasonable lines. With it, the indices below would shift.
        run.ShowMean = false;
        run.Refresh();
        const TChartModel &m = run.Model();
        ASSERT_EQ(m.Series.size(), 6u);
        const TChartSeries &high = m.Series[1], &nominal = m.Series[2], &low = m.Series[3];
        EXPECT_EQ(high.Title, QStringLiteral("High Limit"));
        EXPECT_EQ(high.Colour, clGreen);
        EXPECT_DOUBLE_EQ(high.Points[1].Y, 150);
        // Limit lines end one number past the last reading, like the mean line: three readings
        // give 3 + 1 = 4.
        EXPECT_DOUBLE_EQ(high.Points[1].X, 4);
        EXPECT_EQ(nominal.Colour, clYellow);
        EXPECT_DOUBLE_EQ(nominal.Points[0].Y, 125);
        EXPECT_DOUBLE_EQ(low.Points[0].Y, 100);
        const TChartSeries &first = m.Series[4], &second = m.Series[5];
        EXPECT_EQ(first.Title, QStringLiteral("Reasonable Limit"));
        EXPECT_EQ(first.Points.size(), c.first);
        EXPECT_EQ(second.Points.size(), c.second);
        EXPECT_TRUE(first.InLegend);
        EXPECT_EQ(second.InLegend, c.secondInLegend);
        // A series without points must not be indexed, so the height is checked only where points
        // are expected.
        if (c.first)
            EXPECT_NEAR(first.Points[0].Y, 80, 1e-9) << "0.8 of the low limit";
        if (c.second)
            EXPECT_NEAR(second.Points[0].Y, 100, 1e-9) << "0.8 of the nominal";
        // Lines widen the axis: 80 .. 150 plus a tenth of the spread.
        const double min = c.first ? 80 : 100;
        // With the line at 80 the minimum is 80 - 70 * 0.1 = 73; without it, 100 - 50 * 0.1 = 95.
        // The second line at 100 changes nothing, as the low limit is already there. The top of
        // 150 comes from the high limit, above the highest reading of 140.
        EXPECT_NEAR(m.VerticalAxes[0].Minimum, min - (150 - min) * 0.1, 1e-9);
    }
}

TEST(ChartRun, TypeNames)
{
    // The numbers are the values ChartType takes: 0 gives line series and 1 bar series.
    EXPECT_EQ(ChartRunTypeName(0), QStringLiteral("Line"));
    EXPECT_EQ(ChartRunTypeName(1), QStringLiteral("Bar"));
}

// The run chart measures its reading lines as it fills them; the painter
// trusts those extents, so they must be what measuring the points gives.
TEST(ChartRun, ExtentsOfItsSeriesAreThoseOfTheirPoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        int type;
        std::vector<double> readings;
        std::vector<double> stamps; // empty: numbered readings
        int batches;
    } cases[] = {
        {"numbered line", 0, {10, 30, 20, 50}, {}, 1},
        {"numbered bars", 1, {10, 30, 20, 50}, {}, 1},
        {"stamps out of order", 0, {10, 30, 20, 50}, {45000.7, 45000.5, 45000.5, 45000.9}, 1},
        {"a stamp not a number", 0, {10, 30, 20}, {45000.5, nan, 45000.6}, 1},
        {"bars in time", 1, {10, 30, 20}, {45000.9, 45000.5, 45000.6}, 1},
        {"two batches", 0, {10, 30, 20, 50}, {}, 2},
        {"no readings", 0, {}, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChartRun run;
        run.ChartType = c.type;
        for (int k = 0; k < c.batches; ++k) {
            // A cancelled reading last: it takes no point.
            TBatchItem *b = run.Batches.Add();
            FillBatch(*b, buMicrons, 0, c.readings, {999});
            b->TimeStampedReadings = !c.stamps.empty();
            for (size_t row = 0; row < c.stamps.size(); ++row)
                b->SetTimeStamp(int(row), c.stamps[row] + k);
        }
        run.Refresh();
        // Goes over every series of the model, so mean lines and series without points are checked
        // as well as the readings.
        for (const TChartSeries &s : run.Model().Series) {
            SCOPED_TRACE(s.Title.toStdString());
            ASSERT_TRUE(s.Measured());
            // The points are measured again from scratch. The second argument asks for bar
            // measuring and must follow the kind of the series, or spacing would be compared under
            // different rules.
            const TChartExtent e = MeasureChartPoints(s.Points, s.Kind == TChartSeriesKind::Bar);
            EXPECT_EQ(s.Extent.Count, e.Count);
            EXPECT_EQ(s.Extent.XInOrder, e.XInOrder);
            // The comparison is exact on purpose. It also demands that a stamp that is not a
            // number stays out of the extent, because NaN never equals itself and the check would
            // fail even with NaN on both sides.
            EXPECT_EQ(s.Extent.MinX, e.MinX);
            EXPECT_EQ(s.Extent.MaxX, e.MaxX);
            EXPECT_EQ(s.Extent.MinY, e.MinY);
            EXPECT_EQ(s.Extent.MaxY, e.MaxY);
            EXPECT_EQ(s.Extent.HasSpacing, e.HasSpacing);
            EXPECT_EQ(s.Extent.Spacing, e.Spacing);
        }
    }
}

// A refresh refills the points of the one before in place: after the batch
// changes, every series must be what a chart that never showed the old batch
// makes of the new one.
TEST(ChartRun, ARefreshAfterAnEditShowsWhatAFreshChartShows)
{
    struct Case
    {
        const char *name;
        // The edit gets the whole list, not one batch, so that a case can also delete a batch.
        std::function<void(TBatchList &)> edit;
    } cases[] = {
        {"a reading edited", [](TBatchList &l) { l.GetItem(0)->SetReading(2, 0.077); }},
        {"a reading cancelled",
         [](TBatchList &l) { l.GetItem(0)->SetReadingType(1, TReadingTypeSet{rtReading, rtCancelled}); }},
        {"the cancel undone", [](TBatchList &l) { l.GetItem(0)->SetReadingType(5, TReadingTypeSet{rtReading}); }},
        {"readings added",
         [](TBatchList &l) {
             TBatchItem &b = *l.GetItem(0);
             // The old row count is kept before the batch grows. Five readings and one cancelled
             // make 6, so the new rows are 6, 7 and 8.
             const int rows = b.Rows;
             b.SetRowCount(rows + 3);
             for (int row = rows; row < rows + 3; ++row) {
                 b.SetReadingType(row, TReadingTypeSet{rtReading});
                 b.SetReading(row, 0.01 * row);
             }
         }},
        {"a batch fewer", [](TBatchList &l) { l.Delete(0); }},
        {"time-stamped now",
         [](TBatchList &l) {
             TBatchItem &b = *l.GetItem(0);
             b.TimeStampedReadings = true;
             // Stamps are in days, so row / 24.0 puts the rows one hour apart.
             for (int row = 0; row < b.Rows; ++row)
                 b.SetTimeStamp(row, 45000 + row / 24.0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChartRun shown;
        for (int k = 0; k < 2; ++k)
            FillBatch(*shown.Batches.Add(), buMicrons, 1, {10.0 + k, 30, 20, 50, 40}, {60});
        // This first refresh lays down the points of the old batches. Without it the second
        // refresh would have nothing to refill and the test would compare two fresh charts.
        shown.Refresh();
        c.edit(shown.Batches);
        shown.Refresh();
        TChartRun fresh;
        // The count is read after the edit, since a batch may be gone, and the copies carry the
        // edited data into a chart that never held the old.
        for (int k = 0; k < shown.Batches.Count(); ++k)
            fresh.Batches.Add()->Assign(shown.Batches.GetItem(k));
        fresh.Refresh();
        const TChartModel &a = shown.Model(), &b = fresh.Model();
        ASSERT_EQ(a.Series.size(), b.Series.size());
        for (size_t i = 0; i < a.Series.size(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<TChartPoint> &p = a.Series[i].Points, &q = b.Series[i].Points;
            // Points left over from a longer earlier fill show up as a difference in size; the
            // check must also stop the test before q is indexed by the size of p.
            ASSERT_EQ(p.size(), q.size());
            for (size_t j = 0; j < p.size(); ++j) {
                EXPECT_EQ(p[j].X, q[j].X);
                EXPECT_EQ(p[j].Y, q[j].Y);
                // Reading, mean and limit points carry no text or mark here, so anything found was
                // left behind by the refill.
                EXPECT_TRUE(p[j].Text.isEmpty() && p[j].Mark.isEmpty());
                EXPECT_EQ(p[j].Colour, q[j].Colour);
            }
        }
        EXPECT_EQ(a.VerticalAxes[0].Minimum, b.VerticalAxes[0].Minimum);
        EXPECT_EQ(a.VerticalAxes[0].Maximum, b.VerticalAxes[0].Maximum);
        EXPECT_EQ(a.Bottom.Minimum, b.Bottom.Minimum);
        EXPECT_EQ(a.Bottom.Maximum, b.Bottom.Maximum);
    }
}
