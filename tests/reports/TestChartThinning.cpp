// A long line series is drawn from at most four points a pixel column; the
// picture keeps the shape of every point: per column the same lowest and
// highest pixel, spikes of a single reading kept, the same ends. The ranges
// the layout needs are measured once with the model and give the layout of
// the points walked at paint time.
#include "reports/charts/UnitChartPainter.h"
#include "reports/charts/UnitChartRun.h"
#include "reports/charts/UnitChartView.h"
#include "tests/reports/ChartTestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>

namespace TestChartThinningImpl {

struct TColumn
{
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();
};

// Lowest and highest pixel y of a path's vertices in each pixel column (the
// column of x is its nearest whole pixel, as the raster engine draws an
// aliased line).
std::map<long, TColumn> Columns(const QPolygonF &path)
{
    std::map<long, TColumn> columns;
    for (const QPointF &p : path) {
        TColumn &c = columns[std::lround(p.x())];
        c.Low = std::min(c.Low, p.y());
        c.High = std::max(c.High, p.y());
    }
    return columns;
}

// Every point of a series in pixels, unthinned.
QPolygonF FullPath(const TChartGeometry &g, const TChartSeries &s, int axis)
{
    QPolygonF out;
    for (const TChartPoint &p : s.Points)
        out << QPointF(g.XPixel(p.X), g.YPixel(axis, p.Y));
    return out;
}

TChartModel LineModel(const std::vector<double> &values)
{
    TChartModel m;
    m.LegendVisible = false;
    TChartSeries s;
    s.Kind = TChartSeriesKind::Line;
    for (size_t i = 0; i < values.size(); ++i)
        s.Points.push_back({double(i + 1), values[i]});
    m.Series.push_back(std::move(s));
    return m;
}

struct TShape
{
    const char *Name;
    std::function<std::vector<double>()> Values;
    int Width; // of the chart in pixels
};

std::vector<double> Noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(120.0, 15.0);
    std::vector<double> v(static_cast<size_t>(n));
    for (double &x : v)
        x = d(rng);
    return v;
}

} // namespace TestChartThinningImpl

using namespace TestChartThinningImpl;

TEST(ChartThinning, EachColumnKeepsItsLowestAndHighestPixelAndTheEnds)
{
    const TShape shapes[] = {
        {"noise of 100 000 readings", [] { return Noise(100000, 7); }, 181},
        {"noise in a wide chart", [] { return Noise(100000, 8); }, 1200},
        {"one spike up among flat readings",
         [] {
             std::vector<double> v(50000, 100.0);
             v[31337] = 180.0;
             return v;
         },
         300},
        {"one spike down among flat readings",
         [] {
             std::vector<double> v(50000, 100.0);
             v[12345] = 20.0;
             return v;
         },
         300},
        {"a saw tooth",
         [] {
             std::vector<double> v(20000);
             for (size_t i = 0; i < v.size(); ++i)
                 v[i] = double(i % 97);
             return v;
         },
         400},
        {"fewer readings than columns", [] { return Noise(60, 9); }, 800},
    };
    for (const TShape &shape : shapes) {
        SCOPED_TRACE(shape.Name);
        TChartModel m = LineModel(shape.Values());
        m.MeasureSeries();
        const TChartGeometry g = TChartPainter::Layout(m, QSize(shape.Width, 600));
        const TChartSeries &s = m.Series[0];
        const QPolygonF full = FullPath(g, s, 0);
        const QPolygonF thin = ChartThinLine(g, s, 0);
        ASSERT_FALSE(thin.isEmpty());
        EXPECT_EQ(thin.first(), full.first());
        EXPECT_EQ(thin.last(), full.last());
        // At most four points a column the line passes through.
        const std::map<long, TColumn> want = Columns(full);
        EXPECT_LE(thin.size(), qsizetype(4 * want.size()));
        const std::map<long, TColumn> got = Columns(thin);
        ASSERT_EQ(got.size(), want.size());
        for (const auto &[column, c] : want) {
            const auto found = got.find(column);
            ASSERT_NE(found, got.end()) << "column " << column;
            EXPECT_EQ(found->second.Low, c.Low) << "column " << column;
            EXPECT_EQ(found->second.High, c.High) << "column " << column;
        }
        // The order of the points is kept: x never runs back.
        for (qsizetype i = 1; i < thin.size(); ++i)
            ASSERT_GE(thin[i].x(), thin[i - 1].x()) << i;
    }
}

TEST(ChartThinning, ASpikeOfOneReadingIsDrawn)
{
    // Drawn from the thinned line, a single high reading among 100 000 still
    // reaches its pixel row.
    std::vector<double> v(100000, 100.0);
    v[77777] = 200.0;
    v[0] = 50.0;
    TChartModel m = LineModel(v);
    m.Series[0].Colour = clRed;
    m.MeasureSeries();
    const QSize canvas(240, 400);
    const TChartGeometry g = TChartPainter::Layout(m, canvas);
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        TChartPainter::Paint(p, m, canvas, g, ChartThinLines(m, g));
    }
    const int x = int(std::lround(g.XPixel(77778)));
    const int top = int(std::lround(g.YPixel(0, 200.0)));
    bool red = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            red = red || image.pixelColor(x + dx, top + dy) == QColor(Qt::red);
    EXPECT_TRUE(red) << "the spike's top at " << x << "," << top;
}

TEST(ChartThinning, MeasuredRangesGiveTheLayoutOfThePointsThemselves)
{
    struct TCase
    {
        const char *Name;
        TChartSeriesKind Kind;
        std::vector<TChartPoint> Points;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TCase cases[] = {
        {"line", TChartSeriesKind::Line, {{1, 3}, {2, -4}, {3, 9.5}, {4, 0}}},
        {"line with a value that is not a number", TChartSeriesKind::Line, {{1, 3}, {2, nan}, {3, 7}}},
        {"bars out of order", TChartSeriesKind::Bar, {{5, 1}, {1, 2}, {2.5, 4}, {3, 3}}},
        {"bars at one x", TChartSeriesKind::Bar, {{2, 1}, {2, 5}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TChartModel m;
        TChartSeries s;
        s.Kind = c.Kind;
        s.Points = c.Points;
        m.Series.push_back(s);
        const TChartGeometry walked = TChartPainter::Layout(m, QSize(500, 300));
        m.MeasureSeries();
        ASSERT_TRUE(m.Series[0].Measured());
        const TChartGeometry measured = TChartPainter::Layout(m, QSize(500, 300));
        EXPECT_EQ(measured.BottomMin, walked.BottomMin);
        EXPECT_EQ(measured.BottomMax, walked.BottomMax);
        EXPECT_EQ(measured.VerticalMin, walked.VerticalMin);
        EXPECT_EQ(measured.VerticalMax, walked.VerticalMax);
        EXPECT_EQ(measured.Plot, walked.Plot);
    }
    // Points added after measuring are not hidden by the old ranges.
    TChartModel m = LineModel({1, 2, 3});
    m.MeasureSeries();
    m.Series[0].Points.push_back({4, 50});
    EXPECT_FALSE(m.Series[0].Measured());
    const TChartGeometry g = TChartPainter::Layout(m, QSize(500, 300));
    EXPECT_GE(g.VerticalMax[0], 50);
    EXPECT_GE(g.BottomMax, 4);
}

TEST(ChartThinning, TheRunChartOfALargeBatchIsMeasuredWhenItIsBuilt)
{
    TChartRun run;
    ChartTestSupport::FillBatch(*run.Batches.Add(), 0, 1, Noise(5000, 3));
    run.Refresh();
    const TChartModel &m = run.Model();
    ASSERT_FALSE(m.Series.empty());
    for (const TChartSeries &s : m.Series)
        EXPECT_TRUE(s.Measured()) << s.Title.toStdString();
    const TChartExtent &e = m.Series[0].Extent;
    EXPECT_EQ(e.MinX, 1);
    EXPECT_EQ(e.MaxX, 5000);
}

TEST(ChartThinning, AViewPaintsANewModelNotTheLinesOfTheOldOne)
{
    // The view keeps the thinned lines between paints; a model set anew
    // (the chart rebuilt with other readings) is drawn from its own points.
    TChartModel rising = LineModel({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    TChartModel falling = LineModel({10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    for (TChartModel *m : {&rising, &falling}) {
        m->Series[0].Colour = clRed;
        m->MeasureSeries();
    }
    TChartView view;
    view.resize(300, 200);
    view.SetModel(&rising);
    const QImage first = view.grab().toImage();
    view.SetModel(&falling);
    const QImage second = view.grab().toImage();
    const TChartGeometry g = view.Geometry();
    const int x = int(std::lround(g.XPixel(1)));
    auto redNear = [&](const QImage &image, double y) {
        for (int dx = 0; dx <= 2; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixelColor(x + dx, int(std::lround(y)) + dy) == QColor(Qt::red))
                    return true;
        return false;
    };
    EXPECT_TRUE(redNear(first, g.YPixel(0, 1)));
    EXPECT_TRUE(redNear(second, g.YPixel(0, 10)));
    EXPECT_FALSE(redNear(second, g.YPixel(0, 1)));
}
