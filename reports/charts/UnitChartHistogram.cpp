/*
 * Turns a batch into a chart model and paints it. The constructor fixes what never depends on the
 * batch; Refresh then empties the series, copies the public settings into the model, obtains the
 * bins and adds bars, sigma lines and normal curve. Draw runs Refresh itself, so changed settings
 * need no separate call before painting.
 */
#include "reports/charts/UnitChartHistogram.h"
#include "core/text/UnitPerformance.h"
#include "reports/charts/UnitBinLayout.h"
#include "reports/charts/UnitChartPainter.h"
#include "reports/charts/UnitChartSigmaLines.h"
#include "reports/charts/UnitChartStrings.h"
#include "reports/charts/UnitHistogramList.h"
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ChartHistogramImpl {

constexpr TSigmaLineSeries SigmaLines{TChartHistogram::HighLimitLine, TChartHistogram::LowLimitLine,
                                      TChartHistogram::PlusSigmaLine, TChartHistogram::MinusSigmaLine,
                                      TChartHistogram::MeanLine,      TChartHistogram::Labels};

} // namespace ChartHistogramImpl

TChartHistogram::TChartHistogram()
{
    using namespace ChartHistogramImpl;
    FModel.LegendAlignment = TLegendAlignment::Bottom;
    FModel.LegendStyle = TLegendStyle::Series;
    FModel.Bottom.MinorTicks = false;
    // The series must exist before they are indexed; later code refers to them by the enum's
    // positions, so the vector keeps this size.
    FModel.Series.resize(SeriesCount);
    TChartSeries &bars = FModel.Series[Bars];
    bars.Kind = TChartSeriesKind::Bar;
    bars.InLegend = false;
    bars.MarksVisible = true;
    bars.MarksArrowVisible = false;
    SetupSigmaLineSeries(FModel, SigmaLines, HighLimitLine, NormalCurve);
    // The bottom axis shows the bar texts, thinned so that they never overlap.
    FModel.Bottom.TextLabelSeries = Bars;
}

void TChartHistogram::ClearSeries()
{
    // Drops the points alone; the kinds and legend flags set by the constructor have to survive
    // each refresh.
    for (TChartSeries &s : FModel.Series)
        s.Points.clear();
}

bool TChartHistogram::Refresh()
{
    const TBatchItem &source = Shown ? *Shown : Batch;
    using namespace ChartHistogramImpl;
    // Emptied before the early return below, so a batch without a layout leaves no bars from the
    // previous one.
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
    FModel.Bottom.Title = source.GetUnitsShort();
    FModel.Bottom.ThinningFormat = source.GetReadingFormat();
    bars.BarWidthPercent = BarGap ? 70 : 100;

    THistogramList bins;
    // The cache finds its entry by NumberOfSdev alone, so SharedBins must have been filled from
    // this same source or be empty.
    const std::optional<TBinLayout> layout = LayoutAndCountBins(source, NumberOfSdev, bins, SharedBins);
    if (!layout)
        return false;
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

    // About a fifth of headroom over the tallest bar, as a whole number: 10 gives 12, but 2 gives
    // 2.4 and so 2.
    const double top = RoundEven(1.2 * largest);
    AddSigmaLines(FModel, SigmaLines, source, NumberOfSdev, 0, top);
    const double m = source.ToDisplayUnits(source.GetMean());
    const double s = source.ToDisplayUnitsDelta(source.GetStdDev());
    const int k = NumberOfSdev;

    // No curve when the k-sigma span is narrower than one bin: with k 3 and s 0.1 the span is 0.6,
    // enough for a width of 0.5 but not for 1. The test on s also keeps the divisions below from
    // dividing by zero.
    if (s != 0 && 2 * k * s >= layout->Width) {
        const double step = ((m + 3 * s) - (m - 3 * s)) / 50;
        // Density times bin width times readings gives the expected count per bin, the unit of the
        // bars. Width 0.5 and 100 readings give 50, so with s 1 the curve peaks near 19.9.
        const double scale = layout->Width * source.Readings;
        const double root2Pi = std::sqrt(2.0 * M_PI);
        // The step is 0.12 s, so the curve runs from m - 3.36 s to m + 3.24 s, whatever k is.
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
