/*
 * Turns one batch's readings into a pie model and paints it. Refresh has the readings counted into
 * bins, sorts the bins by count and adds a slice for each that holds readings. Draw sizes the
 * logical canvas, runs Refresh and hands the model to the painter, so the slices are counted again
 * on every paint.
 */
#include "reports/charts/UnitChartPie.h"
#include "core/text/UnitPerformance.h"
#include "reports/charts/UnitBinLayout.h"
#include "reports/charts/UnitChartPainter.h"
#include "reports/charts/UnitChartStrings.h"
#include "reports/charts/UnitHistogramList.h"
#include <QPainter>
#include <cmath>

// At 600 x 800 with a legend, 600 - 250 leaves 350, which is not above 350, so the labels go;
// without the legend they stay.
bool PieMarksAllowed(int width, int height, bool legendVisible)
{
    if (height > width)
        return width - (legendVisible ? 250 : 0) > 350;
    return height > 350;
}

TChartPie::TChartPie()
{
    FModel.LegendStyle = TLegendStyle::Values;
    FModel.LegendAlignment = TLegendAlignment::Right;
    FModel.LegendRightPercent = true;
    FModel.Series.resize(1);
    TChartSeries &pie = FModel.Series.front();
    pie.Kind = TChartSeriesKind::Pie;
    pie.InLegend = true;
    pie.ArrowLength = 8;
}

bool TChartPie::Refresh()
{
    const TBatchItem &source = Shown ? *Shown : Batch;
    TChartSeries &pie = FModel.Series.front();
    pie.Points.clear();
    FModel.LegendVisible = ShowLegend;
    FModel.View3D = View3D;
    FModel.Chart3DPercent = 5;
    FModel.FontName = FontName;
    pie.Circled = CirclePie;
    pie.MarksVisible = ShowLabels && PieMarksAllowed(ChartSize.width(), ChartSize.height(), ShowLegend);
    pie.MarksArrowVisible = pie.MarksVisible;

    THistogramList bins;
    const std::optional<TBinLayout> layout = LayoutAndCountBins(source, NumberOfSdev, bins, SharedBins);
    // Without a layout the pie stays empty, since the old slices are already cleared.
    if (!layout)
        return false;
    bins.SortByCount();
    const QString format = source.GetReadingFormat();
    const QString caption = LoadResStringCached(ChartStrings::SPieRange);
    const double total = bins.TotalCount();
    int grey = 240;
    for (int i = 0; i < bins.Count(); ++i) {
        const THistogramItem *bin = bins.GetItem(i);
        if (bin->Count <= 0)
            continue;
        const QString lower = FormatChartValue(format, bin->LowerEdge);
        const QString upper = FormatChartValue(format, bin->LowerEdge + layout->Width);
        TChartPoint p;
        p.Y = bin->Count;
        p.X = pie.Points.size();
        if (ColourSegments) {
            p.Colour = ChartAutoColour;
        } else {
            p.Colour = ChartRGB(grey, grey, grey);
            // Ten greys, 240 down to 60, then from 240 again; skipped bins use none up.
            grey -= 20;
            if (grey <= 50)
                grey = 240;
        }
        QString text = caption;
        const int first = int(text.indexOf(QLatin1String("%s")));
        if (first >= 0)
            text.replace(first, 2, lower);
        // The search resumes after the inserted lower edge, so nothing within that text is taken
        // for the second placeholder.
        const int second = int(text.indexOf(QLatin1String("%s"), first >= 0 ? first + lower.size() : 0));
        if (second >= 0)
            text.replace(second, 2, upper);
        p.Text = text;
        // Slice text and its share, as the marks show them.
        p.Mark = text + QLatin1Char(' ') + FormatChartValue(QStringLiteral("%.0f"), p.Y / total * 100) + QStringLiteral(" %");
        pie.Points.push_back(p);
    }
    return true;
}

void TChartPie::Draw(QPainter &painter, const QRect &r)
{
    const QSize canvas = ChartCanvasSize(r.width(), r.height(), false);
    if (canvas.isEmpty())
        return;
    // Must precede Refresh, which decides from this size whether the slices get labels.
    ChartSize = canvas;
    if (!Refresh())
        return;
    DrawScaled(painter, r, canvas, [this, canvas](QPainter &p) { TChartPainter::Paint(p, FModel, canvas); });
}
