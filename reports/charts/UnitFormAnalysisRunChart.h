#pragma once
// The run chart ("Individuals") pane of the analysis tab. It follows the
// measurements grid, marking the readings of the grid's current line, and
// drives it: a click on the chart moves the grid to that reading or time.
#include "reports/charts/UnitChartRun.h"
#include "reports/charts/UnitFormAnalysisChart.h"

class IMeasurementLines;
class QMenu;

class TFormAnalysisRunChart : public TFormAnalysisChart
{
    Q_OBJECT
public:
    explicit TFormAnalysisRunChart(QWidget *parent = nullptr);

    QAction *ActionGrid;
    QAction *Action3D;
    QAction *ActionLegend;
    QAction *ActionColour;
    QAction *ActionMean;
    QAction *ActionShowAllBatches;
    QAction *ActionReasonableLimit;
    QMenu *MenuItemChartType;
    TChartRun Renderer;
    // The grid whose lines the chart follows; null: no markers, clicks
    // select nothing.
    IMeasurementLines *Lines = nullptr;

    void RefreshAnalysis() override;
    void ApplyChartOptions() override;

    // Every charted batch time-stamped: the bottom axis is time.
    bool TimeMode() const { return FTimeMode; }
    // Bottom-axis and left-axis values at a point of the chart.
    double BottomValueAt(double x) const;
    double LeftValueAt(double y) const;
    // Where the markers of the grid's current line stand, in chart pixels.
    QList<QPointF> MarkerPositions() const;
    // The grid line a click at chart x selects; -1 for none.
    int LineAt(double x) const;
    // The grid line of a bottom-axis value: the reading number nearest to
    // it (halves to even), or in time mode the nearest time.
    int LineOfValue(double v) const;

private:
    void ChartAfterDraw(QPainter &painter);
    void ChartMouseDown(double x);
    void ChartTypeClick(int type);
    // The batch of the snapshot charted as series i.
    const TBatchItem *ChartedBatch(int i) const;
    int ChartedFileIndex(int i) const;

    std::shared_ptr<const TBatchFile> FCharted; // what the model was built from
    bool FAllBatches = false;
    int FColumn = 0;
    int FChartedCount = 0;
    bool FTimeMode = false;
};
