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

// The thinned line as a walk over every point gives it: a column ends at the
// first point whose pixel column differs; first, lowest, highest (the first
// of equals) and last point of each run.
QPolygonF WalkedThinLine(const TChartGeometry &g, const TChartSeries &s, int axis)
{
    QPolygonF out;
    const std::vector<TChartPoint> &p = s.Points;
    size_t i = 0;
    while (i < p.size()) {
        const long column = std::lround(g.XPixel(p[i].X));
        size_t j = i + 1;
        while (j < p.size() && std::lround(g.XPixel(p[j].X)) == column)
            ++j;
        size_t low = i, high = i;
        for (size_t k = i + 1; k < j; ++k) {
            if (p[k].Y > p[high].Y)
                high = k;
            if (p[k].Y < p[low].Y)
                low = k;
        }
        auto pixel = [&](size_t k) { return QPointF(g.XPixel(p[k].X), g.YPixel(axis, p[k].Y)); };
        out << pixel(i);
        if (j - i > 1) {
            if (low != i || high != i) {
                const QPointF a = pixel(low), b = pixel(high);
                out << (a.x() <= b.x() ? a : b) << (a.x() <= b.x() ? b : a);
            }
            out << pixel(j - 1);
        }
        i = j;
    }
    return out;
}

TEST(ChartThinning, TheLineHasTheVerticesOfAWalkOverEveryPoint)
{
    // Points in order are split into columns without visiting each one;
    // the vertices must still be exactly those of the full walk, whatever
    // the spacing of x, ties of values or order of the points.
    struct TCase
    {
        const char *Name;
        std::function<std::vector<TChartPoint>()> Points;
        int Width;
        bool Measure;
    };
    auto numbered = [](const std::vector<double> &values) {
        std::vector<TChartPoint> points;
        for (size_t i = 0; i < values.size(); ++i)
            points.push_back({double(i + 1), values[i]});
        return points;
    };
    const TCase cases[] = {
        {"noise, reading numbers", [&] { return numbered(Noise(100000, 11)); }, 613, true},
        {"noise, not measured", [&] { return numbered(Noise(30000, 12)); }, 250, false},
        {"values of a few levels (ties for lowest and highest)",
         [&] {
             std::vector<double> v(40000);
             for (size_t i = 0; i < v.size(); ++i)
                 v[i] = double((i * 7919) % 5);
             return numbered(v);
         },
         333, true},
        {"fewer points than columns", [&] { return numbered(Noise(70, 13)); }, 900, true},
        {"time stamps at uneven steps, some shared",
         [] {
             std::mt19937 rng(14);
             std::exponential_distribution<double> gap(5.0);
             std::normal_distribution<double> d(50.0, 10.0);
             std::vector<TChartPoint> points;
             double t = 45000;
             for (int i = 0; i < 50000; ++i) {
                 if (i % 9 != 0)
                     t += gap(rng) / 86400.0;
                 points.push_back({t, d(rng)});
             }
             // A burst on one instant, then a long pause.
             for (int i = 0; i < 500; ++i)
                 points.push_back({t, double(i % 13)});
             points.push_back({t + 2, 60});
             return points;
         },
         700, true},
        {"time stamps out of order",
         [] {
             std::mt19937 rng(15);
             std::uniform_real_distribution<double> t(45000, 45001);
             std::vector<TChartPoint> points;
             for (int i = 0; i < 5000; ++i)
                 points.push_back({t(rng), double(i % 17)});
             return points;
         },
         400, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TChartModel m;
        m.LegendVisible = false;
        TChartSeries s;
        s.Kind = TChartSeriesKind::Line;
        s.Points = c.Points();
        m.Series.push_back(std::move(s));
        if (c.Measure)
            m.MeasureSeries();
        const TChartGeometry g = TChartPainter::Layout(m, QSize(c.Width, 500));
        const QPolygonF want = WalkedThinLine(g, m.Series[0], 0);
        const QPolygonF got = ChartThinLine(g, m.Series[0], 0);
        ASSERT_EQ(got.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "vertex " << i;
    }
}

TEST(ChartThinning, PointsAreInOrderWhenNoXFallsBehindTheOneBefore)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char *Name;
        std::vector<TChartPoint> Points;
        bool InOrder;
    } cases[] = {
        {"none", {}, true},
        {"rising", {{1, 0}, {2, 0}, {3, 0}}, true},
        {"equal neighbours", {{1, 0}, {1, 5}, {2, 0}}, true},
        {"one falls back", {{1, 0}, {3, 0}, {2, 0}}, false},
        {"not a number", {{1, 0}, {nan, 0}, {3, 0}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChartPointsInOrder(c.Points), c.InOrder);
        EXPECT_EQ(MeasureChartPoints(c.Points, false).XInOrder, c.InOrder);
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
