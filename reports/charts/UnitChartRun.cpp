/*
 * Builds a chart of readings in sequence, as lines or bars, for one or more batches, and paints
 * it. Refresh rebuilds the whole model: it groups the batches by unit, one vertical axis a unit,
 * fills their points while tracking ranges, adds mean and limit lines, then sets the axis ranges
 * from what was gathered. The order matters, because the added lines need the span of the readings
 * and the axes need the limits too. Draw refreshes on request and paints the model through the
 * shared painter.
 */
#include "reports/charts/UnitChartRun.h"
#include "core/text/UnitPerformance.h"
#include "reports/charts/UnitBinLayout.h"
#include "reports/charts/UnitChartPainter.h"
#include "reports/charts/UnitChartStrings.h"
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>

namespace ChartRunImpl {

// What one vertical axis gathers from the batches sharing its unit. Max and Min start at opposite
// infinities, so the first value taken sets both.
struct TUnitAxis
{
    QString Short;
    QString Long;
    double Max = -std::numeric_limits<double>::infinity();
    double Min = std::numeric_limits<double>::infinity();
    int PointCount = 0;
    int Resolution = 0;
    bool HasPoints = false;
    // Widens the range but leaves HasPoints alone: a limit line makes room for itself without
    // counting as a reading.
    void Take(double v)
    {
        Max = std::max(Max, v);
        Min = std::min(Min, v);
    }
};

// The measuring canvas: Arial, 8 points.
QFontMetrics MeasuringMetrics()
{
    // 8 points at 96 dots per inch are 10.7 pixels, hence 11; a size in pixels does not vary with
    // the screen's resolution.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    return QFontMetrics(font);
}

// An index other than 0 or 1 means no rule, and the batch is then not asked.
bool RuleApplied(const TBatchItem &b, int which)
{
    return (which == 0 || which == 1) && b.GetRuleLimitApplied(which);
}

} // namespace ChartRunImpl

// Any index but 1 reads as a line chart, the same test Refresh makes on ChartType.
QString ChartRunTypeName(int index)
{
    return LoadResStringCached(index == 1 ? ChartStrings::SChartTypeBar : ChartStrings::SChartTypeLine);
}

TChartColor ChartRunLineColour(int batchIndex)
{
    // The double modulo keeps negative indexes inside the table: -1 gives -1, then 7, the last
    // colour; 8 gives 0, the first again.
    static constexpr TChartColor table[8] = {0x808080, 0xFFFF00, 0xFF00FF, 0x808000, 0x0000FF, 0x00FF00, 0x00FFFF, 0x000080};
    return table[((batchIndex % 8) + 8) % 8];
}

TChartRun::TChartRun() = default;

void TChartRun::Refresh()
{
    using namespace ChartRunImpl;
    const QFontMetrics measure = MeasuringMetrics();
    // The reading lines' points are refilled in place: a batch of 100 000
    // readings is then neither freed nor made and default-filled again on
    // every refresh. Only their X and Y are ever set, so a kept point holds
    // nothing of the batch it showed before once those are written.
    std::vector<std::vector<TChartPoint>> kept;
    // FBatchAxis still has one entry per batch of the previous refresh, so this takes the reading
    // series, which come first, and leaves the mean and limit lines. It has to run before the
    // model is replaced.
    for (size_t i = 0; i < FBatchAxis.size() && i < FModel.Series.size(); ++i)
        kept.push_back(std::move(FModel.Series[i].Points));
    FModel = TChartModel{};
    FBatchAxis.clear();
    FModel.FontName = FontName;
    FModel.BackWall = clWhite;
    FModel.View3D = View3D;
    FModel.LegendVisible = ShowLegend;
    FModel.MarginTop = 10;
    FModel.MarginRight = 10;
    FModel.MarginBottom = 10;
    FModel.Bottom.Title = LoadResStringCached(ChartStrings::SReading);
    FModel.Bottom.GridVisible = Grid;

    // Shown wins over Batches whenever it holds anything.
    std::vector<const TBatchItem *> charted = Shown;
    if (charted.empty())
        for (int i = 0; i < Batches.Count(); ++i)
            charted.push_back(Batches.GetItem(i));
    const int count = int(charted.size());
    // One batch without time stamps puts the whole chart on reading numbers. With no batches at
    // all this is true, and the bottom axis ends up on its empty day.
    const bool timeMode = std::all_of(charted.begin(), charted.end(), [](const TBatchItem *b) { return b->TimeStampedReadings; });
    if (timeMode) {
        FModel.Bottom.DateTime = true;
        FModel.Bottom.DateTimeFormat = QStringLiteral("hh:mm:ss");
    }
    const bool bars = ChartType == 1;

    // Series per batch, and the distinct units in order of first appearance.
    std::vector<TUnitAxis> units;
    FModel.Series.resize(size_t(count));
    FBatchAxis.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const TBatchItem *b = charted[size_t(i)];
        TChartSeries &s = FModel.Series[size_t(i)];
        s.Kind = bars ? TChartSeriesKind::Bar : TChartSeriesKind::Line;
        s.XDateTime = timeMode;
        const QString unit = b->GetUnitsShort();
        // Units are told apart by their short name alone; the long name in the axis title comes
        // from the first batch that has it.
        if (std::none_of(units.begin(), units.end(), [&](const TUnitAxis &u) { return u.Short == unit; })) {
            TUnitAxis u;
            u.Short = unit;
            u.Long = b->GetUnitsLong();
            units.push_back(u);
        }
    }
    // Appended empty now, so that the mean of batch i sits at count + i; filled once every reading
    // has been seen, as the lines span the full width.
    if (ShowMean)
        for (int i = 0; i < count; ++i) {
            TChartSeries mean;
            mean.Kind = TChartSeriesKind::Line;
            FModel.Series.push_back(mean);
        }

    double earliest = std::numeric_limits<double>::infinity();
    double latest = -std::numeric_limits<double>::infinity();
    int largestPointCount = 0;
    int offset = 0, width = 0;
    FModel.VerticalAxes.assign(units.size(), TChartAxis{});
    for (size_t k = 0; k < units.size(); ++k) {
        TUnitAxis &u = units[k];
        TChartAxis &axis = FModel.VerticalAxes[k];
        axis.GridVisible = false;
        axis.Title = QStringLiteral("%1 (%2)").arg(u.Long, u.Short);
        axis.TitleAngle = 90;
        axis.LabelFormat = QStringLiteral("0.000");
        axis.Increment = 0.001;
        // Each axis moves left by the label width of the one before: with widths 60 and 50 the
        // offsets are 0 and -60.
        offset -= width;
        axis.Offset = offset;
        width = 0;
        // Greys restart on each axis and run 200, 160, 120, 80 before repeating.
        int grey = 200;
        for (int i = 0; i < count; ++i) {
            const TBatchItem *b = charted[size_t(i)];
            if (b->GetUnitsShort() != u.Short)
                continue;
            FBatchAxis[size_t(i)] = int(k);
            TChartSeries &s = FModel.Series[size_t(i)];
            s.VerticalAxis = int(k);
            s.Title = QStringLiteral("%1 (%2)").arg(b->GetTitle(), u.Short);
            if (bars) {
                s.BarOutline = false;
                s.BarWidthPercent = 100;
            }
            if (ColourLines) {
                s.Colour = ChartRunLineColour(i);
            } else {
                s.Colour = ChartRGB(grey, grey, grey);
                grey -= 40;
                if (grey <= 40)
                    grey = 200;
            }
            u.Resolution = std::max(u.Resolution, b->BatchResolution);
            // Sized first and filled in place: a batch of 100 000 readings
            // makes no point twice.
            // The values are converted for display all at once.
            // Every value is written and only the counted ones kept: no
            // branch per reading.
            const std::unique_ptr<double[]> values(new double[size_t(std::max(1, b->Rows))]);
            int n = 0;
            for (int row = 0; row < b->Rows; ++row) {
                // The slot moves on only after a counted reading, so an uncounted one is
                // overwritten by the next. Readings 5, 7, 9 with 7 uncounted leave 5, 9 and n = 2.
                values[size_t(n)] = b->GetReading(row);
                n += b->IsCounted(row);
            }
            b->ToDisplayUnits(values.get(), size_t(n));
            // Takes back the point buffer of the batch formerly at this index; resizing then
            // reuses its memory where it is large enough.
            if (size_t(i) < kept.size())
                s.Points = std::move(kept[size_t(i)]);
            s.Points.resize(size_t(n));
            TChartPoint *point = s.Points.data();
            // A line's extent is measured as it is filled, sparing the
            // painter's layout a second walk over every point. Ranges are
            // kept in locals, which the stores into the points cannot touch,
            // and merged once the batch is done.
            TChartExtent extent;
            double low = std::numeric_limits<double>::infinity();
            double high = -std::numeric_limits<double>::infinity();
            double first = std::numeric_limits<double>::infinity();
            double last = -std::numeric_limits<double>::infinity();
            double before = -std::numeric_limits<double>::infinity();
            int shown = 0;
            // Numbered points take their rows from the values alone.
            const int lastRow = timeMode ? b->Rows : n;
            // Time stamps are looked up by row, so time mode walks all rows and skips the
            // uncounted ones again. The values are already packed, hence their separate index,
            // shown.
            for (int row = 0; row < lastRow; ++row) {
                if (timeMode && !b->IsCounted(row))
                    continue;
                const double y = values[size_t(shown)];
                ++shown;
                const double x = timeMode ? b->GetTimeStamp(row) : double(shown);
                high = std::max(high, y);
                low = std::min(low, y);
                if (timeMode) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
                // Once an x falls below the one before it, this stays false for the rest of the
                // batch.
                extent.XInOrder = extent.XInOrder && x >= before;
                before = x;
                // Infinite or NaN coordinates stay out of the extent, though their points are
                // still stored.
                if (std::isfinite(x)) {
                    extent.MinX = std::min(extent.MinX, x);
                    extent.MaxX = std::max(extent.MaxX, x);
                }
                if (std::isfinite(y)) {
                    extent.MinY = std::min(extent.MinY, y);
                    extent.MaxY = std::max(extent.MaxY, y);
                }
                point->X = x;
                point->Y = y;
                ++point;
            }
            u.Max = std::max(u.Max, high);
            u.Min = std::min(u.Min, low);
            earliest = std::min(earliest, first);
            latest = std::max(latest, last);
            // Bars also need the least gap between readings: measured with
            // the rest below.
            if (!bars) {
                extent.Count = s.Points.size();
                s.Extent = extent;
            }
            u.HasPoints = u.HasPoints || n > 0;
            u.PointCount = n;
            largestPointCount = std::max(largestPointCount, n);
        }
        if (u.HasPoints) {
            // The greatest reading at three decimals plus four wide letters as padding is the room
            // this axis takes from the next.
            const QString widest = FormatChartValue(QStringLiteral("%.3f"), u.Max) + QStringLiteral("MMMM");
            width = std::max(width, measure.horizontalAdvance(widest));
        }
    }

    // A level line takes two points. Numbered charts run it from 0 to one past the last reading,
    // beyond both ends of the bottom axis, so it crosses the whole plot.
    auto horizontal = [&](TChartSeries &s, double v) {
        if (timeMode && !(earliest <= latest)) {
            // No reading to span: the empty day the bottom axis shows.
            s.Points.push_back({39448, v});
            s.Points.push_back({39449, v});
        } else if (timeMode) {
            s.Points.push_back({earliest, v});
            s.Points.push_back({latest, v});
        } else {
            s.Points.push_back({0, v});
            s.Points.push_back({double(largestPointCount + 1), v});
        }
    };
    if (ShowMean)
        for (int i = 0; i < count; ++i) {
            const TBatchItem *b = charted[size_t(i)];
            TChartSeries &mean = FModel.Series[size_t(count + i)];
            // A mean shares its batch's axis and colour, which ties the two together, as it has no
            // legend entry of its own.
            mean.VerticalAxis = FBatchAxis[size_t(i)];
            mean.Colour = FModel.Series[size_t(i)].Colour;
            mean.PenWidth = 2;
            mean.InLegend = false;
            horizontal(mean, b->ToDisplayUnits(b->GetMean()));
        }

    // Limit lines are drawn for a single batch only, so there is exactly one unit and they all
    // belong to axis 0.
    if (count == 1) {
        const TBatchItem *b = charted.front();
        TUnitAxis &u = units[0];
        // When both settings name the same rule, the second line would cover the first, so it is
        // left out.
        const bool secondDiffers = PercentOfValuesWhich != PercentOfLimitWhich;
        struct TLimitLine
        {
            TResStringRec Title;
            TChartColor Colour;
            bool InLegend;
            bool HasPoints;
            double Value;
        };
        // The rule's limit is scaled by PercentOfLow before conversion to display units; the 0 for
        // a rule not applied is never plotted.
        auto ruleValue = [&](int which) { return RuleApplied(*b, which) ? b->ToDisplayUnits(b->GetRuleLimit(which) * PercentOfLow) : 0.0; };
        const TLimitLine lines[5] = {
            {ChartStrings::SHighLimit, clGreen, b->HighLimitApplied, b->HighLimitApplied, b->ToDisplayUnits(b->HighLimit)},
            {ChartStrings::SNominal, clYellow, b->NominalApplied, b->NominalApplied, b->ToDisplayUnits(b->Nominal)},
            {ChartStrings::SLowLimit, clRed, b->LowLimitApplied, b->LowLimitApplied, b->ToDisplayUnits(b->LowLimit)},
            {ChartStrings::SReasonableLimit, clLime, RuleApplied(*b, PercentOfValuesWhich),
             ShowReasonable && RuleApplied(*b, PercentOfValuesWhich), ruleValue(PercentOfValuesWhich)},
            {ChartStrings::SReasonableLimit, clLime, RuleApplied(*b, PercentOfLimitWhich) && secondDiffers,
             ShowReasonable && RuleApplied(*b, PercentOfLimitWhich) && secondDiffers, ruleValue(PercentOfLimitWhich)},
        };
        // All five series are added even when empty, so their positions are fixed. With
        // ShowReasonable off, an applied rule keeps its legend entry but gets no points.
        for (const TLimitLine &line : lines) {
            TChartSeries s;
            s.Kind = TChartSeriesKind::Line;
            s.VerticalAxis = 0;
            s.Title = LoadResStringCached(line.Title);
            s.Colour = line.Colour;
            s.InLegend = line.InLegend;
            if (line.HasPoints) {
                horizontal(s, line.Value);
                // Widens the axis range so that a limit outside the readings is still in view.
                u.Take(line.Value);
            }
            FModel.Series.push_back(s);
        }
    }

    for (size_t k = 0; k < units.size(); ++k) {
        const TUnitAxis &u = units[k];
        TChartAxis &axis = FModel.VerticalAxes[k];
        const bool spread = u.HasPoints && u.Max != u.Min;
        if (spread && u.PointCount > 0) {
            const double range = u.Max - u.Min;
            // The number of steps wanted grows with the logarithm of the readings: 100 give 2 * 10
            // / 3 + 3 = 9.67, so 10.
            const double target = RoundEven(std::log10(double(u.PointCount)) * 10.0 / 3.0 + 3.0);
            double w = range / target;
            // Starts from a power of ten, then halves while there are too few steps and doubles
            // while there are too many. A range of 5 with target 10 starts at 1, has 5 steps, and
            // halves to 0.5 for 10. A range of 60 doubles from 1 to 8, leaving about 8 steps.
            w = std::pow(10.0, std::trunc(std::log10(w)));
            while (RoundEven(range / w) < target && w > 0)
                w /= 2;
            while (RoundEven(range / w) > target)
                w *= 2;
            const int r = u.Resolution;
            const int d = std::pow(10.0, r - 1) > w ? r + 1 : r;
            // Without decimals the point is dropped too.
            axis.LabelFormat = d == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(d, QLatin1Char('0'));
            axis.Increment = w;
        }
        const double margin = std::abs(u.Max - u.Min) * 0.1;
        // Bars of positive readings stand on zero: 4 to 9 gives an axis of 0 to 9.5, where lines
        // would get 3.5 to 9.5.
        if (u.HasPoints && u.Max != u.Min && u.Min > 0 && bars) {
            axis.Automatic = false;
            axis.Minimum = 0;
            axis.Maximum = u.Max + margin;
        } else if (!u.HasPoints) {
            axis.Automatic = true;
        } else if (u.Max != u.Min) {
            axis.Automatic = false;
            axis.Minimum = u.Min - margin;
            axis.Maximum = u.Max + margin;
        } else {
            // All values equal leave no range to add a margin to, so the axis scales itself.
            axis.Automatic = true;
        }
    }

    TChartAxis &bottom = FModel.Bottom;
    bottom.Automatic = false;
    if (timeMode) {
        if (!(earliest <= latest)) {
            // 1 January 2008 to the day after.
            earliest = 39448;
            latest = 39449;
        } else if (earliest == latest) {
            // A single moment would give the axis no width; date-times count in days, so this adds
            // one day.
            latest += 1;
        }
        bottom.Minimum = earliest;
        bottom.Maximum = latest;
    } else if (bars) {
        // Half a reading of room at each end keeps the outer bars whole: five bars run from 0.5 to
        // 5.5.
        bottom.Minimum = 0.5;
        bottom.Maximum = largestPointCount + 0.5;
    } else {
        bottom.Minimum = 1;
        bottom.Maximum = largestPointCount;
    }
    // Reading numbers step in whole readings.
    if (!timeMode)
        bottom.Increment = 1;
    // The offset is zero or negative, so subtracting it widens the margin by the room the axes
    // moved left need.
    FModel.MarginLeft = measure.horizontalAdvance(QStringLiteral("MM")) - offset;
    // Comes last, when every series has its final points, and covers those the fill loop did not
    // measure, such as bars.
    for (TChartSeries &s : FModel.Series)
        if (!s.Measured())
            s.Measure();
}

// Without rebuild the model of the last Refresh is painted, so changes to batches or settings
// since then do not show.
void TChartRun::Draw(QPainter &painter, const QRect &r, bool rebuild)
{
    const QSize canvas = ChartCanvasSize(r.width(), r.height(), true);
    if (canvas.isEmpty())
        return;
    if (rebuild)
        Refresh();
    DrawScaled(painter, r, canvas, [this, canvas](QPainter &p) { TChartPainter::Paint(p, FModel, canvas); });
}
