#pragma once
// Draws a chart model with QPainter into a logical canvas; the caller's
// rectangle gets the canvas scaled to fit, so screen, printer, PDF and image
// output share one path.
#include "reports/charts/UnitChartModel.h"
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QSize>
#include <functional>
#include <vector>

class QPainter;
class QFont;

// Where things fall on the logical canvas.
struct TChartGeometry
{
    QRect Plot;    // front plane of the plot area
    int Depth = 0; // 3D depth in pixels (0 flat)
    double BottomMin = 0, BottomMax = 1, BottomIncrement = 1;
    std::vector<double> VerticalMin, VerticalMax, VerticalIncrement;
    std::vector<int> VerticalPosition; // x of each vertical axis line
    // The text and width of each tick label of each vertical axis, in tick
    // order, as the layout measured them.
    std::vector<std::vector<QString>> VerticalLabels;
    std::vector<std::vector<int>> VerticalLabelWidths;
    QRectF Pie;    // the pie's bounding box (pie charts)
    QRect Legend;  // empty when hidden

    double XPixel(double x) const { return Plot.left() + (x - BottomMin) / (BottomMax - BottomMin) * Plot.width(); }
    double YPixel(int axis, double y) const
    {
        const double min = VerticalMin[size_t(axis)];
        return Plot.top() + Plot.height() - (y - min) / (VerticalMax[size_t(axis)] - min) * Plot.height();
    }
};

// The pixel polyline of a line series, thinned to the first, lowest, highest
// and last point of every pixel column: the same picture as all its points,
// drawn from at most four a column.
QPolygonF ChartThinLine(const TChartGeometry &geometry, const TChartSeries &series, int axis);
// Those of every line series of a model, by series index (empty for others).
using TChartLines = std::vector<QPolygonF>;
TChartLines ChartThinLines(const TChartModel &model, const TChartGeometry &geometry);

class TChartPainter
{
public:
    static TChartGeometry Layout(const TChartModel &model, QSize canvas);
    static void Paint(QPainter &painter, const TChartModel &model, QSize canvas);
    // With the layout and thinned lines of this model and canvas worked out
    // before (a view keeps them while neither changes).
    static void Paint(QPainter &painter, const TChartModel &model, QSize canvas, const TChartGeometry &geometry,
                      const TChartLines &lines);
    // The font of every chart text on the logical canvas.
    static QFont ChartFont(const TChartModel &model);
    // A value as an axis shows it: "%.<d>f", a picture "0.000", a date-time
    // format, or up to three decimals.
    static QString AxisLabelText(const TChartAxis &axis, double value);
};

// The logical canvas of a target of w x h: the longer side 800, the other in
// proportion (rounded or, with truncate, cut); empty when either side is 0
// or less.
QSize ChartCanvasSize(int w, int h, bool truncate);
// Runs draw with the painter mapped so that the logical canvas fills target.
void DrawScaled(QPainter &painter, const QRect &target, QSize canvas, const std::function<void(QPainter &)> &draw);
