// One rendered image per chart kind, checked at a few pixels (bars, lines,
// points, slices, axis labels), and the scaling into a target rectangle.
// With TESSALY_CHART_SHOTS set to a folder the images are also saved there.
#include "reports/charts/UnitBinLayout.h"
#include "reports/charts/UnitChartHistogram.h"
#include "reports/charts/UnitChartLogNormal.h"
#include "reports/charts/UnitChartPainter.h"
#include "reports/charts/UnitChartPie.h"
#include "reports/charts/UnitChartRun.h"
#include "tests/reports/ChartTestSupport.h"
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

using namespace ChartTestSupport;

namespace TestChartPixelsImpl {

const QSize Canvas(800, 600);

QImage Render(const std::function<void(QPainter &, const QRect &)> &draw, const char *name, QSize size = Canvas,
              QRect target = QRect(QPoint(0, 0), Canvas))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    {
        QPainter p(&image);
        draw(p, target);
    }
    const QByteArray folder = qgetenv("TESSALY_CHART_SHOTS");
    if (!folder.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    return image;
}

// The colour within one pixel of (x, y): lines fall on rounded pixels.
bool ColourNear(const QImage &image, double x, double y, QColor colour, int reach = 1)
{
    const int cx = int(std::lround(x)), cy = int(std::lround(y));
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (image.rect().contains(cx + dx, cy + dy) && image.pixelColor(cx + dx, cy + dy) == colour)
                return true;
    return false;
}

// Dark (text) pixels inside a rectangle.
int DarkPixels(const QImage &image, const QRect &r)
{
    int n = 0;
    const QRect clipped = r.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++n;
    return n;
}

const QColor Silver(192, 192, 192), Lime(0, 255, 0), Green(0, 128, 0), Red(255, 0, 0);

} // namespace TestChartPixelsImpl

using namespace TestChartPixelsImpl;

TEST(ChartPixels, Histogram)
{
    TChartHistogram h;
    FillBatch(h.Batch, buMicrons, 0, {95, 100, 105});
    SetShownLimits(h.Batch, true, 90, true, 110);
    const QImage image = Render([&](QPainter &p, const QRect &r) { h.Draw(p, r); }, "histogram");
    const TChartGeometry g = TChartPainter::Layout(h.Model(), Canvas);
    const QFontMetrics fm(TChartPainter::ChartFont(h.Model()));
    const double binPixels = g.XPixel(8) - g.XPixel(0);

    // The bar of bin [100, 108) holds two readings: silver from its base to
    // its top, 70 percent of the bin wide.
    EXPECT_EQ(image.pixelColor(int(g.XPixel(104)), int(g.YPixel(0, 1))), Silver);
    EXPECT_EQ(image.pixelColor(int(g.XPixel(104)), int(g.YPixel(0, 1.9))), Silver);
    EXPECT_NE(image.pixelColor(int(g.XPixel(104)), int(g.YPixel(0, 2.1))), Silver);
    EXPECT_EQ(image.pixelColor(int(g.XPixel(104) + binPixels * 0.3), int(g.YPixel(0, 0.55))), Silver);
    EXPECT_NE(image.pixelColor(int(g.XPixel(104) + binPixels * 0.4), int(g.YPixel(0, 0.55))), Silver) << "the gap";
    // Empty bins draw no bar.
    EXPECT_NE(image.pixelColor(int(g.XPixel(120)), int(g.YPixel(0, 0.55))), Silver);
    // Lines: mean lime on top of the bars, limits green and red, sigma lime.
    EXPECT_TRUE(ColourNear(image, g.XPixel(100), g.YPixel(0, 1.5), Lime));
    EXPECT_TRUE(ColourNear(image, g.XPixel(110), g.YPixel(0, 1.5), Green));
    EXPECT_TRUE(ColourNear(image, g.XPixel(90), g.YPixel(0, 1.5), Red));
    EXPECT_TRUE(ColourNear(image, g.XPixel(115), g.YPixel(0, 0.3), Lime));
    // Bin labels under the bars, the count mark above the full bar.
    const int labelTop = g.Plot.bottom() + 5;
    EXPECT_GT(DarkPixels(image, QRect(int(g.XPixel(104)) - 12, labelTop, 24, fm.height())), 10);
    EXPECT_EQ(DarkPixels(image, QRect(int(g.XPixel(104) + binPixels / 2) - 3, labelTop, 6, fm.height())), 0);
    EXPECT_GT(DarkPixels(image, QRect(int(g.XPixel(104)) - 8, int(g.YPixel(0, 2)) - 8 - fm.height(), 16, fm.height())), 5);
    // Nothing outside the canvas is left unpainted.
    EXPECT_NE(image.pixelColor(0, 0), QColor(255, 0, 255));
    EXPECT_NE(image.pixelColor(799, 599), QColor(255, 0, 255));
}

TEST(ChartPixels, HistogramLabelsThinAndScaleIntoTheTarget)
{
    // Twenty narrow bins of wide labels: every other label is left out.
    std::vector<double> values;
    for (int i = 0; i < 2000; ++i)
        values.push_back(12000.0 + (i % 200) * 1.0);
    TChartHistogram h;
    FillBatch(h.Batch, buMicrons, 1, values);
    h.NumberOfSdev = 0;
    const QImage image = Render([&](QPainter &p, const QRect &r) { h.Draw(p, r); }, "histogram-thinned");
    const TChartGeometry g = TChartPainter::Layout(h.Model(), Canvas);
    const QFontMetrics fm(TChartPainter::ChartFont(h.Model()));
    const TChartSeries &bars = h.Model().Series[0];
    ASSERT_GE(bars.Points.size(), 10u);
    const int labelTop = g.Plot.bottom() + 5;
    const double barPixels = (g.XPixel(bars.Points[1].X) - g.XPixel(bars.Points[0].X)) * 0.7;
    const int labelWidth = fm.horizontalAdvance(QLatin1Char(' ') + QString(bars.Points[1].Text));
    ASSERT_GT(labelWidth, barPixels) << "the case must need thinning";
    const int step = int(std::trunc(std::max(fm.horizontalAdvance(QStringLiteral(" ") + FormatChartValue(QStringLiteral("%.1f"), g.BottomMin)),
                                             fm.horizontalAdvance(QStringLiteral(" ") + FormatChartValue(QStringLiteral("%.1f"), g.BottomMax))) /
                                    barPixels)) + 1;
    for (size_t i = 0; i < 4; ++i) {
        const QRect under(int(g.XPixel(bars.Points[i].X)) - 2, labelTop, 4, fm.height());
        if (i % size_t(step) == 0)
            EXPECT_GT(DarkPixels(image, under), 0) << i;
        else
            EXPECT_EQ(DarkPixels(image, under), 0) << i;
    }

    // The same chart into a 400 x 300 rectangle at (50, 40) of a larger
    // image: the canvas is scaled, nothing is drawn outside.
    const QImage scaled = Render([&](QPainter &p, const QRect &r) { h.Draw(p, r); }, "histogram-scaled", QSize(500, 400),
                                 QRect(50, 40, 400, 300));
    EXPECT_EQ(scaled.pixelColor(49, 200), QColor(255, 0, 255));
    EXPECT_EQ(scaled.pixelColor(450, 200), QColor(255, 0, 255));
    EXPECT_EQ(scaled.pixelColor(200, 39), QColor(255, 0, 255));
    EXPECT_NE(scaled.pixelColor(50, 40), QColor(255, 0, 255));
    EXPECT_NE(scaled.pixelColor(449, 339), QColor(255, 0, 255));
    // A zero-area target paints nothing.
    const QImage none = Render([&](QPainter &p, const QRect &) { h.Draw(p, QRect(10, 10, 0, 50)); }, "histogram-none");
    EXPECT_EQ(none.pixelColor(400, 300), QColor(255, 0, 255));
}

TEST(ChartPixels, LogNormal)
{
    TChartLogNormal c;
    FillBatch(c.Batch, buMicrons, 0, {95, 100, 105, 110, 112, 99, 104, 101, 98, 107});
    SetShownLimits(c.Batch, true, 90, false, 0);
    c.PointColor = 0x0080FF; // orange
    const QImage image = Render([&](QPainter &p, const QRect &r) { c.Draw(p, r); }, "lognormal");
    const TChartGeometry g = TChartPainter::Layout(c.Model(), Canvas);
    const TChartSeries &points = c.Model().Series[TChartLogNormal::Points];
    ASSERT_GE(points.Points.size(), 2u);
    // Point markers in their colour, at the bin centre and sigma.
    for (const TChartPoint &p : points.Points)
        EXPECT_TRUE(ColourNear(image, g.XPixel(p.X), g.YPixel(0, p.Y), QColor(255, 128, 0), 2)) << p.X;
    // The fitted line runs through the mean of the points.
    const TChartSeries &fit = c.Model().Series[TChartLogNormal::FittedLine];
    ASSERT_EQ(fit.Points.size(), 2u);
    const double mx = (fit.Points[0].X * 0.3 + fit.Points[1].X * 0.7);
    const double my = (fit.Points[0].Y * 0.3 + fit.Points[1].Y * 0.7);
    EXPECT_TRUE(ColourNear(image, g.XPixel(mx), g.YPixel(0, my), Lime));
    // The low limit spans the whole height of the sigma axis.
    EXPECT_TRUE(ColourNear(image, g.XPixel(90), g.YPixel(0, 3.5), Red));
    EXPECT_TRUE(ColourNear(image, g.XPixel(90), g.YPixel(0, -3.5), Red));
    // Sigma labels on the left axis: "0" beside sigma 0.
    EXPECT_GT(DarkPixels(image, QRect(g.Plot.left() - 20, int(g.YPixel(0, 0)) - 6, 14, 12)), 3);
}

TEST(ChartPixels, Pie)
{
    TChartPie pie;
    FillBatch(pie.Batch, buMicrons, 0, {95, 100, 105});
    const QImage image = Render([&](QPainter &p, const QRect &r) { pie.Draw(p, r); }, "pie");
    const TChartGeometry g = TChartPainter::Layout(pie.Model(), Canvas);
    ASSERT_TRUE(pie.Slices().MarksVisible) << "600 is above 350";
    const QPointF centre = g.Pie.center();
    const double r = g.Pie.width() / 2 * 0.6;
    auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return QPoint(int(centre.x() + r * std::cos(a)), int(centre.y() - r * std::sin(a)));
    };
    // Two thirds from 3 o'clock counter-clockwise in the first automatic
    // colour, the last third in the second.
    EXPECT_EQ(image.pixelColor(at(60)), ChartQColor(ChartPaletteColour(0)));
    EXPECT_EQ(image.pixelColor(at(200)), ChartQColor(ChartPaletteColour(0)));
    EXPECT_EQ(image.pixelColor(at(300)), ChartQColor(ChartPaletteColour(1)));
    EXPECT_NEAR(g.Pie.width(), g.Pie.height(), 1) << "a circled pie";
    // The legend stands at the right with its texts.
    EXPECT_GT(g.Legend.left(), int(g.Pie.right()));
    EXPECT_GT(DarkPixels(image, g.Legend), 50);

    TChartPie grey;
    FillBatch(grey.Batch, buMicrons, 0, {95, 100, 105});
    grey.ColourSegments = false;
    const QImage greyImage = Render([&](QPainter &p, const QRect &r) { grey.Draw(p, r); }, "pie-grey");
    EXPECT_EQ(greyImage.pixelColor(at(60)), QColor(240, 240, 240));
    EXPECT_EQ(greyImage.pixelColor(at(300)), QColor(220, 220, 220));
}

TEST(ChartPixels, Run)
{
    TChartRun run;
    TBatchItem *a = run.Batches.Add();
    FillBatch(*a, buMicrons, 0, {100, 140, 120, 160, 130, 150});
    a->Name = QStringLiteral("Deck");
    TBatchItem *b = run.Batches.Add();
    FillBatch(*b, buMicrons, 0, {90, 95, 110, 105});
    b->Name = QStringLiteral("Hull");
    run.ShowMean = true;
    const QImage image = Render([&](QPainter &p, const QRect &r) { run.Draw(p, r, true); }, "run");
    const TChartGeometry g = TChartPainter::Layout(run.Model(), Canvas);
    const QColor grey(128, 128, 128), aqua(0, 255, 255);
    // Midpoints of segments of each batch's line.
    EXPECT_TRUE(ColourNear(image, g.XPixel(1.5), g.YPixel(0, 120), grey));
    EXPECT_TRUE(ColourNear(image, g.XPixel(3.5), g.YPixel(0, 140), grey));
    EXPECT_TRUE(ColourNear(image, g.XPixel(2.5), g.YPixel(0, 102.5), aqua));
    // Mean lines, two pixels wide, in the batch colour.
    EXPECT_TRUE(ColourNear(image, g.XPixel(5.5), g.YPixel(0, 100), aqua));
    // The bottom axis runs from 1 to 6 exactly.
    EXPECT_NEAR(g.XPixel(1), g.Plot.left(), 0.5);
    EXPECT_NEAR(g.XPixel(6), g.Plot.left() + g.Plot.width(), 0.5);
    // Labels under the bottom axis at 1.
    const QFontMetrics fm(TChartPainter::ChartFont(run.Model()));
    EXPECT_GT(DarkPixels(image, QRect(g.Plot.left() - 6, g.Plot.bottom() + 5, 12, fm.height())), 3);

    run.ChartType = 1;
    const QImage bars = Render([&](QPainter &p, const QRect &r) { run.Draw(p, r, true); }, "run-bars");
    const TChartGeometry gb = TChartPainter::Layout(run.Model(), Canvas);
    // Bars of the second batch drawn after the first: the full slot wide.
    EXPECT_EQ(bars.pixelColor(int(gb.XPixel(4)), int(gb.YPixel(0, 50))), aqua);
    EXPECT_EQ(bars.pixelColor(int(gb.XPixel(5)), int(gb.YPixel(0, 50))), grey);
}

// The vertical labels the layout measured are those the paint would make:
// drawn from the layout or made anew, the same picture, on every axis.
TEST(ChartPixels, VerticalLabelsOfTheLayoutAreThoseOfThePaint)
{
    TChartRun run;
    FillBatch(*run.Batches.Add(), buMicrons, 1, {100, 140, 120, 160});
    FillBatch(*run.Batches.Add(), buMils, 2, {3.1, 4.2, 5.3});
    run.Refresh();
    const TChartModel &m = run.Model();
    ASSERT_EQ(m.VerticalAxes.size(), 2u);
    const TChartGeometry measured = TChartPainter::Layout(m, Canvas);
    TChartGeometry bare = measured;
    bare.VerticalLabels.clear();
    bare.VerticalLabelWidths.clear();
    const QFontMetrics fm(TChartPainter::ChartFont(m));
    for (size_t a = 0; a < m.VerticalAxes.size(); ++a) {
        ASSERT_FALSE(measured.VerticalLabels[a].empty()) << a;
        for (size_t k = 0; k < measured.VerticalLabels[a].size(); ++k) {
            const double tick = std::ceil(measured.VerticalMin[a] / measured.VerticalIncrement[a] - 1e-9) + double(k);
            EXPECT_EQ(measured.VerticalLabels[a][k], TChartPainter::AxisLabelText(m.VerticalAxes[a], tick * measured.VerticalIncrement[a]));
            EXPECT_EQ(measured.VerticalLabelWidths[a][k], fm.horizontalAdvance(measured.VerticalLabels[a][k]));
        }
    }
    auto paint = [&](const TChartGeometry &g) {
        QImage image(Canvas, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        TChartPainter::Paint(p, m, Canvas, g, ChartThinLines(m, g));
        return image;
    };
    EXPECT_EQ(paint(measured), paint(bare));
}

TEST(ChartPixels, ThePlotStandsOnItsBackWallColour)
{
    for (const TChartColor wall : {clWhite, ChartRGB(220, 220, 220), clYellow}) {
        TChartModel m;
        m.BackWall = wall;
        m.Bottom.GridVisible = false;
        m.VerticalAxes[0].GridVisible = false;
        TChartSeries line;
        line.Kind = TChartSeriesKind::Line;
        line.Points = {{1, 10}, {2, 10}};
        m.Series.push_back(line);
        const TChartGeometry g = TChartPainter::Layout(m, Canvas);
        QImage image(Canvas, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            QPainter p(&image);
            TChartPainter::Paint(p, m, Canvas, g, ChartThinLines(m, g));
        }
        const QPoint inside(g.Plot.left() + g.Plot.width() / 3, g.Plot.top() + g.Plot.height() / 4);
        EXPECT_EQ(image.pixelColor(inside), ChartQColor(wall)) << std::hex << wall;
        EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)) << "the canvas around it";
    }
}

TEST(ChartPixels, ThreeDimensionalBarsAndTimeAxis)
{
    TChartHistogram h;
    FillBatch(h.Batch, buMicrons, 0, {95, 100, 105});
    h.View3D = true;
    const QImage image = Render([&](QPainter &p, const QRect &r) { h.Draw(p, r); }, "histogram-3d");
    const TChartGeometry g = TChartPainter::Layout(h.Model(), Canvas);
    ASSERT_GT(g.Depth, 4);
    // The full bar shows a darker side face right of its front.
    const double binPixels = g.XPixel(8) - g.XPixel(0);
    const int right = int(std::lround(g.XPixel(104) + binPixels * 0.35));
    const QColor side = image.pixelColor(right + g.Depth / 4, int(g.YPixel(0, 1)));
    EXPECT_LT(side.lightness(), Silver.lightness()) << side.name().toStdString();
    EXPECT_EQ(image.pixelColor(int(g.XPixel(104)), int(g.YPixel(0, 1))), Silver);

    // A run chart on time stamps labels its bottom axis with clock times.
    TChartRun run;
    TBatchItem *b = run.Batches.Add();
    FillBatch(*b, buMicrons, 0, {100, 140, 120, 160, 130, 150});
    b->TimeStampedReadings = true;
    for (int row = 0; row < b->Rows; ++row)
        b->SetTimeStamp(row, 45000.5 + row * 30.0 / 86400);
    const QImage timed = Render([&](QPainter &p, const QRect &r) { run.Draw(p, r, true); }, "run-time");
    const TChartGeometry gt = TChartPainter::Layout(run.Model(), Canvas);
    EXPECT_EQ(TChartPainter::AxisLabelText(run.Model().Bottom, 45000.5 + 90.0 / 86400), QStringLiteral("12:01:30"));
    const QFontMetrics fm(TChartPainter::ChartFont(run.Model()));
    EXPECT_GT(DarkPixels(timed, QRect(gt.Plot.left() - 20, gt.Plot.bottom() + 5, 40, fm.height())), 10);
    EXPECT_TRUE(ColourNear(timed, gt.XPixel(45000.5 + 15.0 / 86400), gt.YPixel(0, 120), QColor(128, 128, 128)));
}

TEST(ChartPixels, CanvasSizeOfATarget)
{
    // The longer side becomes 800; the other is rounded (histogram,
    // normal-probability, pie) or cut (run chart).
    struct Case
    {
        int w, h;
        bool truncate;
        QSize size;
    } cases[] = {
        {300, 199, false, {800, 531}}, {300, 199, true, {800, 530}}, {199, 300, false, {531, 800}},
        {199, 300, true, {530, 800}},  {400, 400, false, {800, 800}}, {1600, 100, true, {800, 50}},
        {0, 100, false, {}},           {100, -1, true, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChartCanvasSize(c.w, c.h, c.truncate), c.size) << c.w << "x" << c.h << (c.truncate ? " cut" : " rounded");
}
