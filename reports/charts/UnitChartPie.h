#pragma once
// Pie of how the counted readings of one batch spread over the bins: a slice
// per bin that holds readings, the largest first, each captioned with its
// value range.
#include "core/batch/UnitBatchItem.h"
#include "reports/charts/UnitChartModel.h"
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

// Slice labels need the chart's smaller side above 350 pixels, the legend's
// 250 pixels taken off the width of a tall chart.
bool PieMarksAllowed(int width, int height, bool legendVisible);

class TBinCache;
class TChartPie
{
public:
    TChartPie();

    TBatchItem Batch;
    // Read instead of Batch while set: a batch that nothing changes while
    // the chart is built (no copy for it). Not owned.
    const TBatchItem *Shown = nullptr;
    // Bins already counted for Batch by another chart of the same refresh;
    // null: counted here.
    TBinCache *SharedBins = nullptr;
    QString FontName = QStringLiteral("Arial");
    bool View3D = false;
    bool ShowLegend = true;
    bool CirclePie = true;
    bool ColourSegments = true;
    bool ShowLabels = true;
    int NumberOfSdev = 3;
    // The chart's size in pixels, which the label rule judges.
    QSize ChartSize{800, 800};

    bool Refresh();
    const TChartModel &Model() const { return FModel; }
    const TChartSeries &Slices() const { return FModel.Series.front(); }
    void Draw(QPainter &painter, const QRect &r);

private:
    TChartModel FModel;
};
