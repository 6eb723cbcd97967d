/*
 * Turns a chart model into pixels in two stages: Layout works out rectangles, axis ranges,
 * increments and label texts for a canvas size, and Paint draws the model from that geometry. The
 * short Paint runs both stages and thins the line series in between; the long one takes geometry
 * and lines made earlier, which must belong to the same model and canvas size. Both stages use
 * ChartFont, LegendEntries and Ticks, so that what was measured is what gets drawn. A model with a
 * pie leaves both stages early and has no axes. DrawScaled fits the logical canvas into a target
 * rectangle.
 */
#include "reports/charts/UnitChartPainter.h"
#include "core/text/UnitConversion.h"
#include "reports/charts/UnitBinLayout.h"
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ChartPainterImpl {

// In pixels of the logical canvas. Layout reserves label room with TickLength and Gap and Paint
// places the labels with them, so both follow a change made here.
constexpr int TickLength = 4;
constexpr int Gap = 3;

bool OnBottomAxis(const TChartSeries &s)
{
    return s.Kind != TChartSeriesKind::Pie;
}

// One pie series is enough to make the whole model a pie chart: Layout and Paint then pass over
// the axes and the series of other kinds.
bool HasPie(const TChartModel &m)
{
    return std::any_of(m.Series.begin(), m.Series.end(), [](const TChartSeries &s) { return s.Kind == TChartSeriesKind::Pie; });
}

QColor PointColour(const TChartSeries &s, const TChartPoint &p, int index)
{
    // A colour set on the point itself wins over palette and series; ChartAutoColour means that
    // none is set.
    if (p.Colour != ChartAutoColour)
        return ChartQColor(p.Colour);
    // Slices are told apart by their position in the series. DrawPie and the value legend both
    // pass that position, which keeps a slice and its swatch in the same colour.
    if (s.Kind == TChartSeriesKind::Pie)
        return ChartQColor(ChartPaletteColour(index));
    if (s.Colour == ChartAutoColour)
        return ChartQColor(ChartPaletteColour(0));
    return ChartQColor(s.Colour);
}

// Line pens and the series legend both call this with the series' index in the model, so an
// automatic line has the colour of its swatch.
QColor SeriesColour(const TChartSeries &s, int seriesIndex)
{
    if (s.Colour == ChartAutoColour)
        return ChartQColor(ChartPaletteColour(seriesIndex));
    return ChartQColor(s.Colour);
}

// Smallest distance between neighbouring x values of a bar series: the
// room each bar's width is a percentage of.
double BarSpacing(const TChartSeries &s)
{
    // A measured extent helps only if spacing was part of the measuring; a series measured without
    // it is walked again here.
    if (s.Measured() && s.Extent.HasSpacing)
        return s.Extent.Spacing;
    return MeasureChartPoints(s.Points, true).Spacing;
}

// 1, 2 or 5 times a power of ten, at least raw.
double NiceStep(double raw)
{
    // The negated test also turns away NaN, which would pass a plain raw <= 0.
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    // p is the power of ten at or below raw. For raw = 37 it is 10, and of 10, 20 and 50 the first
    // to reach 37 is 50; for raw = 0.3 it is 0.1 and the result 0.5. The small tolerance in the
    // comparison keeps a raw that rounding left a hair above 0.2 from jumping to 0.5.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw * (1 - 1e-9))
            return m * p;
    return 10 * p;
}

// Steps of a date-time axis, in days.
double DateStep(double rawDays)
{
    // The table is in seconds and must stay ascending, since the first step that is long enough is
    // taken: 0.001 days are 86.4 seconds and give 120. Beyond the last entry, 7 days, whole round
    // numbers of days follow, so 8 days give 10.
    static constexpr double seconds[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800};
    for (double s : seconds)
        if (s / 86400.0 >= rawDays)
            return s / 86400.0;
    return NiceStep(rawDays);
}

struct TRange
{
    // The range starts inside out, so the first finite value sets both ends and a range that took
    // nothing is recognised by Min > Max.
    double Min = std::numeric_limits<double>::infinity();
    double Max = -std::numeric_limits<double>::infinity();
    void Take(double v)
    {
        // Series without a finite value report infinite extents. Dropping them here leaves the
        // range empty instead of stretching it without end.
        if (!std::isfinite(v))
            return;
        Min = std::min(Min, v);
        Max = std::max(Max, v);
    }
    bool Empty() const { return Min > Max; }
};

// Settles an axis range in two steps: fixed limits, a default or the collected values are chosen
// first, then a range without width is opened up. It takes r by value and writes only the two
// outputs.
void FinishRange(const TChartAxis &axis, TRange r, double &outMin, double &outMax)
{
    if (!axis.Automatic) {
        outMin = axis.Minimum;
        outMax = axis.Maximum;
    } else if (r.Empty()) {
        outMin = 0;
        // With nothing to show, a date-time axis spans one day, as its unit is days, and a plain
        // axis runs from 0 to 10.
        outMax = axis.DateTime ? 1 : 10;
    } else {
        outMin = r.Min;
        outMax = r.Max;
    }
    if (!(outMax > outMin)) {
        // Equal limits are spread by a tenth of their size, or by 1 at zero, so that the axis has
        // a length to scale by. Line values that are all 50 get a range from 45 to 55.
        const double pad = outMin == 0 ? 1 : std::abs(outMin) * 0.1;
        outMin -= pad;
        outMax += pad;
    }
}

// Ticks of an axis: multiples of the increment inside the range.
std::vector<double> Ticks(double min, double max, double inc)
{
    std::vector<double> ticks;
    if (!(inc > 0) || !std::isfinite(min) || !std::isfinite(max))
        return ticks;
    // Ticks are counted as whole multiples k and multiplied out one by one, so rounding errors do
    // not add up along the axis. The tolerance saves ticks on the limits: 0.3 / 0.1 comes out just
    // below 3, and without it the tick at 0.3 would be lost.
    const double first = std::ceil(min / inc - 1e-9);
    const double last = std::floor(max / inc + 1e-9);
    // An increment far too fine for the range yields no ticks at all, which bounds the work and
    // the number of labels. Callers have to cope with an empty result.
    if (last - first > 2000)
        return ticks;
    for (double k = first; k <= last; k += 1)
        ticks.push_back(k * inc);
    return ticks;
}

// Finds the step at which labels of labelSize pixels fit into the given pixels. A range of 100 on
// 200 pixels with labels of 30 has room for 6.7 labels, so raw is 15 and an axis without an
// increment gets 20. With an increment of 5 the doubling passes 10 and also stops at 20.
double ChooseIncrement(const TChartAxis &axis, double min, double max, double pixels, double labelSize)
{
    const double range = max - min;
    const double maxLabels = std::max(1.0, pixels / std::max(1.0, labelSize));
    const double raw = range / maxLabels;
    // Date-time axes take their step from the table of time units; axis.Increment has no say in
    // it.
    if (axis.DateTime)
        return DateStep(raw);
    double inc = axis.Increment;
    if (!(inc > 0))
        return NiceStep(raw);
    // A given increment is the least step: labels that would overlap take
    // multiples of it.
    for (int guard = 0; inc < raw && guard < 64; ++guard)
        inc *= 2;
    return inc;
}

int TextWidth(const QFontMetrics &fm, const QString &text)
{
    return fm.horizontalAdvance(text);
}

// One legend item in either style. Right stays empty unless the value legend shows percentages,
// and Line picks a stroke instead of a filled box as the swatch.
struct TLegendEntry
{
    QString Text;
    QString Right; // percentage of a value legend
    QColor Colour;
    bool Line = false;
};

// Layout sizes the legend from this list and DrawLegend builds it again to draw it, so the result
// must depend on the model alone.
std::vector<TLegendEntry> LegendEntries(const TChartModel &m)
{
    std::vector<TLegendEntry> entries;
    if (m.LegendStyle == TLegendStyle::Values) {
        for (const TChartSeries &s : m.Series) {
            if (!s.InLegend)
                continue;
            // Shares are taken of the sum of absolute values, as DrawPie does for its angles, so
            // the percentages agree with the slices. Values 30 and -10 give 75 % and 25 %. A total
            // of zero leaves the percentages out and avoids the division.
            double total = 0;
            for (const TChartPoint &p : s.Points)
                total += std::abs(p.Y);
            for (size_t i = 0; i < s.Points.size(); ++i) {
                const TChartPoint &p = s.Points[i];
                TLegendEntry e;
                e.Text = p.Text;
                if (m.LegendRightPercent && total > 0)
                    e.Right = FormatChartValue(QStringLiteral("%.0f"), std::abs(p.Y) / total * 100) + QStringLiteral(" %");
                e.Colour = PointColour(s, p, int(i));
                entries.push_back(e);
            }
            break; // one series' values
        }
        return entries;
    }
    for (size_t i = 0; i < m.Series.size(); ++i) {
        const TChartSeries &s = m.Series[i];
        if (!s.InLegend)
            continue;
        TLegendEntry e;
        e.Text = s.Title;
        // The index counts series hidden from the legend too, so hiding one does not shift the
        // automatic colours of those after it.
        e.Colour = SeriesColour(s, int(i));
        e.Line = s.Kind == TChartSeriesKind::Line;
        entries.push_back(e);
    }
    return entries;
}

constexpr int Swatch = 14;

// rightWidth is the widest percentage of the whole legend rather than this entry's own, so that
// entries set aside equal room for it; 0 drops that column. The height must stay equal to
// lineHeight in DrawLegend.
QSize LegendEntrySize(const QFontMetrics &fm, const TLegendEntry &e, int rightWidth)
{
    int w = Swatch + Gap * 2 + TextWidth(fm, e.Text);
    if (rightWidth > 0)
        w += Gap * 3 + rightWidth;
    return QSize(w, fm.height() + 2);
}

} // namespace ChartPainterImpl

QFont TChartPainter::ChartFont(const TChartModel &model)
{
    QFont font(model.FontName.isEmpty() ? QStringLiteral("Arial") : model.FontName);
    // A size in pixels ties the text to the logical canvas. Layout measures without a painter, and
    // a size in points could come out differently on a device of another resolution.
    font.setPixelSize(11); // 8 points on a 96 dpi canvas
    return font;
}

QString TChartPainter::AxisLabelText(const TChartAxis &axis, double value)
{
    if (axis.DateTime) {
        // Days since 30 December 1899.
        const qint64 ms = qint64(std::llround(value * 86400000.0));
        // UTC keeps the clock changes of the local time zone out of the label. A value of 1.5 is
        // 129,600,000 ms after the epoch, noon on 31 December 1899.
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        return epoch.addMSecs(ms).toString(axis.DateTimeFormat.isEmpty() ? QStringLiteral("hh:mm:ss") : axis.DateTimeFormat);
    }
    // An axis that starts at 0 meets this case: Ticks computes std::ceil(-1e-9), which is minus
    // zero, and formatting would show its sign.
    if (std::abs(value) < 1e-12)
        value = 0; // no "-0.00"
    const QString &f = axis.LabelFormat;
    if (f.startsWith(QLatin1Char('%')))
        return FormatChartValue(f, value);
    if (!f.isEmpty()) {
        // Only the number of characters after the point counts in a picture: "0.000" has its point
        // at 1 and a size of 5, which makes 3 decimals and "%.3f". A picture without a point gives
        // whole numbers.
        const int point = int(f.indexOf(QLatin1Char('.')));
        const int decimals = point < 0 ? 0 : int(f.size()) - point - 1;
        return FormatChartValue(QStringLiteral("%.") + QString::number(decimals) + QLatin1Char('f'), value);
    }
    QString text = FormatChartValue(QStringLiteral("%.3f"), value);
    // The decimal separator is read off a formatted zero, so the trimming follows whatever
    // character FormatChartValue writes. Then 2.500 becomes 2.5, and 3.000 loses its zeros and the
    // separator as well.
    const QString dp = FormatChartValue(QStringLiteral("%.1f"), 0).mid(1, 1);
    if (text.contains(dp)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(dp))
            text.chop(1);
    }
    return text;
}

// Cuts one rectangle down step by step: margins, legend, then either the pie or the rooms for axis
// labels, marks and depth. The order matters. Vertical ranges and labels come before the plot
// because their width sets its left edge, and the bottom increment comes last because it needs the
// plot's final width.
TChartGeometry TChartPainter::Layout(const TChartModel &m, QSize canvas)
{
    using namespace ChartPainterImpl;
    TChartGeometry g;
    const QFont font = ChartFont(m);
    const QFontMetrics fm(font);
    QRect area(m.MarginLeft, m.MarginTop, canvas.width() - m.MarginLeft - m.MarginRight,
               canvas.height() - m.MarginTop - m.MarginBottom);

    // Legend.
    if (m.LegendVisible) {
        const std::vector<TLegendEntry> entries = LegendEntries(m);
        if (!entries.empty()) {
            int rightWidth = 0;
            for (const TLegendEntry &e : entries)
                rightWidth = std::max(rightWidth, e.Right.isEmpty() ? 0 : TextWidth(fm, e.Right));
            if (m.LegendAlignment == TLegendAlignment::Right) {
                int w = 0;
                for (const TLegendEntry &e : entries)
                    w = std::max(w, LegendEntrySize(fm, e, rightWidth).width());
                w += 2 * Gap;
                const int h = int(entries.size()) * (fm.height() + 2) + 2 * Gap;
                // QRect::right() is the last pixel inside, hence the + 1: in an area from 0 to 99
                // a legend 30 wide starts at 70. A legend taller than the area is placed at its
                // top and cut to its height.
                g.Legend = QRect(area.right() - w + 1, area.top() + std::max(0, (area.height() - h) / 2), w, std::min(h, area.height()));
                area.setRight(area.right() - w - 2 * Gap);
            } else {
                // Only counts the rows; DrawLegend breaks them again by the same rule and widths,
                // so a change to one must be made in the other or rows will leave the reserved
                // height. Testing x > 0 gives an entry wider than the legend a row of its own
                // without an empty row before it.
                int rows = 1, x = 0;
                for (const TLegendEntry &e : entries) {
                    const int w = LegendEntrySize(fm, e, rightWidth).width() + 3 * Gap;
                    if (x > 0 && x + w > area.width()) {
                        ++rows;
                        x = 0;
                    }
                    x += w;
                }
                const int h = rows * (fm.height() + 2) + 2 * Gap;
                g.Legend = QRect(area.left(), area.bottom() - h + 1, area.width(), h);
                area.setBottom(area.bottom() - h - Gap);
            }
        }
    }

    if (HasPie(m)) {
        QRectF pie(area);
        const TChartSeries *s = nullptr;
        // With several pies the last one decides about mark room and shape, since there is a
        // single pie rectangle for all.
        for (const TChartSeries &series : m.Series)
            if (series.Kind == TChartSeriesKind::Pie)
                s = &series;
        if (s && s->MarksVisible) {
            int markWidth = 0;
            for (const TChartPoint &p : s->Points)
                markWidth = std::max(markWidth, TextWidth(fm, p.Mark));
            // Marks stand outside the rim at the arrow's length, so room for the widest text is
            // taken on both sides, and for one text line above and below.
            const double dx = markWidth + s->ArrowLength + 2 * Gap;
            const double dy = fm.height() + s->ArrowLength + 2 * Gap;
            pie.adjust(dx, dy, -dx, -dy);
        }
        if (m.View3D) {
            // The body of a 3D pie hangs below its face by Depth, so that much comes off the
            // height first. A rectangle 200 high at 15 percent gives a depth of 30 and a face 170
            // high.
            g.Depth = int(std::lround(pie.height() * m.Chart3DPercent / 100.0));
            pie.setHeight(pie.height() - g.Depth);
        }
        if (!s || s->Circled) {
            // Marks and depth can use up more than a small canvas has. The size is then held at 0,
            // for which DrawPie draws nothing.
            const double side = std::max(0.0, std::min(pie.width(), pie.height()));
            pie = QRectF(pie.center().x() - side / 2, pie.center().y() - side / 2, side, side);
        }
        g.Pie = pie;
        g.Plot = area;
        return g;
    }

    // Axis ranges from the series.
    const size_t axes = m.VerticalAxes.size();
    TRange bottom;
    std::vector<TRange> vertical(axes);
    for (const TChartSeries &s : m.Series) {
        if (!OnBottomAxis(s) || s.Points.empty())
            continue;
        // An axis index out of range is moved to the nearest existing axis, here and again in
        // Paint, so a series is scaled by the axis it is drawn on. The model needs at least one
        // vertical axis for this.
        const size_t a = size_t(std::clamp(s.VerticalAxis, 0, int(axes) - 1));
        const bool bars = s.Kind == TChartSeriesKind::Bar;
        // The stored extent serves if it matches the point count and, for bars, includes the
        // spacing; otherwise the points are measured now and the model stays unchanged.
        const TChartExtent e = s.Measured() && (s.Extent.HasSpacing || !bars) ? s.Extent : MeasureChartPoints(s.Points, bars);
        // Bars reach to both sides of their x value, so half a spacing is added at each end: bars
        // at 1, 2 and 3 give a bottom range from 0.5 to 3.5 and the outer ones are not cut.
        const double half = bars ? e.Spacing / 2 : 0;
        bottom.Take(e.MinX - half);
        bottom.Take(e.MaxX + half);
        vertical[a].Take(e.MinY);
        vertical[a].Take(e.MaxY);
        // Bars grow from zero, so zero joins the range: values from 40 to 60 give an axis from 0
        // to 60.
        if (s.Kind == TChartSeriesKind::Bar)
            vertical[a].Take(0);
    }
    FinishRange(m.Bottom, bottom, g.BottomMin, g.BottomMax);
    g.VerticalMin.resize(axes);
    g.VerticalMax.resize(axes);
    g.VerticalIncrement.resize(axes);
    g.VerticalPosition.resize(axes);
    for (size_t a = 0; a < axes; ++a)
        FinishRange(m.VerticalAxes[a], vertical[a], g.VerticalMin[a], g.VerticalMax[a]);

    // Room below for the bottom labels and title.
    int bottomRoom = TickLength + Gap + fm.height();
    if (!m.Bottom.Title.isEmpty())
        bottomRoom += fm.height() + Gap;
    // The room for marks and the 3D depth is not taken off yet, so this is somewhat more than the
    // final height. It affects only how densely the labels stand; the floor of 10 keeps the
    // estimate positive on a tiny canvas.
    const int plotHeightGuess = std::max(10, area.height() - bottomRoom);
    // Vertical increments depend on the plot's height only.
    int leftRoom = 0;
    std::vector<int> labelWidth(axes, 0);
    g.VerticalLabels.resize(axes);
    g.VerticalLabelWidths.resize(axes);
    for (size_t a = 0; a < axes; ++a) {
        const TChartAxis &axis = m.VerticalAxes[a];
        g.VerticalIncrement[a] = ChooseIncrement(axis, g.VerticalMin[a], g.VerticalMax[a], plotHeightGuess, fm.height() * 2.5);
        // Texts and widths are stored in the order of Ticks, one of each per tick. Paint looks
        // them up by tick index instead of formatting and measuring again.
        for (double t : Ticks(g.VerticalMin[a], g.VerticalMax[a], g.VerticalIncrement[a])) {
            QString text = AxisLabelText(axis, t);
            const int width = TextWidth(fm, text);
            labelWidth[a] = std::max(labelWidth[a], width);
            g.VerticalLabels[a].push_back(std::move(text));
            g.VerticalLabelWidths[a].push_back(width);
        }
        // Room for the first axis; axes moved further left by an offset
        // stand in the panel's left margin, which their owner sizes.
        int room = TickLength + Gap + labelWidth[a];
        if (!axis.Title.isEmpty())
            room += fm.height() + Gap;
        if (a == 0)
            leftRoom = room;
    }
    // Marks over the highest points need room above the plot.
    int topRoom = fm.height() / 2;
    // The room equals what DrawMark uses above a point: a box of the text height plus 2, raised by
    // the arrow's length. The tallest need among the series counts.
    for (const TChartSeries &s : m.Series)
        if (s.MarksVisible && !s.Points.empty())
            topRoom = std::max(topRoom, fm.height() + 2 + s.ArrowLength);
    QRect plot(area.left() + leftRoom, area.top() + topRoom, area.width() - leftRoom - fm.height() / 2,
               area.height() - bottomRoom - topRoom);
    // On a small canvas the reserved rooms can exceed the area and turn the size negative; a strip
    // of one pixel is kept instead.
    if (plot.width() < 1)
        plot.setWidth(1);
    if (plot.height() < 1)
        plot.setHeight(1);
    if (m.View3D) {
        // Depth comes off the top and the right, where the back wall will stand, so plot and wall
        // together fill the space found above. A plot of 400 by 300 at 15 percent has a depth of
        // 45 and shrinks to 355 by 255.
        g.Depth = int(std::lround(std::min(plot.width(), plot.height()) * m.Chart3DPercent / 100.0));
        plot.adjust(0, g.Depth, -g.Depth, 0);
    }
    g.Plot = plot;
    // Only negative offsets move an axis; a positive one counts as 0, so no axis line lands inside
    // the plot.
    for (size_t a = 0; a < axes; ++a)
        g.VerticalPosition[a] = plot.left() + std::min(0, m.VerticalAxes[a].Offset);
    int bottomLabel = fm.height() * 2;
    // The increment is still unknown, so the texts of the two limits stand for the labels between
    // them. Date-time labels are judged by a sample time instead.
    if (!m.Bottom.DateTime) {
        for (double v : {g.BottomMin, g.BottomMax})
            bottomLabel = std::max(bottomLabel, TextWidth(fm, AxisLabelText(m.Bottom, v)) + 3 * fm.height());
    } else {
        bottomLabel = TextWidth(fm, QStringLiteral("00:00:00")) + 2 * fm.height();
    }
    g.BottomIncrement = ChooseIncrement(m.Bottom, g.BottomMin, g.BottomMax, plot.width(), bottomLabel);
    return g;
}

namespace ChartPainterImpl {

// Places the mark centred above its anchor, the bottom of the box ArrowLength higher than the
// point. That distance is kept when the arrow is hidden: with an anchor at y = 100 and a length of
// 8 the box ends at 92. An empty text draws neither box nor arrow.
void DrawMark(QPainter &p, const QFontMetrics &fm, const TChartSeries &s, QPointF anchor, const QString &text)
{
    if (text.isEmpty())
        return;
    const int w = TextWidth(fm, text) + 4;
    const int h = fm.height() + 2;
    const double bottom = anchor.y() - s.ArrowLength;
    const QRectF box(anchor.x() - w / 2.0, bottom - h, w, h);
    if (s.MarksArrowVisible) {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(anchor, QPointF(anchor.x(), bottom));
    }
    if (!s.MarksTransparent)
        p.fillRect(box, ChartQColor(s.MarksBackColour));
    if (s.MarksFrame) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    }
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text);
}

void DrawBars(QPainter &p, const TChartGeometry &g, const TChartSeries &s, int axis)
{
    const double spacing = BarSpacing(s);
    // The spacing becomes pixels as the difference of two positions, which cancels the axis
    // origin. A spacing of 40 pixels at 70 percent gives a half width of 14.
    const double halfWidth = std::abs(g.XPixel(spacing) - g.XPixel(0)) * s.BarWidthPercent / 100.0 / 2.0;
    // The base line is held inside the axis range, so on a fixed axis from 50 to 100 the bars
    // start at its lower edge.
    const double zero = g.YPixel(axis, std::clamp(0.0, g.VerticalMin[size_t(axis)], g.VerticalMax[size_t(axis)]));
    // Bars under 2 pixels lose their outline and 3D faces, because a black outline would cover
    // their colour. They are drawn one pixel wide so that none disappears between pixels.
    const bool thin = halfWidth * 2 < 2;
    QPen outline(s.BarOutline && !thin ? QPen(Qt::black, 1) : QPen(Qt::NoPen));
    for (size_t i = 0; i < s.Points.size(); ++i) {
        const TChartPoint &pt = s.Points[i];
        // ChartNoColour, set on the point or inherited from the series, leaves a gap at the bar's
        // place; its neighbours do not move.
        if (pt.Colour == ChartNoColour || (pt.Colour == ChartAutoColour && s.Colour == ChartNoColour))
            continue;
        const double cx = g.XPixel(pt.X);
        const double top = g.YPixel(axis, pt.Y);
        // Taking min and max of top and base keeps the rectangle upright for negative values,
        // which hang below zero. The sides are rounded to whole pixels to keep them sharp.
        QRectF bar(QPointF(std::round(cx - halfWidth), std::min(top, zero)), QPointF(std::round(cx + halfWidth), std::max(top, zero)));
        if (thin)
            bar.setRight(bar.left() + 1);
        const QColor colour = PointColour(s, pt, int(i));
        if (g.Depth > 0 && !thin && bar.height() > 0) {
            // The faces go back by half the chart's depth, so a bar is shallower than the walls,
            // which use all of it.
            const double d = g.Depth / 2.0;
            QPolygonF topFace({bar.topLeft(), bar.topLeft() + QPointF(d, -d), bar.topRight() + QPointF(d, -d), bar.topRight()});
            QPolygonF side({bar.topRight(), bar.topRight() + QPointF(d, -d), bar.bottomRight() + QPointF(d, -d), bar.bottomRight()});
            p.setPen(outline);
            p.setBrush(colour.lighter(115));
            p.drawPolygon(topFace);
            p.setBrush(colour.darker(130));
            p.drawPolygon(side);
        }
        p.setPen(outline);
        p.setBrush(colour);
        // A rectangle drawn with a one-pixel pen comes out one pixel wider than its size, so the
        // outlined bar is made narrower by that. An outlined bar of value 0 has no height and
        // still shows as a flat line; a thin one is left out.
        if (bar.height() > 0 || !thin)
            p.drawRect(s.BarOutline && !thin ? bar.adjusted(0, 0, -1, 0) : bar);
    }
}

void DrawPie(QPainter &p, const QFontMetrics &fm, const TChartGeometry &g, const TChartSeries &s)
{
    // A negative value takes a slice of its magnitude. If all values are 0 there are no shares to
    // form, and the pie is not drawn.
    double total = 0;
    for (const TChartPoint &pt : s.Points)
        total += std::abs(pt.Y);
    if (!(total > 0) || g.Pie.width() <= 0 || g.Pie.height() <= 0)
        return;
    // Draws all slices once into the given box, shaded for the body or plain for the face. Qt
    // takes pie angles in sixteenths of a degree, counterclockwise from three o'clock, so a
    // quarter slice spans 1440.
    auto slices = [&](QRectF box, bool shade) {
        double angle = 0;
        for (size_t i = 0; i < s.Points.size(); ++i) {
            const double span = std::abs(s.Points[i].Y) / total * 360.0;
            QColor c = PointColour(s, s.Points[i], int(i));
            p.setBrush(shade ? c.darker(140) : c);
            p.setPen(QPen(Qt::black, 1));
            // A slice holding the whole total is drawn as an ellipse, since drawPie would add a
            // radius line to it.
            if (span >= 360.0)
                p.drawEllipse(box);
            else
                p.drawPie(box, int(std::lround(angle * 16)), int(std::lround(span * 16)));
            angle += span;
        }
    };
    // The body is built from darker copies one pixel apart, lowest first, so that each covers the
    // one beneath and the plain face, drawn last, lies on top.
    if (g.Depth > 0)
        for (int d = g.Depth; d > 0; d -= 1)
            slices(g.Pie.translated(0, d), true);
    slices(g.Pie, false);
    if (!s.MarksVisible)
        return;
    double angle = 0;
    const QPointF centre = g.Pie.center();
    const double rx = g.Pie.width() / 2, ry = g.Pie.height() / 2;
    for (const TChartPoint &pt : s.Points) {
        const double span = std::abs(pt.Y) / total * 360.0;
        // Marks point along the middle of their slice, summing the angles in the same order as the
        // slices above. The sine is subtracted below because y grows downwards on the canvas.
        const double mid = (angle + span / 2) * M_PI / 180.0;
        angle += span;
        const QPointF edge(centre.x() + rx * std::cos(mid), centre.y() - ry * std::sin(mid));
        const QPointF out(centre.x() + (rx + s.ArrowLength) * std::cos(mid), centre.y() - (ry + s.ArrowLength) * std::sin(mid));
        if (s.MarksArrowVisible) {
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(edge, out);
        }
        const int w = TextWidth(fm, pt.Mark) + 4, h = fm.height() + 2;
        QRectF box(0, 0, w, h);
        box.moveCenter(out);
        // Moves the box outward by half its size in the mark's direction, so it touches the
        // arrow's end with its near side: its left edge at 0 degrees, its bottom edge at 90.
        box.translate(std::cos(mid) * w / 2.0, -std::sin(mid) * h / 2.0);
        if (!s.MarksTransparent)
            p.fillRect(box, ChartQColor(s.MarksBackColour));
        if (s.MarksFrame) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
        }
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, pt.Mark);
    }
}

// Fills the rectangle that Layout reserved. The geometry carries only that rectangle, so entries
// and the width of the percentage column are worked out again from the model; an empty rectangle
// means there is no legend.
void DrawLegend(QPainter &p, const QFontMetrics &fm, const TChartModel &m, const TChartGeometry &g)
{
    if (g.Legend.isEmpty())
        return;
    const std::vector<TLegendEntry> entries = LegendEntries(m);
    int rightWidth = 0;
    for (const TLegendEntry &e : entries)
        rightWidth = std::max(rightWidth, e.Right.isEmpty() ? 0 : TextWidth(fm, e.Right));
    const int lineHeight = fm.height() + 2;
    auto drawEntry = [&](const TLegendEntry &e, int x, int y, int width) {
        const QRect swatch(x, y + (lineHeight - 10) / 2, Swatch, 10);
        if (e.Line) {
            p.setPen(QPen(e.Colour, 2));
            p.drawLine(swatch.left(), swatch.center().y(), swatch.right(), swatch.center().y());
        } else {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(e.Colour);
            p.drawRect(swatch);
        }
        p.setPen(Qt::black);
        p.drawText(QRect(x + Swatch + Gap * 2, y, TextWidth(fm, e.Text) + 2, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, e.Text);
        if (!e.Right.isEmpty())
            p.drawText(QRect(x, y, width, lineHeight), Qt::AlignRight | Qt::AlignVCenter, e.Right);
    };
    if (m.LegendAlignment == TLegendAlignment::Right) {
        int y = g.Legend.top() + Gap;
        for (const TLegendEntry &e : entries) {
            // Every entry gets the full inner width, which lines the percentages up in one column
            // at the right edge.
            drawEntry(e, g.Legend.left() + Gap, y, g.Legend.width() - 2 * Gap);
            y += lineHeight;
        }
        return;
    }
    // Rows, each centred.
    std::vector<std::vector<size_t>> rows(1);
    int x = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int w = LegendEntrySize(fm, entries[i], rightWidth).width() + 3 * Gap;
        // The same break rule as in Layout, applied to the same width. Here the rows are kept as
        // indices because a row's total width must be known before it can be centred.
        if (x > 0 && x + w > g.Legend.width()) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(i);
        x += w;
    }
    int y = g.Legend.top() + Gap;
    for (const auto &row : rows) {
        int width = 0;
        for (size_t i : row)
            width += LegendEntrySize(fm, entries[i], rightWidth).width() + 3 * Gap;
        int left = g.Legend.left() + (g.Legend.width() - width) / 2;
        for (size_t i : row) {
            const int w = LegendEntrySize(fm, entries[i], rightWidth).width();
            // In a bottom legend the width passed is the entry's own, so its percentage ends right
            // beside its text and not at the legend's edge.
            drawEntry(entries[i], left, y, w);
            left += w + 3 * Gap;
        }
        y += lineHeight;
    }
}

} // namespace ChartPainterImpl

namespace ChartPainterImpl {

// std::lround of a pixel position without the library call; the same value
// for any position a chart can have.
inline long PixelColumn(double x)
{
    if (!(std::abs(x) < 1e15))
        return std::lround(x);
    // The cast cuts towards zero, and the remainder then decides, with halves going away from zero
    // as in std::lround: 2.5 gives 3 and -2.5 gives -3. ChartThinLine groups points by this value,
    // so a different rounding would change the groups.
    long r = static_cast<long>(x);
    const double f = x - double(r);
    if (f >= 0.5)
        ++r;
    else if (f <= -0.5)
        --r;
    return r;
}

} // namespace ChartPainterImpl

// Reduces a line to at most four points for each run of neighbours in one pixel column: the first,
// the lowest, the highest and the last. The line still covers the same height in every column and
// joins the next one at the same places. With x in order, 100 000 readings across a plot 600
// pixels wide come down to about 2400 points.
QPolygonF ChartThinLine(const TChartGeometry &g, const TChartSeries &s, int axis)
{
    using ChartPainterImpl::PixelColumn;
    QPolygonF out;
    const size_t n = s.Points.size();
    // Four points per column and a few spare bound the usual result; a short series needs no more
    // than its own count. This only sets memory aside and does not limit the output.
    out.reserve(int(std::min<size_t>(n, size_t(4 * std::max(1, g.Plot.width()) + 8))));
    const TChartPoint *p = s.Points.data();
    auto columnOf = [&](size_t k) { return PixelColumn(g.XPixel(p[k].X)); };
    // With x in order the pixel column never falls along the points (each
    // step of XPixel and of the rounding keeps the order), so a column's
    // last point is found by bisection rather than by turning every point
    // into a pixel; the values are then walked alone.
    const bool inOrder = std::isfinite(g.BottomMin) && std::isfinite(g.BottomMax) && g.BottomMax != g.BottomMin &&
                         (s.Measured() ? s.Extent.XInOrder : ChartPointsInOrder(s.Points));
    // Within a column the lowest and highest point are found on the values
    // themselves: the pixel row falls as the value rises, so only the four
    // points kept are turned into pixels.
    size_t i = 0;
    // Carries the size of the last column over to the next. Evenly spaced readings fill columns
    // about equally, so the search starts near the right length.
    size_t step = 1;
    while (i < n) {
        const double firstX = g.XPixel(p[i].X);
        const long column = PixelColumn(firstX);
        size_t j = i + 1;
        if (inOrder) {
            // Gallop from the last column's width, then halve: j ends as
            // the first point past the column.
            size_t in = i;
            size_t probe = i + step;
            // For a column of points 0 to 5 and a step of 1 the probes are 1, 3 and 7. Point 7
            // lies outside, and halving between 3 and 7 tries 5, then 6, and ends with j = 6. That
            // size becomes the next step.
            while (probe < n && columnOf(probe) == column) {
                in = probe;
                step *= 2;
                probe = in + step;
            }
            size_t past = std::min(probe, n);
            // Throughout, in lies inside the column and past is outside it or equal to n, so when
            // they are neighbours past is the first point beyond.
            while (past - in > 1) {
                const size_t mid = in + (past - in) / 2;
                if (columnOf(mid) == column)
                    in = mid;
                else
                    past = mid;
            }
            j = past;
            step = std::max<size_t>(1, j - i);
        } else {
            // Without order a column may come up again later, so only the unbroken run is grouped
            // and the points keep their sequence.
            while (j < n && columnOf(j) == column)
                ++j;
        }
        size_t low = i, high = i;
        double lowY = p[i].Y, highY = p[i].Y;
        for (size_t k = i + 1; k < j; ++k) {
            const double y = p[k].Y;
            // Strict comparisons keep the earliest of equal values, so a flat column leaves low
            // and high at i and needs no extremes added.
            if (y > highY) {
                high = k;
                highY = y;
            }
            if (y < lowY) {
                low = k;
                lowY = y;
            }
        }
        const size_t last = j - 1;
        const double lastX = last == i ? firstX : g.XPixel(p[last].X);
        const QPointF first(firstX, g.YPixel(axis, p[i].Y));
        out << first;
        if (j - i > 1) {
            if (low != i || high != i) {
                const QPointF lowPoint(low == last ? lastX : g.XPixel(p[low].X), g.YPixel(axis, p[low].Y));
                const QPointF highPoint(high == last ? lastX : g.XPixel(p[high].X), g.YPixel(axis, p[high].Y));
                // The two extremes go out from left to right, so the line does not run back
                // between them. One of them may repeat the first or last point, which does not
                // change the drawn shape.
                out << (lowPoint.x() <= highPoint.x() ? lowPoint : highPoint)
                    << (lowPoint.x() <= highPoint.x() ? highPoint : lowPoint);
            }
            out << QPointF(lastX, g.YPixel(axis, p[last].Y));
        }
        i = j;
    }
    return out;
}

// Returns one entry per series at the series' own index, as Paint looks them up. Entries of other
// kinds and of lines with fewer than two points stay empty.
TChartLines ChartThinLines(const TChartModel &m, const TChartGeometry &g)
{
    TChartLines lines(m.Series.size());
    for (size_t i = 0; i < m.Series.size(); ++i) {
        const TChartSeries &s = m.Series[i];
        if (s.Kind == TChartSeriesKind::Line && s.Points.size() >= 2 && !m.VerticalAxes.empty())
            lines[i] = ChartThinLine(g, s, std::clamp(s.VerticalAxis, 0, int(m.VerticalAxes.size()) - 1));
    }
    return lines;
}

void TChartPainter::Paint(QPainter &p, const TChartModel &m, QSize canvas)
{
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return;
    // Everything is computed afresh at each call. A caller that repaints an unchanged model can
    // keep the geometry and lines and use the other overload.
    const TChartGeometry g = Layout(m, canvas);
    Paint(p, m, canvas, g, ChartThinLines(m, g));
}

// Draws from back to front: wall, grid, series, axes, marks and legend. Lines may be shorter than
// the series list or hold empty entries; such a series is thinned during drawing.
void TChartPainter::Paint(QPainter &p, const TChartModel &m, QSize canvas, const TChartGeometry &g, const TChartLines &lines)
{
    using namespace ChartPainterImpl;
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return;
    const QFont font = ChartFont(m);
    const QFontMetrics fm(font);
    // The caller's painter gets its font, pens and hints back through the matching restore, so any
    // return added below this line needs one too, as the pie branch has.
    p.save();
    p.setFont(font);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(QPoint(0, 0), canvas), Qt::white);

    if (HasPie(m)) {
        for (const TChartSeries &s : m.Series)
            if (s.Kind == TChartSeriesKind::Pie)
                DrawPie(p, fm, g, s);
        DrawLegend(p, fm, m, g);
        p.restore();
        return;
    }

    const QRect &plot = g.Plot;
    // The back wall stands to the right and, since y grows downwards, up by Depth. In a flat chart
    // Depth is 0 and the wall coincides with the plot.
    const QPoint back(g.Depth, -g.Depth);
    // Back wall (and, in 3D, the floor and left wall edges).
    const QRect wall = plot.translated(back);
    // A white wall stands on the white canvas already.
    if (ChartQColor(m.BackWall) != QColor(Qt::white))
        p.fillRect(wall, ChartQColor(m.BackWall));
    if (g.Depth > 0) {
        p.setPen(QPen(Qt::gray, 1));
        p.drawLine(plot.bottomLeft(), wall.bottomLeft());
        p.drawLine(plot.bottomRight(), wall.bottomRight());
        p.drawLine(plot.topLeft(), wall.topLeft());
    }

    // Grid on the back wall.
    const QPen gridPen(QColor(128, 128, 128), 1, Qt::DotLine);
    // With text labels, the points of the labelling series supply grid lines and ticks, so no
    // numeric ticks are computed.
    const std::vector<double> bottomTicks = m.Bottom.TextLabelSeries >= 0 ? std::vector<double>{} : Ticks(g.BottomMin, g.BottomMax, g.BottomIncrement);
    p.setPen(gridPen);
    if (m.Bottom.GridVisible) {
        if (m.Bottom.TextLabelSeries >= 0 && m.Bottom.TextLabelSeries < int(m.Series.size())) {
            for (const TChartPoint &pt : m.Series[size_t(m.Bottom.TextLabelSeries)].Points) {
                // Grid lines lie on the back wall, so x is moved by Depth here and y is moved up
                // by Depth for the horizontal lines below.
                const int x = int(std::lround(g.XPixel(pt.X))) + g.Depth;
                p.drawLine(x, wall.top(), x, wall.bottom());
            }
        } else {
            for (double t : bottomTicks) {
                const int x = int(std::lround(g.XPixel(t))) + g.Depth;
                p.drawLine(x, wall.top(), x, wall.bottom());
            }
        }
    }
    for (size_t a = 0; a < m.VerticalAxes.size(); ++a) {
        if (!m.VerticalAxes[a].GridVisible)
            continue;
        for (double t : Ticks(g.VerticalMin[a], g.VerticalMax[a], g.VerticalIncrement[a])) {
            const int y = int(std::lround(g.YPixel(int(a), t))) - g.Depth;
            p.drawLine(wall.left(), y, wall.right(), y);
        }
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(wall.adjusted(0, 0, -1, -1));

    // Series, clipped to the plot (3D bar faces reach into the depth).
    p.save();
    // The clip reaches up and right by Depth for the 3D faces and one pixel lower for the base
    // line. The inner save and restore lift it again before labels and marks, which stand outside
    // the plot.
    p.setClipRect(plot.adjusted(0, -g.Depth, g.Depth, 1));
    for (size_t i = 0; i < m.Series.size(); ++i) {
        const TChartSeries &s = m.Series[i];
        const int axis = std::clamp(s.VerticalAxis, 0, int(m.VerticalAxes.size()) - 1);
        switch (s.Kind) {
        case TChartSeriesKind::Bar:
            DrawBars(p, g, s, axis);
            break;
        case TChartSeriesKind::Line:
            if (s.Points.size() >= 2) {
                p.setPen(QPen(SeriesColour(s, int(i)), s.PenWidth));
                if (i < lines.size() && !lines[i].isEmpty())
                    p.drawPolyline(lines[i]);
                else
                    p.drawPolyline(ChartThinLine(g, s, axis));
            }
            break;
        case TChartSeriesKind::Point:
            if (s.PointerVisible) {
                p.setPen(QPen(Qt::black, 1));
                for (size_t j = 0; j < s.Points.size(); ++j) {
                    const QPointF c(g.XPixel(s.Points[j].X), g.YPixel(axis, s.Points[j].Y));
                    p.setBrush(PointColour(s, s.Points[j], int(j)));
                    p.drawRect(QRectF(std::round(c.x()) - 3, std::round(c.y()) - 3, 6, 6));
                }
            }
            break;
        case TChartSeriesKind::Pie:
            break;
        }
    }
    p.restore();

    // Axes: lines, ticks, labels and titles.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
    const int labelTop = plot.bottom() + TickLength + 1;
    if (m.Bottom.TextLabelSeries >= 0 && m.Bottom.TextLabelSeries < int(m.Series.size())) {
        const TChartSeries &ls = m.Series[size_t(m.Bottom.TextLabelSeries)];
        int step = 1;
        if (!m.Bottom.ThinningFormat.isEmpty()) {
            const int w = std::max(TextWidth(fm, QLatin1Char(' ') + FormatChartValue(m.Bottom.ThinningFormat, g.BottomMin)),
                                   TextWidth(fm, QLatin1Char(' ') + FormatChartValue(m.Bottom.ThinningFormat, g.BottomMax)));
            const double b = std::abs(g.XPixel(BarSpacing(ls)) - g.XPixel(0)) * ls.BarWidthPercent / 100.0;
            // Labels may be wider than their bars: a text of 45 pixels over bars of 20 gives
            // trunc(2.25) + 1 = 3, so every third point is labelled. Bars without width would
            // divide by zero and get step 1.
            step = b > 0 ? std::max(int(std::trunc(w / b)) + 1, 1) : 1;
        }
        for (size_t i = 0; i < ls.Points.size(); ++i) {
            const int x = int(std::lround(g.XPixel(ls.Points[i].X)));
            // On a fixed range some points can lie beside the plot; they get neither tick nor
            // label.
            if (x < plot.left() || x > plot.right())
                continue;
            p.drawLine(x, plot.bottom(), x, plot.bottom() + TickLength);
            // The tick is already drawn, so thinning drops only texts. Counting goes by position
            // in the series, which means the first point in view need not be labelled.
            if (int(i) % step != 0)
                continue;
            const QString &text = ls.Points[i].Text;
            const int w = TextWidth(fm, text);
            p.drawText(QRect(x - w / 2 - 1, labelTop, w + 2, fm.height()), Qt::AlignCenter, text);
        }
    } else {
        for (double t : bottomTicks) {
            const int x = int(std::lround(g.XPixel(t)));
            p.drawLine(x, plot.bottom(), x, plot.bottom() + TickLength);
            const QString text = AxisLabelText(m.Bottom, t);
            const int w = TextWidth(fm, text);
            p.drawText(QRect(x - w / 2 - 1, labelTop, w + 2, fm.height()), Qt::AlignCenter, text);
        }
    }
    if (!m.Bottom.Title.isEmpty())
        p.drawText(QRect(plot.left(), labelTop + fm.height() + Gap, plot.width(), fm.height()), Qt::AlignCenter, m.Bottom.Title);

    for (size_t a = 0; a < m.VerticalAxes.size(); ++a) {
        const TChartAxis &axis = m.VerticalAxes[a];
        const int x = g.VerticalPosition[a];
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(x, plot.top(), x, plot.bottom());
        int widest = 0;
        // The labels the layout measured, when it measured these ticks.
        const std::vector<double> ticks = Ticks(g.VerticalMin[a], g.VerticalMax[a], g.VerticalIncrement[a]);
        // Geometry without stored labels is accepted, and the texts are then made here. Only the
        // counts are compared, so geometry from another model with equally many ticks would show
        // that model's labels.
        const bool measured = a < g.VerticalLabels.size() && g.VerticalLabels[a].size() == ticks.size() &&
                              a < g.VerticalLabelWidths.size() && g.VerticalLabelWidths[a].size() == ticks.size();
        for (size_t k = 0; k < ticks.size(); ++k) {
            const double t = ticks[k];
            const int y = int(std::lround(g.YPixel(int(a), t)));
            p.drawLine(x - TickLength, y, x, y);
            const QString text = measured ? g.VerticalLabels[a][k] : AxisLabelText(axis, t);
            const int w = measured ? g.VerticalLabelWidths[a][k] : TextWidth(fm, text);
            widest = std::max(widest, w);
            p.drawText(QRect(x - TickLength - Gap - w, y - fm.height() / 2, w + 1, fm.height()), Qt::AlignRight | Qt::AlignVCenter, text);
        }
        if (!axis.Title.isEmpty()) {
            p.save();
            // The title stands left of the widest label actually drawn. After the shift and the
            // quarter turn the origin is the title's centre, hence the rectangle laid out around
            // zero; the text reads upwards.
            const int tx = x - TickLength - Gap - widest - Gap - fm.height() / 2;
            p.translate(tx, plot.center().y());
            p.rotate(-90);
            const int tw = TextWidth(fm, axis.Title);
            p.drawText(QRect(-tw / 2 - 1, -fm.height() / 2, tw + 2, fm.height()), Qt::AlignCenter, axis.Title);
            p.restore();
        }
    }

    // Marks over everything else.
    for (const TChartSeries &s : m.Series) {
        if (!s.MarksVisible)
            continue;
        const int axis = std::clamp(s.VerticalAxis, 0, int(m.VerticalAxes.size()) - 1);
        for (const TChartPoint &pt : s.Points) {
            const double x = g.XPixel(pt.X);
            // Marks are not clipped, so points beside the plot must be passed over here; the pixel
            // to spare keeps those on the very edge.
            if (x < plot.left() - 1 || x > plot.right() + 1)
                continue;
            DrawMark(p, fm, s, QPointF(x, g.YPixel(axis, pt.Y)), pt.Mark);
        }
    }
    DrawLegend(p, fm, m, g);
    p.restore();
}

// Gives the longer side 800 pixels and the other its share, so text of fixed pixel size keeps its
// proportion to the chart. An area of 300 by 160 gives 426.67 for the height: 426 when truncated,
// 427 when rounded. An extremely narrow area can end with a side of 0, for which DrawScaled draws
// nothing.
QSize ChartCanvasSize(int w, int h, bool truncate)
{
    if (w <= 0 || h <= 0)
        return QSize();
    auto other = [truncate](double v) { return int(truncate ? std::trunc(v) : RoundEven(v)); };
    if (h < w)
        return QSize(800, other(800.0 / w * h));
    return QSize(other(800.0 / h * w), 800);
}

// Lets draw work in canvas coordinates while the output lands in target. The two directions are
// scaled separately, so a target of other proportions stretches the picture: a canvas of 800 by
// 400 in a target of 400 by 400 is halved in width only.
void DrawScaled(QPainter &painter, const QRect &target, QSize canvas, const std::function<void(QPainter &)> &draw)
{
    if (canvas.isEmpty() || target.width() <= 0 || target.height() <= 0)
        return;
    painter.save();
    // The shift comes before the scaling, so target's corner is taken in the caller's units and is
    // not scaled itself.
    painter.translate(target.left(), target.top());
    painter.scale(double(target.width()) / canvas.width(), double(target.height()) / canvas.height());
    // Set after the transformation, the clip is given in canvas pixels; intersecting it keeps a
    // clip the caller already had in force.
    painter.setClipRect(QRect(QPoint(0, 0), canvas), Qt::IntersectClip);
    draw(painter);
    painter.restore();
}
