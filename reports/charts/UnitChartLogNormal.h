#pragma once
// Normal-probability plot of one batch (the "log-normal" chart): each bin's
// cumulative fraction at the bin centre against its sigma, labelled with the
// cumulative percentage, a least-squares line through the points clipped to
// the plot, and vertical lines at the limits and the k-sigma values.
#include "core/batch/UnitBatchItem.h"
#include "reports/charts/UnitChartModel.h"
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

struct TFitLine
{
    double Slope = 0;
    double Intercept = 0;
};
// Least squares over the points; slope 0 when every x is the same.
TFitLine FitLine(const std::vector<TChartPoint> &points);
// Cohen-Sutherland: clips the segment a-b to the rectangle (left <= x <=
// right, bottom <= y <= top in value terms); false when nothing is left.
bool ClipLine(QPointF &a, QPointF &b, double left, double bottom, double right, double top);

class TBinCache;
class TChartLogNormal
{
public:
    enum : int { AxisLabels, Points, HighLimitLine, LowLimitLine, PlusSigmaLine, MinusSigmaLine, FittedLine, Labels, SeriesCount };

    TChartLogNormal();

    TBatchItem Batch;
    // Read instead of Batch while set: a batch that nothing changes while
    // the chart is built (no copy for it). Not owned.
    const TBatchItem *Shown = nullptr;
    // Bins already counted for Batch by another chart of the same refresh;
    // null: counted here.
    TBinCache *SharedBins = nullptr;
    QString FontName = QStringLiteral("Arial");
    TChartColor PointColor = clSilver;
    bool View3D = false;
    bool Grid = true;
    bool ShowLegend = true;
    bool ShowPercentages = true;
    int NumberOfSdev = 3;

    bool Refresh();
    const TChartModel &Model() const { return FModel; }
    void Draw(QPainter &painter, const QRect &r);

private:
    TChartModel FModel;
};
