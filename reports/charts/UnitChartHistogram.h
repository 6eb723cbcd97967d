#pragma once
// Frequency histogram of one batch: a bar per bin, vertical lines at the
// applied limits, the mean and the mean plus and minus k standard
// deviations with labels over them, and the normal curve scaled to the bars.
#include "core/batch/UnitBatchItem.h"
#include "reports/charts/UnitChartModel.h"
#include <QRect>
#include <QString>

class QPainter;

class TBinCache;
class TChartHistogram
{
public:
    // Series indexes, in drawing and legend order.
    enum : int { Bars, HighLimitLine, LowLimitLine, PlusSigmaLine, MinusSigmaLine, MeanLine, NormalCurve, Labels, SeriesCount };

    TChartHistogram();

    TBatchItem Batch; // the caller's copy of the batch to draw
    // Read instead of Batch while set: a batch that nothing changes while
    // the chart is built (no copy for it). Not owned.
    const TBatchItem *Shown = nullptr;
    // Bins already counted for Batch by another chart of the same refresh;
    // null: counted here.
    TBinCache *SharedBins = nullptr;
    QString FontName = QStringLiteral("Arial");
    TChartColor BarColor = clSilver;
    bool View3D = false;
    bool Grid = true;
    bool BarGap = true;
    bool ShowLegend = true;
    bool ShowMarkFrame = true;
    int NumberOfSdev = 3;

    // Rebuilds the model from Batch and the settings; false (series empty)
    // when the batch has no counted reading.
    bool Refresh();
    const TChartModel &Model() const { return FModel; }
    // Refreshes and, when there is something to show, paints the chart on a
    // canvas whose longer side is 800 scaled into r.
    void Draw(QPainter &painter, const QRect &r);

private:
    void ClearSeries();
    TChartModel FModel;
};
