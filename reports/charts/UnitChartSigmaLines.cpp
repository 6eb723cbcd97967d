/*
 * Styles and fills the series that mark a batch's limits and sigma distances on a chart.
 * SetupSigmaLineSeries sets kinds, colours and titles, and AddSigmaLines then appends the points
 * of one batch. Both index model.Series directly, so those series have to exist before either
 * call.
 */
#include "reports/charts/UnitChartSigmaLines.h"
#include "core/text/UnitPerformance.h"
#include "reports/charts/UnitChartStrings.h"

namespace ChartSigmaLinesImpl {

QString Spaced(const TResStringRec &res)
{
    return QStringLiteral("   ") + LoadResStringCached(res) + QStringLiteral("   ");
}

// The number replaces the %d in the loaded text, so the built-in "+%dx" with k = 3 becomes "+3x".
QString FormatSigmas(const TResStringRec &res, int k)
{
    QString text = LoadResStringCached(res);
    return text.replace(QLatin1String("%d"), QString::number(k));
}

} // namespace ChartSigmaLinesImpl

void SetupSigmaLineSeries(TChartModel &model, const TSigmaLineSeries &series, int firstLine, int lastLine)
{
    using namespace ChartSigmaLinesImpl;
    // This loop comes first because the limit lines may lie inside the range, and their green and
    // red must overwrite the lime.
    for (int i = firstLine; i <= lastLine; ++i) {
        model.Series[size_t(i)].Kind = TChartSeriesKind::Line;
        model.Series[size_t(i)].Colour = clLime;
        model.Series[size_t(i)].InLegend = false;
    }
    model.Series[size_t(series.HighLimit)].Title = Spaced(ChartStrings::SHighLimit);
    model.Series[size_t(series.HighLimit)].Colour = clGreen;
    model.Series[size_t(series.LowLimit)].Title = Spaced(ChartStrings::SLowLimit);
    model.Series[size_t(series.LowLimit)].Colour = clRed;
    TChartSeries &labels = model.Series[size_t(series.Labels)];
    labels.Kind = TChartSeriesKind::Point;
    labels.InLegend = false;
    labels.PointerVisible = false;
    labels.MarksVisible = true;
}

void AddSigmaLines(TChartModel &model, const TSigmaLineSeries &series, const TBatchItem &batch, int k, double yLow,
                   double yHigh)
{
    using namespace ChartSigmaLinesImpl;
    auto vertical = [&](int index, double x) {
        model.Series[size_t(index)].Points.push_back({x, yLow});
        model.Series[size_t(index)].Points.push_back({x, yHigh});
    };
    // Set here because it depends on the batch: a limit that is not applied gets neither points
    // nor a legend entry.
    model.Series[size_t(series.HighLimit)].InLegend = batch.HighLimitApplied;
    model.Series[size_t(series.LowLimit)].InLegend = batch.LowLimitApplied;
    if (batch.HighLimitApplied)
        vertical(series.HighLimit, batch.ToDisplayUnits(batch.HighLimit));
    if (batch.LowLimitApplied)
        vertical(series.LowLimit, batch.ToDisplayUnits(batch.LowLimit));

    const double m = batch.ToDisplayUnits(batch.GetMean());
    // The deviation is a distance, not a position, hence the delta conversion. With m = 10, s =
    // 0.5 and k = 3 the lines stand at 11.5 and 8.5.
    const double s = batch.ToDisplayUnitsDelta(batch.GetStdDev());
    vertical(series.PlusSigma, m + k * s);
    vertical(series.MinusSigma, m - k * s);
    if (series.Mean >= 0)
        vertical(series.Mean, m);
    auto label = [&](double x, const QString &text) {
        TChartPoint p;
        p.X = x;
        p.Y = yHigh;
        p.Text = text;
        p.Mark = text;
        model.Series[size_t(series.Labels)].Points.push_back(p);
    };
    label(m + k * s, FormatSigmas(ChartStrings::SPlusSigmas, k));
    label(m - k * s, FormatSigmas(ChartStrings::SMinusSigmas, k));
    if (series.Mean >= 0)
        label(m, LoadResStringCached(ChartStrings::SMean));
}
