#include "reports/charts/UnitChartHistogram.h"
#include "core/UnitPerformance.h"
#include "reports/charts/UnitBinLayout.h"
#include "reports/charts/UnitChartPainter.h"
#include "reports/charts/UnitChartStrings.h"
#include "reports/charts/UnitHistogramList.h"
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ChartHistogramImpl {

QString Spaced(const TResStringRec &res)
{
    return QStringLiteral("   ") + LoadResStringCached(res) + QStringLiteral("   ");
}

QString FormatSigmas(const TResStringRec &res, int k)
{
    QString text = LoadResStringCached(res);
    return text.replace(QLatin1String("%d"), QString::number(k));
}

} // namespace ChartHistogramImpl

TChartHistogram::TChartHistogram()
{
    using namespace ChartHistogramImpl;
    FModel.LegendAlignment = TLegendAlignment::Bottom;
    FModel.LegendStyle = TLegendStyle::Series;
    FModel.Bottom.MinorTicks = false;
    FModel.Series.resize(SeriesCount);
    TChartSeries &bars = FModel.Series[Bars];
    bars.Kind = TChartSeriesKind::Bar;
    bars.InLegend = false;
    bars.MarksVisible = true;
    bars.MarksArrowVisible = false;
    for (int i = HighLimitLine; i <= NormalCurve; ++i) {
        FModel.Series[size_t(i)].Kind = TChartSeriesKind::Line;
        FModel.Series[size_t(i)].Colour = clLime;
        FModel.Series[size_t(i)].InLegend = false;
    }
    FModel.Series[HighLimitLine].Title = Spaced(ChartStrings::SHighLimit);
    FModel.Series[HighLimitLine].Colour = clGreen;
    FModel.Series[LowLimitLine].Title = Spaced(ChartStrings::SLowLimit);
    FModel.Series[LowLimitLine].Colour = clRed;
    TChartSeries &labels = FModel.Series[Labels];
    labels.Kind = TChartSeriesKind::Point;
    labels.InLegend = false;
    labels.PointerVisible = false;
    labels.MarksVisible = true;
    // The bottom axis shows the bar texts, thinned so that they never overlap.
    FModel.Bottom.TextLabelSeries = Bars;
}

void TChartHistogram::ClearSeries()
{
    for (TChartSeries &s : FModel.Series)
        s.Points.clear();
}

bool TChartHistogram::Refresh()
{
    using namespace ChartHistogramImpl;
    ClearSeries();
    TChartSeries &bars = FModel.Series[Bars];
    bars.Colour = BarColor;
    FModel.LegendVisible = ShowLegend;
    FModel.View3D = View3D;
    FModel.Chart3DPercent = 5;
    FModel.VerticalAxes[0].GridVisible = Grid;
    FModel.Bottom.GridVisible = Grid;
    bars.MarksFrame = ShowMarkFrame;
    bars.MarksTransparent = !ShowMarkFrame;
    bars.MarksBackColour = clWhite;
    FModel.FontName = FontName;
    FModel.VerticalAxes[0].Title = LoadResStringCached(ChartStrings::SFrequency);
    FModel.VerticalAxes[0].TitleAngle = 90;
    FModel.Bottom.Title = Batch.GetUnitsShort();
    FModel.Bottom.ThinningFormat = Batch.GetReadingFormat();
    bars.BarWidthPercent = BarGap ? 70 : 100;

    const std::optional<TBinLayout> layout = ComputeBinLayout(Batch, NumberOfSdev);
    if (!layout)
        return false;
    THistogramList bins;
    CountReadingsIntoBins(Batch, *layout, bins);
    std::int32_t largest = 0;
    for (int i = 0; i < bins.Count(); ++i)
        largest = std::max(largest, bins.GetItem(i)->Count);
    for (int i = 0; i < bins.Count(); ++i) {
        TChartPoint p;
        p.X = layout->Centre(i);
        p.Y = bins.GetItem(i)->Count;
        p.Text = FormatChartValue(layout->LabelFormat, p.X);
        // An empty bin has a bar of height 0 and no mark.
        p.Mark = p.Y == 0 ? QString() : FormatChartValue(QStringLiteral("%.0f"), p.Y);
        bars.Points.push_back(p);
    }

    const double top = RoundEven(1.2 * largest);
    auto vertical = [&](int series, double x) {
        FModel.Series[size_t(series)].Points.push_back({x, 0});
        FModel.Series[size_t(series)].Points.push_back({x, top});
    };
    FModel.Series[HighLimitLine].InLegend = Batch.HighLimitApplied;
    FModel.Series[LowLimitLine].InLegend = Batch.LowLimitApplied;
    if (Batch.HighLimitApplied)
        vertical(HighLimitLine, Batch.ToDisplayUnits(Batch.HighLimit));
    if (Batch.LowLimitApplied)
        vertical(LowLimitLine, Batch.ToDisplayUnits(Batch.LowLimit));

    const double m = Batch.ToDisplayUnits(Batch.GetMean());
    const double s = Batch.ToDisplayUnitsDelta(Batch.GetStdDev());
    const int k = NumberOfSdev;
    vertical(PlusSigmaLine, m + k * s);
    vertical(MinusSigmaLine, m - k * s);
    vertical(MeanLine, m);
    auto label = [&](double x, const QString &text) {
        TChartPoint p;
        p.X = x;
        p.Y = top;
        p.Text = text;
        p.Mark = text;
        FModel.Series[Labels].Points.push_back(p);
    };
    label(m + k * s, FormatSigmas(ChartStrings::SPlusSigmas, k));
    label(m - k * s, FormatSigmas(ChartStrings::SMinusSigmas, k));
    label(m, LoadResStringCached(ChartStrings::SMean));

    if (s != 0 && 2 * k * s >= layout->Width) {
        const double step = ((m + 3 * s) - (m - 3 * s)) / 50;
        const double scale = layout->Width * Batch.Readings;
        const double root2Pi = std::sqrt(2.0 * M_PI);
        for (int j = -3; j <= 52; ++j) {
            const double x = m - 3 * s + j * step;
            const double z = (x - m) * (x - m) / (2 * s * s);
            // 2.7182, not e: the curve the program has always drawn.
            const double y = std::pow(2.7182, -z) / (s * root2Pi) * scale;
            FModel.Series[NormalCurve].Points.push_back({x, y});
        }
    }
    return true;
}

void TChartHistogram::Draw(QPainter &painter, const QRect &r)
{
    if (!Refresh())
        return;
    const QSize canvas = ChartCanvasSize(r.width(), r.height(), false);
    if (canvas.isEmpty())
        return;
    DrawScaled(painter, r, canvas, [this, canvas](QPainter &p) { TChartPainter::Paint(p, FModel, canvas); });
}
