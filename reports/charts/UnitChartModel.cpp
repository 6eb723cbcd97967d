/*
 * Supplies the colours and point measurements of the chart model. Measuring stores a series'
 * extent beside its points as a snapshot, so points changed afterwards count only after another
 * Measure.
 */
#include "reports/charts/UnitChartModel.h"

#include <algorithm>
#include <cmath>

QColor ChartQColor(TChartColor colour)
{
    // Red is in the lowest byte and blue in the third: 0x0000FF is red, 0xFF0000 blue.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

const QString &TChartText::Empty()
{
    // Static, so the returned reference stays valid after the call.
    static const QString empty;
    return empty;
}

TChartColor ChartPaletteColour(int n)
{
    // The classic automatic colours of the chart, in order.
    static constexpr TChartColor palette[] = {
        0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF, 0x808080, 0xFF00FF, 0x808000,
        0x800000, 0x000080, 0x00FF00, 0x008080, 0x800080, 0xC0C0C0, 0xFFFF00, 0x000000,
    };
    constexpr int size = int(sizeof(palette) / sizeof(palette[0]));
    // The second remainder brings negative numbers into range: -1 gives entry 15, and 16 starts
    // again at 0.
    return palette[((n % size) + size) % size];
}

void TChartModel::Clear()
{
    *this = TChartModel{};
}

// Equal neighbours count as in order, and so does an empty list.
bool ChartPointsInOrder(const std::vector<TChartPoint> &points)
{
    double before = -std::numeric_limits<double>::infinity();
    for (const TChartPoint &p : points) {
        if (!(p.X >= before)) // NaN fails it too
            return false;
        before = p.X;
    }
    return true;
}

TChartExtent MeasureChartPoints(const std::vector<TChartPoint> &points, bool spacing)
{
    TChartExtent e;
    double before = -std::numeric_limits<double>::infinity();
    for (const TChartPoint &p : points) {
        // NaN fails the comparison.
        e.XInOrder = e.XInOrder && p.X >= before;
        before = p.X;
        // Infinite and NaN values are kept out of the extremes, X and Y separately, so a point
        // with a bad Y still widens the X range.
        if (std::isfinite(p.X)) {
            e.MinX = std::min(e.MinX, p.X);
            e.MaxX = std::max(e.MaxX, p.X);
        }
        if (std::isfinite(p.Y)) {
            e.MinY = std::min(e.MinY, p.Y);
            e.MaxY = std::max(e.MaxY, p.Y);
        }
    }
    if (spacing) {
        std::vector<double> xs;
        xs.reserve(points.size());
        for (const TChartPoint &p : points)
            xs.push_back(p.X);
        // Already in order for a run of readings: nothing to sort.
        if (!e.XInOrder && !std::is_sorted(xs.begin(), xs.end()))
            std::sort(xs.begin(), xs.end());
        // The least gap between different X values; repeats are passed over. X of 3, 1, 1, 2.5
        // sorts to 1, 1, 2.5, 3 and gives 0.5.
        double least = std::numeric_limits<double>::infinity();
        for (size_t i = 1; i < xs.size(); ++i)
            if (xs[i] > xs[i - 1])
                least = std::min(least, xs[i] - xs[i - 1]);
        e.HasSpacing = true;
        // A single X, or one value repeated, has no gap and gets 1.
        e.Spacing = std::isfinite(least) ? least : 1.0;
    }
    e.Count = points.size();
    return e;
}

void TChartSeries::Measure()
{
    Extent = MeasureChartPoints(Points, Kind == TChartSeriesKind::Bar);
}

void TChartModel::MeasureSeries()
{
    for (TChartSeries &s : Series)
        s.Measure();
}
