/*
 * Builds a normal-probability plot from the same bins the histogram uses. Refresh puts a text for
 * each bin on the bottom axis, plots the cumulative share of the inner bins against sigma, and
 * adds the limit and sigma lines. FitLine then runs a line through those points, and ClipLine cuts
 * it to the bin range and to -4 to 4 sigma. Draw refreshes first and paints only when there is a
 * layout.
 */
#include "reports/charts/UnitChartLogNormal.h"
#include "core/text/UnitPerformance.h"
#include "reports/charts/UnitBinLayout.h"
#include "reports/charts/UnitChartPainter.h"
#include "reports/charts/UnitChartSigmaLines.h"
#include "reports/charts/UnitChartStrings.h"
#include "reports/charts/UnitHistogramList.h"
#include <QPainter>

namespace ChartLogNormalImpl {

// The entries go by position. The -1 stands where the histogram gives its MeanLine, since this
// chart has no series for the mean.
constexpr TSigmaLineSeries SigmaLines{TChartLogNormal::HighLimitLine, TChartLogNormal::LowLimitLine,
                                      TChartLogNormal::PlusSigmaLine, TChartLogNormal::MinusSigmaLine,
                                      -1,                              TChartLogNormal::Labels};

// Single bits, so that one code can name two sides at once and two codes can be compared with &
// and |.
enum : int { Bottom = 1, Top = 2, Right = 4, Left = 8 };

// Returns 0 for a point inside or exactly on an edge. A point left of and above the rectangle
// gives 8 + 2 = 10.
int OutCode(QPointF p, double left, double bottom, double right, double top)
{
    int code = 0;
    if (p.y() < bottom)
        code |= Bottom;
    else if (p.y() > top)
        code |= Top;
    if (p.x() > right)
        code |= Right;
    else if (p.x() < left)
        code |= Left;
    return code;
}

} // namespace ChartLogNormalImpl

TFitLine FitLine(const std::vector<TChartPoint> &points)
{
    TFitLine fit;
    const double n = double(points.size());
    // Leaves slope and intercept at 0 before n, which is 0 here, is used as a divisor.
    if (points.empty())
        return fit;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const TChartPoint &p : points) {
        sx += p.X;
        sy += p.Y;
        sxx += p.X * p.X;
        sxy += p.X * p.Y;
    }
    // The variance of x; the slope is the covariance over it. For (1,2), (2,4), (3,6) it is 14/3 -
    // 4 = 0.667, the covariance is 28/3 - 8 = 1.333, so the slope is 2 and the intercept 0. With
    // one point the slope is 0 and the line is level through it.
    const double v = sxx / n - (sx / n) * (sx / n);
    fit.Slope = v != 0 ? (sxy / n - (sx / n) * (sy / n)) / v : 0;
    fit.Intercept = sy / n - fit.Slope * sx / n;
    return fit;
}

// Moves the ends in place, so a and b may be changed even when the result is false. With x 0 to 10
// and y -4 to 4, the segment (0,-8)-(10,8) becomes (2.5,-4)-(7.5,4).
bool ClipLine(QPointF &a, QPointF &b, double left, double bottom, double right, double top)
{
    using namespace ChartLogNormalImpl;
    int codeA = OutCode(a, left, bottom, right, top);
    int codeB = OutCode(b, left, bottom, right, top);
    // Each pass moves one outside end onto one edge, and a few passes are enough; the bound stops
    // the loop should rounding keep an end outside.
    for (int guard = 0; guard < 16; ++guard) {
        if ((codeA | codeB) == 0)
            return true;
        // Both ends lie beyond the same side, so no part of the segment can cross the rectangle.
        // Past this test the ends differ in the coordinate being cut, which keeps the divisors
        // below from being 0.
        if ((codeA & codeB) != 0)
            return false;
        const int out = codeA != 0 ? codeA : codeB;
        double x = 0, y = 0;
        if (out & Bottom) {
            x = a.x() + (b.x() - a.x()) * (bottom - a.y()) / (b.y() - a.y());
            y = bottom;
        } else if (out & Top) {
            x = a.x() + (b.x() - a.x()) * (top - a.y()) / (b.y() - a.y());
            y = top;
        } else if (out & Right) {
            y = a.y() + (b.y() - a.y()) * (right - a.x()) / (b.x() - a.x());
            x = right;
        } else {
            y = a.y() + (b.y() - a.y()) * (left - a.x()) / (b.x() - a.x());
            x = left;
        }
        if (out == codeA) {
            a = QPointF(x, y);
            codeA = OutCode(a, left, bottom, right, top);
        } else {
            b = QPointF(x, y);
            codeB = OutCode(b, left, bottom, right, top);
        }
    }
    return (codeA | codeB) == 0;
}

TChartLogNormal::TChartLogNormal()
{
    using namespace ChartLogNormalImpl;
    FModel.Bottom.MinorTicks = false;
    FModel.VerticalAxes[0].GridVisible = true;
    FModel.Series.resize(SeriesCount);
    TChartSeries &axisLabels = FModel.Series[AxisLabels];
    axisLabels.Kind = TChartSeriesKind::Bar;
    // Bars without colour and of height 0: the series exists to carry the axis texts, because
    // Points leaves out some bins and could not label them all.
    axisLabels.Colour = ChartNoColour;
    axisLabels.InLegend = false;
    TChartSeries &points = FModel.Series[Points];
    points.Kind = TChartSeriesKind::Point;
    points.InLegend = false;
    SetupSigmaLineSeries(FModel, SigmaLines, HighLimitLine, FittedLine);
    FModel.Bottom.TextLabelSeries = AxisLabels;
}

bool TChartLogNormal::Refresh()
{
    const TBatchItem &source = Shown ? *Shown : Batch;
    using namespace ChartLogNormalImpl;
    for (TChartSeries &s : FModel.Series)
        s.Points.clear();
    TChartSeries &points = FModel.Series[Points];
    points.Colour = PointColor;
    FModel.LegendVisible = ShowLegend;
    FModel.View3D = View3D;
    FModel.Chart3DPercent = 5;
    FModel.VerticalAxes[0].GridVisible = Grid;
    FModel.Bottom.GridVisible = Grid;
    FModel.FontName = FontName;
    FModel.VerticalAxes[0].Title = LoadResStringCached(ChartStrings::SSigmas);
    FModel.VerticalAxes[0].TitleAngle = 90;
    FModel.Bottom.Title = source.GetUnitsShort();
    FModel.Bottom.ThinningFormat = source.GetReadingFormat();
    points.MarksVisible = ShowPercentages;
    points.MarksArrowVisible = false;
    points.ArrowLength = 8;

    THistogramList bins;
    const std::optional<TBinLayout> layout = LayoutAndCountBins(source, NumberOfSdev, bins, SharedBins);
    if (!layout)
        return false;
    const std::int32_t total = bins.TotalCount();
    for (int i = 0; i < bins.Count(); ++i) {
        const double c = layout->Centre(i);
        TChartPoint label;
        label.X = c;
        label.Y = 0;
        label.Text = FormatChartValue(layout->UncappedLabelFormat, c);
        FModel.Series[AxisLabels].Points.push_back(label);
        const std::int32_t cumulative = bins.CumulativeCount(i);
        // A share of 0 or 1 has no finite sigma on the normal scale. With cumulative counts 0, 3,
        // 8, 10, 10, only the bins at 3 and 8 get a point.
        if (cumulative != 0 && cumulative != total) {
            TChartPoint p;
            p.X = c;
            p.Y = bins.Sigma(i);
            p.Text = FormatChartValue(QStringLiteral("%.1f"), bins.CumulativeFraction(i) * 100) + QLatin1Char('%');
            p.Mark = p.Text;
            points.Points.push_back(p);
        }
    }

    AddSigmaLines(FModel, SigmaLines, source, NumberOfSdev, -4, 4);

    // When no bin has a share strictly between 0 and 1 there is nothing to fit; the chart still
    // counts as shown, with its axis texts and no fitted line.
    if (!points.Points.empty()) {
        const TFitLine fit = FitLine(points.Points);
        const double x0 = layout->Origin;
        const double x1 = layout->Origin + layout->BinCount * layout->Width;
        QPointF a(x0, fit.Slope * x0 + fit.Intercept);
        QPointF b(x1, fit.Slope * x1 + fit.Intercept);
        // The same -4 to 4 as the sigma lines above, so a steep fit ends at the plot's edge.
        if (ClipLine(a, b, x0, -4, x1, 4)) {
            FModel.Series[FittedLine].Points.push_back({a.x(), a.y()});
            FModel.Series[FittedLine].Points.push_back({b.x(), b.y()});
        }
    }
    return true;
}

void TChartLogNormal::Draw(QPainter &painter, const QRect &r)
{
    if (!Refresh())
        return;
    const QSize canvas = ChartCanvasSize(r.width(), r.height(), false);
    if (canvas.isEmpty())
        return;
    DrawScaled(painter, r, canvas, [this, canvas](QPainter &p) { TChartPainter::Paint(p, FModel, canvas); });
}
