#pragma once
// What the histogram and the log-normal chart share: vertical lines at the
// batch's applied limits and at the mean plus and minus k standard
// deviations, with labels over the sigma lines (and the mean's, where the
// chart has one).
#include "core/batch/UnitBatchItem.h"
#include "reports/charts/UnitChartModel.h"

// The series indexes of those lines in one chart; Mean -1 when it has none.
struct TSigmaLineSeries
{
    int HighLimit;
    int LowLimit;
    int PlusSigma;
    int MinusSigma;
    int Mean;
    int Labels;
};

// Lines firstLine..lastLine lime and out of the legend; the limit lines
// titled and coloured (green high, red low); the label series as marks only.
void SetupSigmaLineSeries(TChartModel &model, const TSigmaLineSeries &series, int firstLine, int lastLine);

// Adds the lines from yLow to yHigh for the batch in display units, the
// limit lines in the legend only where the batch applies them, and the
// labels at yHigh.
void AddSigmaLines(TChartModel &model, const TSigmaLineSeries &series, const TBatchItem &batch, int k, double yLow,
                   double yHigh);
