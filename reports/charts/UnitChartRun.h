#pragma once
// Run chart ("Individuals") of one or several batches: every counted reading
// in its order or at its time stamp, a line or bar series per batch, one
// vertical axis per unit, and for a single batch horizontal lines at its
// applied limits and at the reasonable limits of the 80/20 rules.
#include "core/batch/UnitBatchList.h"
#include "reports/charts/UnitChartModel.h"
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

// Display name of a chart type: 0 "Line", 1 "Bar".
QString ChartRunTypeName(int index);
// Colour of batch i with coloured lines: the table entry i mod 8.
TChartColor ChartRunLineColour(int batchIndex);

class TChartRun
{
public:
    TChartRun();

    TBatchList Batches; // copies of the batches to chart, in order
    // Charted instead of Batches while not empty: batches that nothing
    // changes while the chart is built (no copies for them). Not owned.
    std::vector<const TBatchItem *> Shown;
    QString FontName = QStringLiteral("Arial");
    bool View3D = false;
    bool Grid = true;
    bool ShowLegend = true;
    int ChartType = 0; // 0 line, 1 bar
    bool ColourLines = true;
    bool ShowMean = true;
    bool ShowReasonable = true;
    double PercentOfLow = 0.8;
    int PercentOfValuesWhich = 1; // 0 nominal, 1 low limit
    int PercentOfLimitWhich = 1;
    int PixelsPerInch = 96;

    // Rebuilt by Refresh: series i is batch i; with ShowMean series
    // count + i is its mean line; a single batch adds the five limit lines
    // (high, nominal, low, two reasonable limits).
    void Refresh();
    const TChartModel &Model() const { return FModel; }
    // Index into Model().VerticalAxes of batch i's axis.
    int GetBatchAxis(int batchIndex) const { return FBatchAxis.at(size_t(batchIndex)); }
    // Rebuilds (when asked) and paints onto a canvas 800 on its longer side,
    // scaled into r; nothing for an empty rectangle.
    void Draw(QPainter &painter, const QRect &r, bool rebuild);

private:
    TChartModel FModel;
    std::vector<int> FBatchAxis;
};
